#include "platform/Database.h"

#include "platform/Errors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QUuid>

#include <memory>

#include <sqlite3.h>

#include <sys/stat.h>

namespace plat {

namespace {

struct AliasInfo {
    QString file;
    bool open = false;
    // The file the connection opened, as it was found at its path then.
    QString openedPath;
    dev_t device = 0;
    ino_t inode = 0;
};

std::function<void(const QString&)>& beforeCommitHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// Every write of the program reaches a database file through Transaction::commit, which first checks that the
// file is still the one the program opened. A write committed on its own (autocommit) would skip that check and
// could land in whatever file is now at the path, so the connections refuse it: SQLite's commit hook turns such a
// commit into a rollback, and the statement fails with kAutocommitRefused. Only statements run through this layer
// are watched; a connection of its own (setup, the layout upgrade, another program) is not.
struct CommitWatch {
    int commitPath = 0;      // > 0 while Transaction::commit commits
    int layerStatements = 0; // > 0 while a statement of this layer runs
    bool refused = false;    // a commit was refused since the flag was last taken
};

CommitWatch& commitWatch() {
    static CommitWatch watch;
    return watch;
}

int refuseAutocommitWrite(void*) {
    CommitWatch& w = commitWatch();
    if (w.commitPath > 0 || w.layerStatements == 0)
        return 0;
    w.refused = true;
    return 1;
}

const char* const kAutocommitRefused = "a write outside a transaction was refused (it would not check that the "
                                       "database file is still the program's): ";

// Runs one statement of this layer: a refused autocommit write is raised with its own message.
template <typename F> auto layerStatement(const QString& sql, F run) -> decltype(run()) {
    CommitWatch& w = commitWatch();
    ++w.layerStatements;
    struct Leave {
        ~Leave() { --commitWatch().layerStatements; }
    } leave;
    try {
        return run();
    } catch (const EDatabaseError&) {
        if (w.refused) {
            w.refused = false;
            throw EDatabaseError(QString::fromLatin1(kAutocommitRefused) + sql);
        }
        throw;
    }
}

// Statements that SQLite runs outside a transaction only, or that are themselves transaction control.
bool runsOutsideTransaction(const QString& sql) {
    static const QRegularExpression keyword(
        QStringLiteral("^\\s*(PRAGMA|VACUUM|ATTACH|DETACH|BEGIN|COMMIT|END|ROLLBACK|SAVEPOINT|RELEASE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return keyword.match(sql).hasMatch();
}

QHash<QString, AliasInfo>& aliases() {
    static QHash<QString, AliasInfo> map;
    return map;
}

// Depth of nested Transaction scopes per alias, and whether an inner scope was abandoned.
struct TxState {
    int depth = 0;
    bool rollbackOnly = false;
};

QHash<QString, TxState>& transactions() {
    static QHash<QString, TxState> map;
    return map;
}

// The data version read inside an outermost transaction scope, by scope number. The scope holds the file's write
// lock from its start (BEGIN IMMEDIATE), so no other connection commits until it ends and the version read once
// holds for the rest of it.
struct ScopeVersion {
    quint64 scope = 0;
    qint64 version = -1;
};

QHash<QString, ScopeVersion>& scopeVersions() {
    static QHash<QString, ScopeVersion> map;
    return map;
}

// The file's device and inode at the path: which file SQLite opens there, or has open, for the identity checks.
bool fileIdentity(const QString& path, dev_t* device, ino_t* inode) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = st.st_dev;
    *inode = st.st_ino;
    return true;
}

// What every connection of the program sets before its first statement. A post returns only once the row is on
// disk. Each connection keeps at most 512 KiB of pages: what a lookup, a count or a page of a grid revisits fits,
// and a scan of a large table (a count, a sum, a copy) does not leave the default's 2 MB a connection held for the
// rest of the run. Empty when all were set, SQLite's message otherwise.
QString applyConnectionSettings(QSqlQuery& q) {
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA cache_size=-512"})
        if (!q.exec(QLatin1String(pragma)))
            return q.lastError().text();
    return QString();
}

// Statements kept prepared per open connection, by their text: the datasets run the same few texts (a page, a
// count, a post) over and over, and compiling a text costs more than running it.
struct KeptStatement {
    QSqlQuery* query = nullptr;
    bool reading = false; // handed out and not yet reset
};

QHash<QString, QHash<QString, KeptStatement>>& keptStatements() {
    static QHash<QString, QHash<QString, KeptStatement>> map;
    return map;
}

// Texts kept per connection at most; beyond that those not being read are dropped (texts differ only by the
// fields a post sets and the rows a dataset keeps, so a working day stays well below it).
constexpr int kKeptStatementsMax = 200;

// The same kept on SQLite's own handle (Database::runKeptRows), finalized before the connection closes: SQLite
// does not close a connection that still has statements.
struct RawStatement {
    sqlite3_stmt* stmt = nullptr;
    bool reading = false;
};

QHash<QString, QHash<QString, RawStatement>>& rawStatements() {
    static QHash<QString, QHash<QString, RawStatement>> map;
    return map;
}

// SQLite's handle of each open connection, as taken from Qt's driver.
QHash<QString, sqlite3*>& rawHandles() {
    static QHash<QString, sqlite3*> map;
    return map;
}

// Drops what is kept for the alias's connection, before the connection is closed or removed.
void dropConnectionStatements(const QString& alias) {
    rawHandles().remove(alias);
    const QHash<QString, RawStatement> raw = rawStatements().take(alias);
    for (const RawStatement& r : raw)
        sqlite3_finalize(r.stmt);
    scopeVersions().remove(alias);
    const QHash<QString, KeptStatement> kept = keptStatements().take(alias);
    for (const KeptStatement& k : kept)
        delete k.query;
}

// The connection set-based copies between two files run on: the destination file with the source file attached,
// kept open from one copy to the next, so that a copy neither opens the source file nor reads its schema again.
// Which files it has open, as they were found at their paths when it opened them.
struct CopyConnection {
    bool open = false;
    QString destination;
    QString source;
    dev_t destinationDevice = 0, sourceDevice = 0;
    ino_t destinationInode = 0, sourceInode = 0;
};

const QString kCopyConnection = QStringLiteral("ovex_copy");

CopyConnection& copyConnection() {
    static CopyConnection c;
    return c;
}

void dropCopyConnection() {
    CopyConnection& c = copyConnection();
    if (!c.open)
        return;
    c = CopyConnection();
    {
        QSqlDatabase db = QSqlDatabase::database(kCopyConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(kCopyConnection);
}

// Outermost scopes per alias: how many were begun, and the numbers of those rolled back.
struct Scopes {
    quint64 begun = 0;
    QSet<quint64> rolledBack;
};

QHash<QString, Scopes>& scopes() {
    static QHash<QString, Scopes> map;
    return map;
}

void noteRollback(const QString& alias) {
    Scopes& s = scopes()[alias];
    s.rolledBack.insert(s.begun);
}

// Writes counted per alias: those of unknown target under the key "", the others per table (lower case).
QHash<QString, QHash<QString, quint64>>& generations() {
    static QHash<QString, QHash<QString, quint64>> map;
    return map;
}

// The tables of an alias and the columns asked for, as of one schema version of its file. Every table lookup
// asks SQLite's schema version (one small statement) instead of reading the whole table list again: an archive
// holds a table per job, and each dataset that opens looks its table up several times.
struct SchemaCache {
    qint64 version = -1;
    QHash<QString, QString> tables; // lower-case name -> stored name
    QHash<QString, QList<QPair<QString, QString>>> columns;
};

QHash<QString, SchemaCache>& schemaCaches() {
    static QHash<QString, SchemaCache> map;
    return map;
}

QSqlQuery runStatement(const QString& alias, const QString& sql, const QVariantList& values, bool forwardOnly = false);

SchemaCache& schemaOf(const QString& alias) {
    qint64 version = -1;
    Database::runKeptRows(alias, QStringLiteral("PRAGMA schema_version"), {},
                          [&](KeptRows& q) { version = q.next() ? q.value(0).toLongLong() : -1; });
    SchemaCache& cache = schemaCaches()[alias];
    if (version < 0 || cache.version != version) {
        cache = SchemaCache();
        QSqlQuery tables =
            runStatement(alias, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"), {}, true);
        while (tables.next()) {
            const QString stored = tables.value(0).toString();
            cache.tables.insert(stored.toLower(), stored);
        }
        cache.version = version;
    }
    return cache;
}

QString dropDbEnding(const QString& name) {
    QString n = name.trimmed();
    if (n.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        n.chop(3);
    return n;
}

QSqlQuery runStatement(const QString& alias, const QString& sql, const QVariantList& values, bool forwardOnly) {
    QSqlQuery q(Database::connection(alias));
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql))
        throw EDatabaseError(q.lastError().text());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    return q;
}

bool isIdentStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Rewrites a query text for SQLite: table names with a ".db" ending (bare or in double quotes) become the
// stored table name, and every ":name" parameter becomes a positional "?" whose value is appended to values.
// Literals in single quotes are copied untouched, so a colon or ".db" inside one is text.
QString rewriteQuery(const QString& alias, const QString& sql, const QList<QPair<QString, QVariant>>& params,
                     QVariantList* values) {
    auto paramValue = [&](const QString& name) {
        for (const auto& p : params) {
            if (p.first.compare(name, Qt::CaseInsensitive) == 0)
                return p.second;
        }
        return QVariant();
    };
    auto tableName = [&](const QString& name) {
        const QString resolved = Database::resolveTable(alias, name);
        return resolved.isEmpty() ? dropDbEnding(name) : resolved;
    };
    QString out;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && sql.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == QLatin1Char('"')) {
            const int close = sql.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0) {
                out += sql.mid(i);
                break;
            }
            const QString name = sql.mid(i + 1, close - i - 1);
            if (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
                out += Database::quoteIdentifier(tableName(name));
            else
                out += sql.mid(i, close - i + 1);
            i = close + 1;
        } else if (c == QLatin1Char(':') && i + 1 < n && isIdentStart(sql.at(i + 1)) &&
                   (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            int j = i + 1;
            while (j < n && isIdentChar(sql.at(j)))
                ++j;
            values->append(paramValue(sql.mid(i + 1, j - i - 1)));
            out += QLatin1Char('?');
            i = j;
        } else if (isIdentStart(c)) {
            int j = i;
            while (j < n && isIdentChar(sql.at(j)))
                ++j;
            const QString word = sql.mid(i, j - i);
            if (j + 2 < n && sql.at(j) == QLatin1Char('.') &&
                sql.mid(j + 1, 2).compare(QLatin1String("db"), Qt::CaseInsensitive) == 0 &&
                (j + 3 >= n || !isIdentChar(sql.at(j + 3)))) {
                out += Database::quoteIdentifier(tableName(word));
                i = j + 3;
            } else {
                out += word;
                i = j;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// "select * from T [where ...] [order by ...]": the one table such a query reads, or empty.
QString singleTableOf(const QString& sql, QString* rest) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_]*(?:\\.db)?)(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tail(QStringLiteral("^\\s*(?:(?:where|order\\s+by)\\b.*)?$"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression multi(QStringLiteral("\\b(?:group\\s+by|union|join|having)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString text = sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QString after = m.captured(2);
    if (!tail.match(after).hasMatch() || multi.match(after).hasMatch())
        return {};
    QString table = m.captured(1);
    if (table.startsWith(QLatin1Char('"')))
        table = table.mid(1, table.size() - 2);
    if (rest)
        *rest = after;
    return dropDbEnding(table);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Database

void Database::registerAlias(const QString& alias, const QString& file) {
    auto& map = aliases();
    auto it = map.find(alias);
    if (it != map.end()) {
        if (it->file == file)
            return;
        if (it->open) {
            dropConnectionStatements(alias);
            QSqlDatabase::database(alias, false).close();
            QSqlDatabase::removeDatabase(alias);
        }
        transactions().remove(alias);
        dropCopyConnection();
    }
    AliasInfo info;
    info.file = file;
    map.insert(alias, info);
    schemaCaches().remove(alias);
    noteWrite(alias);
}

QString Database::aliasFile(const QString& alias) {
    return aliases().value(alias).file;
}

QSqlDatabase Database::connection(const QString& alias) {
    auto& map = aliases();
    auto it = map.find(alias);
    if (it == map.end())
        throw EDatabaseError(QStringLiteral("Unknown database alias: %1").arg(alias));
    if (it->open)
        return QSqlDatabase::database(alias, false);
    QSqlDatabase db = QSqlDatabase::contains(alias) ? QSqlDatabase::database(alias, false)
                                                    : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), alias);
    db.setDatabaseName(it->file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        const QString message = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(alias);
        throw EDatabaseError(QStringLiteral("Cannot open database %1 (%2): %3").arg(alias, it->file, message));
    }
    QSqlQuery q(db);
    if (const QString message = applyConnectionSettings(q); !message.isEmpty()) {
        q = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(alias);
        throw EDatabaseError(QStringLiteral("Cannot open database %1 (%2): %3").arg(alias, it->file, message));
    }
    {
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            if (sqlite3* access = *static_cast<sqlite3* const*>(handle.constData()))
                sqlite3_commit_hook(access, refuseAutocommitWrite, nullptr);
        }
    }
    it->open = true;
    // SQLite keeps the file open: its identity now is that of the file every later write goes to.
    it->openedPath = QFileInfo(it->file).absoluteFilePath();
    fileIdentity(it->openedPath, &it->device, &it->inode);
    schemaCaches().remove(alias);
    return db;
}

QString Database::resolveTable(const QString& alias, const QString& name) {
    const QString wanted = dropDbEnding(name);
    if (wanted.isEmpty())
        return {};
    return schemaOf(alias).tables.value(wanted.toLower());
}

QString Database::existingTable(const QString& alias, const QString& name) {
    const QString stored = resolveTable(alias, name);
    if (stored.isEmpty())
        throw EDatabaseError(QStringLiteral("Table does not exist: %1").arg(name));
    return stored;
}

bool Database::tableExists(const QString& alias, const QString& name) {
    return !resolveTable(alias, name).isEmpty();
}

QSqlQuery Database::run(const QString& alias, const QString& sql, const QVariantList& values, bool forwardOnly) {
    return layerStatement(sql, [&] { return runStatement(alias, sql, values, forwardOnly); });
}

void Database::exec(const QString& alias, const QString& sql, const QVariantList& values) {
    if (Transaction::isOpen(alias) || runsOutsideTransaction(sql)) {
        layerStatement(sql, [&] { runStatement(alias, sql, values); });
        noteWrite(alias);
        return;
    }
    // A statement of its own commits through the checked path too.
    Transaction transaction(alias);
    layerStatement(sql, [&] { runStatement(alias, sql, values); });
    noteWrite(alias);
    transaction.commit();
}

namespace {

// The lower-case key of a table name: the same few names are asked for on every move of a dataset, so each is
// lowered once.
const QString& generationKey(const QString& table) {
    static QHash<QString, QString> lowered;
    auto it = lowered.constFind(table);
    if (it == lowered.constEnd()) {
        if (lowered.size() >= 4096)
            lowered.clear(); // names of tables made and dropped by the run (one per archived job) do not pile up
        it = lowered.insert(table, table.toLower());
    }
    return *it;
}

} // namespace

quint64 Database::writeGeneration(const QString& alias, const QString& table) {
    const auto it = generations().constFind(alias);
    if (it == generations().constEnd())
        return 0;
    // Both counts only grow, so their sum changes whenever either does.
    return it->value(QString()) + it->value(generationKey(table));
}

void Database::noteWrite(const QString& alias, const QString& table) {
    ++generations()[alias][generationKey(table)];
}

void Database::checkStillAtPath(const QString& alias) {
    const auto it = aliases().constFind(alias);
    if (it == aliases().constEnd() || !it->open)
        return;
    dev_t device = 0;
    ino_t inode = 0;
    if (!fileIdentity(it->openedPath, &device, &inode))
        throw EDatabaseError(QStringLiteral("the database file %1 is no longer there (removed while the program runs); "
                                            "restart the program once the file is back")
                                 .arg(QDir::toNativeSeparators(it->openedPath)));
    if (device != it->device || inode != it->inode)
        throw EDatabaseError(QStringLiteral("the database file %1 was replaced by another file while the program "
                                            "runs; restart the program to work on it")
                                 .arg(QDir::toNativeSeparators(it->openedPath)));
}

void Database::setBeforeCommit(const std::function<void(const QString&)>& hook) {
    beforeCommitHook() = hook;
}

void Database::runKept(const QString& alias, const QString& sql, const QVariantList& values,
                       const std::function<void(QSqlQuery&)>& read) {
    layerStatement(sql, [&] { runKeptStatement(alias, sql, values, read); });
}

void Database::runKeptStatement(const QString& alias, const QString& sql, const QVariantList& values,
                                const std::function<void(QSqlQuery&)>& read) {
    QHash<QString, KeptStatement>& kept = keptStatements()[alias];
    auto it = kept.find(sql);
    if (it != kept.end() && it->reading) {
        // The same text run again while it is read (a nested run): a statement of its own.
        QSqlQuery q = runStatement(alias, sql, values, true);
        read(q);
        return;
    }
    if (it == kept.end()) {
        const QSqlDatabase db = connection(alias);
        if (kept.size() >= kKeptStatementsMax) {
            for (auto k = kept.begin(); k != kept.end();) {
                if (k->reading) {
                    ++k;
                } else {
                    delete k->query;
                    k = kept.erase(k);
                }
            }
        }
        auto* q = new QSqlQuery(db);
        q->setForwardOnly(true);
        if (!q->prepare(sql)) {
            const QString message = q->lastError().text();
            delete q;
            throw EDatabaseError(message);
        }
        it = kept.insert(sql, KeptStatement{q, false});
    }
    QSqlQuery* q = it->query;
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i, values.at(i));
    if (!q->exec()) {
        const QString message = q->lastError().text();
        q->finish();
        throw EDatabaseError(message);
    }
    it->reading = true;
    // Reset however the reading ends: a statement left part-read would hold the connection's read snapshot.
    struct Reset {
        QString alias;
        QString sql;
        QSqlQuery* query;
        ~Reset() {
            auto a = keptStatements().find(alias);
            if (a == keptStatements().end())
                return;
            auto k = a->find(sql);
            if (k == a->end() || k->query != query)
                return; // dropped with its connection
            query->finish();
            k->reading = false;
        }
    } reset{alias, sql, q};
    read(*q);
}

namespace {

// SQLite's handle of the alias's open connection (Qt's SQLite driver links the same library).
sqlite3* handleOf(const QString& alias) {
    const auto known = rawHandles().constFind(alias);
    if (known != rawHandles().constEnd())
        return *known;
    const QSqlDatabase db = Database::connection(alias);
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    sqlite3* access = nullptr;
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        access = *static_cast<sqlite3* const*>(handle.constData());
    if (!access)
        throw EDatabaseError(QStringLiteral("No SQLite connection for %1").arg(alias));
    rawHandles().insert(alias, access);
    return access;
}

// An error as Qt's SQLite driver words it: SQLite's message, then what failed.
QString sqliteError(sqlite3* access, const char* what) {
    const QString database = QString(reinterpret_cast<const QChar*>(sqlite3_errmsg16(access)));
    const QString driver = QString::fromLatin1(what);
    return database.isEmpty() ? driver : database + QLatin1Char(' ') + driver;
}

sqlite3_stmt* prepareRaw(sqlite3* access, const QString& sql, bool persistent) {
    sqlite3_stmt* stmt = nullptr;
    const void* tail = nullptr;
    const int res = sqlite3_prepare16_v3(access, sql.constData(), int(sql.size() * sizeof(QChar)),
                                         persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail);
    if (res != SQLITE_OK) {
        const QString message = sqliteError(access, "Unable to execute statement");
        sqlite3_finalize(stmt);
        throw EDatabaseError(message);
    }
    if (tail && !QStringView(static_cast<const QChar*>(tail)).trimmed().isEmpty()) {
        sqlite3_finalize(stmt);
        throw EDatabaseError(QStringLiteral("Unable to execute multiple statements at a time"));
    }
    return stmt;
}

// A value Qt's SQL module binds as no value: a null variant, or a null text, bytes, date or time.
bool boundAsNull(const QVariant& v) {
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return v.toDateTime().isNull();
    case QMetaType::QDate:
        return v.toDate().isNull();
    case QMetaType::QTime:
        return v.toTime().isNull();
    case QMetaType::QUuid:
        return v.toUuid().isNull();
    default:
        return false;
    }
}

// Binds the values in order as Qt's SQLite driver does (texts are bound without a copy: values outlives the run).
void bindRaw(sqlite3* access, sqlite3_stmt* stmt, const QVariantList& values) {
    if (sqlite3_bind_parameter_count(stmt) != values.size())
        throw EDatabaseError(QStringLiteral("Parameter count mismatch"));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        int res = SQLITE_OK;
        if (boundAsNull(v)) {
            res = sqlite3_bind_null(stmt, i + 1);
        } else {
            switch (v.userType()) {
            case QMetaType::QByteArray: {
                const auto* bytes = static_cast<const QByteArray*>(v.constData());
                res = sqlite3_bind_blob(stmt, i + 1, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
                break;
            }
            case QMetaType::Int:
            case QMetaType::Bool:
                res = sqlite3_bind_int(stmt, i + 1, v.toInt());
                break;
            case QMetaType::Double:
                res = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                break;
            case QMetaType::UInt:
            case QMetaType::LongLong:
                res = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::QDateTime: {
                const QString text = v.toDateTime().toString(Qt::ISODateWithMs);
                res = sqlite3_bind_text16(stmt, i + 1, text.constData(), int(text.size() * sizeof(QChar)),
                                          SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QTime: {
                const QString text = v.toTime().toString(u"hh:mm:ss.zzz");
                res = sqlite3_bind_text16(stmt, i + 1, text.constData(), int(text.size() * sizeof(QChar)),
                                          SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QString: {
                const auto* text = static_cast<const QString*>(v.constData());
                res = sqlite3_bind_text16(stmt, i + 1, text->constData(), int(text->size() * sizeof(QChar)),
                                          SQLITE_STATIC);
                break;
            }
            default: {
                const QString text = v.toString();
                res = sqlite3_bind_text16(stmt, i + 1, text.constData(), int(text.size() * sizeof(QChar)),
                                          SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (res != SQLITE_OK)
            throw EDatabaseError(sqliteError(access, "Unable to bind parameters"));
    }
}

// Steps the statement once: true on a row, false when done; raises EDatabaseError on failure.
bool stepRaw(sqlite3* access, sqlite3_stmt* stmt) {
    const int res = sqlite3_step(stmt);
    if (res == SQLITE_ROW)
        return true;
    if (res == SQLITE_DONE)
        return false;
    // The statement's own error is only known once it is reset.
    sqlite3_reset(stmt);
    throw EDatabaseError(sqliteError(access, "Unable to fetch row"));
}

} // namespace

KeptRows::KeptRows(void* statement, void* connection, bool hasRow)
    : m_stmt(statement), m_db(connection), m_pending(hasRow), m_done(!hasRow) {}

bool KeptRows::next() {
    if (m_pending) {
        m_pending = false;
        return true;
    }
    if (m_done)
        return false;
    if (stepRaw(static_cast<sqlite3*>(m_db), static_cast<sqlite3_stmt*>(m_stmt)))
        return true;
    m_done = true;
    return false;
}

QVariant KeptRows::value(int column) const {
    auto* stmt = static_cast<sqlite3_stmt*>(m_stmt);
    if (column < 0 || column >= sqlite3_column_count(stmt))
        return QVariant();
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                          sqlite3_column_bytes(stmt, column));
    default:
        return QString(static_cast<const QChar*>(sqlite3_column_text16(stmt, column)),
                       sqlite3_column_bytes16(stmt, column) / int(sizeof(QChar)));
    }
}

int KeptRows::columnCount() const {
    return sqlite3_column_count(static_cast<sqlite3_stmt*>(m_stmt));
}

int KeptRows::indexOf(const QString& name) const {
    auto* stmt = static_cast<sqlite3_stmt*>(m_stmt);
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        const QString column(static_cast<const QChar*>(sqlite3_column_name16(stmt, i)));
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int KeptRows::numRowsAffected() const {
    return m_changes;
}

qint64 KeptRows::lastInsertId() const {
    return sqlite3_last_insert_rowid(static_cast<sqlite3*>(m_db));
}

void Database::runKeptRows(const QString& alias, const QString& sql, const QVariantList& values,
                           const std::function<void(KeptRows&)>& read) {
    layerStatement(sql, [&] { runKeptRowsStatement(alias, sql, values, read); });
}

void Database::runKeptRowsStatement(const QString& alias, const QString& sql, const QVariantList& values,
                                    const std::function<void(KeptRows&)>& read) {
    sqlite3* access = handleOf(alias);
    QHash<QString, RawStatement>& kept = rawStatements()[alias];
    auto it = kept.find(sql);
    sqlite3_stmt* own = nullptr; // a statement of its own for a text run again while it is read
    if (it != kept.end() && it->reading) {
        own = prepareRaw(access, sql, false);
    } else if (it == kept.end()) {
        if (kept.size() >= kKeptStatementsMax) {
            for (auto k = kept.begin(); k != kept.end();) {
                if (k->reading) {
                    ++k;
                } else {
                    sqlite3_finalize(k->stmt);
                    k = kept.erase(k);
                }
            }
        }
        it = kept.insert(sql, RawStatement{prepareRaw(access, sql, true), false});
    }
    sqlite3_stmt* stmt = own ? own : it->stmt;
    // Reset however the reading ends: a statement left part-read would hold the connection's read snapshot.
    struct Reset {
        const QString& alias;
        const QString& sql;
        sqlite3_stmt* stmt;
        bool own;
        ~Reset() {
            if (own) {
                sqlite3_finalize(stmt);
                return;
            }
            auto a = rawStatements().find(alias);
            if (a == rawStatements().end())
                return; // dropped with its connection
            auto k = a->find(sql);
            if (k == a->end() || k->stmt != stmt)
                return;
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            k->reading = false;
        }
    } reset{alias, sql, stmt, own != nullptr};
    if (!own)
        it->reading = true;
    bindRaw(access, stmt, values);
    const bool hasRow = stepRaw(access, stmt);
    KeptRows rows(stmt, access, hasRow);
    rows.m_changes = sqlite3_changes(access);
    read(rows);
}

qint64 Database::dataVersion(const QString& alias) {
    const bool inScope = Transaction::isOpen(alias);
    if (inScope) {
        const auto known = scopeVersions().constFind(alias);
        if (known != scopeVersions().constEnd() && known->scope == Transaction::begun(alias))
            return known->version;
    }
    qint64 version = -1;
    runKeptRows(alias, QStringLiteral("PRAGMA data_version"), {},
                [&](KeptRows& q) { version = q.next() ? q.value(0).toLongLong() : -1; });
    if (version < 0)
        throw EDatabaseError(QStringLiteral("The data version of %1 cannot be read").arg(alias));
    if (inScope)
        scopeVersions().insert(alias, ScopeVersion{Transaction::begun(alias), version});
    return version;
}

void Database::checkpoint() {
    for (auto it = aliases().constBegin(); it != aliases().constEnd(); ++it)
        if (Transaction::isOpen(it.key()))
            return;
    for (auto it = aliases().constBegin(); it != aliases().constEnd(); ++it) {
        if (!it->open)
            continue;
        try {
            checkStillAtPath(it.key());
            sqlite3_wal_checkpoint_v2(handleOf(it.key()), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } catch (const Exception&) {
            // A file no longer at its path: the next write there says so.
        }
    }
    // The archive copies write through a connection of their own, which holds both files.
    if (copyConnection().open) {
        const QVariant handle = QSqlDatabase::database(kCopyConnection, false).driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            if (sqlite3* access = *static_cast<sqlite3* const*>(handle.constData()))
                sqlite3_wal_checkpoint_v2(access, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}

void Database::checkpointSoon() {
    static bool due = false;
    if (due || !QCoreApplication::instance())
        return;
    due = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        due = false;
        checkpoint();
    });
}

void Database::closeAll() {
    dropCopyConnection();
    auto& map = aliases();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!it->open)
            continue;
        dropConnectionStatements(it.key());
        {
            QSqlDatabase db = QSqlDatabase::database(it.key(), false);
            db.close();
        }
        QSqlDatabase::removeDatabase(it.key());
        it->open = false;
        schemaCaches().remove(it.key());
        noteWrite(it.key());
    }
    transactions().clear();
}

QList<QPair<QString, QString>> Database::tableColumns(const QString& alias, const QString& table) {
    SchemaCache& schema = schemaOf(alias);
    const QString wanted = dropDbEnding(table).toLower();
    const QString resolved = schema.tables.value(wanted);
    if (resolved.isEmpty())
        throw EDatabaseError(QStringLiteral("Table does not exist: %1").arg(table));
    const auto known = schema.columns.constFind(wanted);
    if (known != schema.columns.constEnd())
        return *known;
    QSqlQuery q = runStatement(alias, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(resolved)), {});
    QList<QPair<QString, QString>> columns;
    while (q.next())
        columns.append({q.value(1).toString(), q.value(2).toString()});
    schema.columns.insert(wanted, columns);
    return columns;
}

QString Database::quoteIdentifier(const QString& name) {
    QString out;
    out.reserve(name.size() + 2);
    out += QLatin1Char('"');
    if (name.contains(QLatin1Char('"'))) {
        QString n = name;
        out += n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    } else {
        out += name;
    }
    out += QLatin1Char('"');
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(const QString& alias) : m_alias(alias) {
    TxState& st = transactions()[alias];
    if (st.depth == 0) {
        Database::runKeptRows(alias, QStringLiteral("BEGIN IMMEDIATE"), {}, [](KeptRows&) {});
        ++scopes()[alias].begun;
        m_outer = true;
        st.rollbackOnly = false;
    }
    ++st.depth;
}

Transaction::~Transaction() {
    auto& map = transactions();
    auto it = map.find(m_alias);
    if (it == map.end())
        return; // the connection was closed under the scope
    --it->depth;
    if (!m_done) {
        if (m_outer) {
            try {
                runStatement(m_alias, QStringLiteral("ROLLBACK"), {});
            } catch (const Exception&) {
                // Nothing more can be done in a destructor; SQLite rolls back on its own when the
                // connection closes.
            }
            noteRollback(m_alias);
            Database::noteWrite(m_alias);
        } else {
            it->rollbackOnly = true;
        }
    }
    if (it->depth <= 0)
        map.erase(it);
}

bool Transaction::isOpen(const QString& alias) {
    const auto it = transactions().constFind(alias);
    return it != transactions().constEnd() && it->depth > 0;
}

quint64 Transaction::begun(const QString& alias) {
    return scopes().value(alias).begun;
}

bool Transaction::rolledBack(const QString& alias, quint64 scope) {
    const auto it = scopes().constFind(alias);
    return it != scopes().constEnd() && it->rolledBack.contains(scope);
}

void Transaction::commit() {
    if (m_done)
        return;
    m_done = true;
    if (!m_outer)
        return;
    TxState& st = transactions()[m_alias];
    if (st.rollbackOnly) {
        noteRollback(m_alias);
        Database::noteWrite(m_alias);
        runStatement(m_alias, QStringLiteral("ROLLBACK"), {});
        throw EDatabaseError(QStringLiteral("Transaction rolled back: an inner step did not complete"));
    }
    try {
        // A hook that raises stands for a commit that failed: the scope is rolled back like one.
        if (beforeCommitHook())
            beforeCommitHook()(m_alias);
        // Writes committed into a file that was removed or replaced under the program are gone when it ends.
        Database::checkStillAtPath(m_alias);
        ++commitWatch().commitPath;
        struct Leave {
            ~Leave() { --commitWatch().commitPath; }
        } leave;
        Database::runKeptRows(m_alias, QStringLiteral("COMMIT"), {}, [](KeptRows&) {});
    } catch (const EDatabaseError&) {
        noteRollback(m_alias);
        Database::noteWrite(m_alias);
        try {
            runStatement(m_alias, QStringLiteral("ROLLBACK"), {});
        } catch (const Exception&) {
        }
        throw;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Table

Table::Table(QObject* parent) : DataSet(parent) {}

Table::Table(const QString& alias, const QString& tableName, QObject* parent)
    : DataSet(parent), m_tableName(tableName) {
    setAlias(alias);
}

void Table::setTableName(const QString& name) {
    m_tableName = name;
}

QString Table::tableName() const {
    return m_tableName;
}

void Table::emptyTable() {
    const QString resolved = Database::resolveTable(alias(), m_tableName);
    if (resolved.isEmpty())
        throw EDatabaseError(QStringLiteral("Table does not exist: %1").arg(m_tableName));
    if (active() && state() != DataSetState::Browse)
        cancel();
    Database::exec(alias(), QStringLiteral("DELETE FROM %1").arg(Database::quoteIdentifier(resolved)));
    if (active())
        refresh();
}

bool Table::exists() const {
    return Database::tableExists(alias(), m_tableName);
}

QString Table::selectSql() const {
    const QString resolved = Database::resolveTable(alias(), m_tableName);
    if (resolved.isEmpty())
        throw EDatabaseError(QStringLiteral("Table does not exist: %1").arg(m_tableName));
    return QStringLiteral("SELECT rowid AS __rowid, * FROM %1 ORDER BY rowid").arg(Database::quoteIdentifier(resolved));
}

QVariantList Table::selectValues() const {
    return {};
}

bool Table::rowidSource(QString* table, QString* where, QVariantList* values) const {
    const QString resolved = Database::resolveTable(alias(), m_tableName);
    if (resolved.isEmpty())
        throw EDatabaseError(QStringLiteral("Table does not exist: %1").arg(m_tableName));
    *table = resolved;
    where->clear();
    values->clear();
    return true;
}

QString Table::writableTable() const {
    return Database::resolveTable(alias(), m_tableName);
}

// ---------------------------------------------------------------------------------------------------------------
// Query

Query::Query(QObject* parent) : DataSet(parent) {}

Query::Query(const QString& alias, const QString& sql, QObject* parent) : DataSet(parent), m_sql(sql) {
    setAlias(alias);
}

void Query::setSql(const QString& sql) {
    m_sql = sql;
}

QString Query::sql() const {
    return m_sql;
}

void Query::setRequestLive(bool live) {
    m_live = live;
}

bool Query::requestLive() const {
    return m_live;
}

void Query::setParam(const QString& name, const QVariant& value) {
    QString key = name;
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    for (auto& p : m_params) {
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    m_params.append({key, value});
}

void Query::clearParams() {
    m_params.clear();
}

void Query::prepare() {
    // Checks the text now, so a wrong query fails where it is set up rather than on open.
    QVariantList values;
    const QString text = rewriteQuery(alias(), m_sql, m_params, &values);
    QSqlQuery q(Database::connection(alias()));
    if (!q.prepare(text))
        throw EDatabaseError(q.lastError().text());
}

void Query::execSql() {
    QVariantList values;
    const QString text = rewriteQuery(alias(), m_sql, m_params, &values);
    Database::exec(alias(), text, values);
}

QString Query::selectSql() const {
    QString text = m_sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    QString rest;
    const QString table = singleTableOf(text, &rest);
    if (!table.isEmpty()) {
        // One table without an order of its own: table order, as the rows were appended.
        static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression selectStar(QStringLiteral("^\\s*select\\s+\\*"),
                                                   QRegularExpression::CaseInsensitiveOption);
        if (!orderBy.match(rest).hasMatch())
            text += QStringLiteral(" ORDER BY rowid");
        if (m_live)
            text.replace(selectStar, QStringLiteral("SELECT rowid AS __rowid, *"));
    }
    QVariantList values;
    return rewriteQuery(alias(), text, m_params, &values);
}

QVariantList Query::selectValues() const {
    QVariantList values;
    rewriteQuery(alias(), m_sql, m_params, &values);
    return values;
}

bool Query::rowidSource(QString* table, QString* where, QVariantList* values) const {
    QString rest;
    const QString name = singleTableOf(m_sql, &rest);
    if (name.isEmpty())
        return false;
    // An order or a limit of its own: the rows are read whole, in that order.
    static const QRegularExpression ownOrder(QStringLiteral("\\b(?:order\\s+by|limit|offset)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (ownOrder.match(rest).hasMatch())
        return false;
    const QString resolved = Database::resolveTable(alias(), name);
    if (resolved.isEmpty())
        return false;
    static const QRegularExpression whereRe(QStringLiteral("^\\s*where\\b(.*)$"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    values->clear();
    where->clear();
    const auto m = whereRe.match(rest);
    if (m.hasMatch())
        *where = rewriteQuery(alias(), m.captured(1).trimmed(), m_params, values);
    else if (!rest.trimmed().isEmpty())
        return false;
    *table = resolved;
    return true;
}

QString Query::writableTable() const {
    if (!m_live)
        return {};
    const QString table = singleTableOf(m_sql, nullptr);
    if (table.isEmpty())
        return {};
    return Database::resolveTable(alias(), table);
}

// ---------------------------------------------------------------------------------------------------------------
// Batch copy

namespace {

// The copy connection on the destination file with the source file attached as "ovex_copy_source", opened again
// when either file at its path is no longer the one it has open.
QSqlDatabase copyConnectionFor(const QString& destination, const QString& source) {
    CopyConnection& c = copyConnection();
    dev_t dd = 0, sd = 0;
    ino_t di = 0, si = 0;
    const bool found = fileIdentity(destination, &dd, &di) && fileIdentity(source, &sd, &si);
    if (c.open && found && c.destination == destination && c.source == source && c.destinationDevice == dd &&
        c.destinationInode == di && c.sourceDevice == sd && c.sourceInode == si)
        return QSqlDatabase::database(kCopyConnection, false);
    dropCopyConnection();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kCopyConnection);
    db.setDatabaseName(destination);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    QString message;
    if (db.open()) {
        QSqlQuery q(db);
        // Written as durably as through the destination's own connection.
        message = applyConnectionSettings(q);
        if (message.isEmpty() && q.prepare(QStringLiteral("ATTACH DATABASE ? AS ovex_copy_source"))) {
            q.addBindValue(source);
            if (!q.exec())
                message = q.lastError().text();
        } else if (message.isEmpty()) {
            message = q.lastError().text();
        }
    } else {
        message = db.lastError().text();
    }
    // Opening made a destination file that was not there yet.
    if (message.isEmpty() && (!fileIdentity(destination, &dd, &di) || !fileIdentity(source, &sd, &si)))
        message = QStringLiteral("the file is not there");
    if (!message.isEmpty()) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kCopyConnection);
        throw EDatabaseError(QStringLiteral("Cannot open database %1: %2").arg(destination, message));
    }
    c.open = true;
    c.destination = destination;
    c.source = source;
    c.destinationDevice = dd;
    c.destinationInode = di;
    c.sourceDevice = sd;
    c.sourceInode = si;
    return db;
}

void execOn(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw EDatabaseError(q.lastError().text());
}

} // namespace

void batchCopyTable(const QString& srcAlias, const QString& srcTable, const QString& dstAlias, const QString& dstTable,
                    const QString& where, const QVariantList& whereValues) {
    const QString source = Database::resolveTable(srcAlias, srcTable);
    if (source.isEmpty())
        throw EDatabaseError(QStringLiteral("Table does not exist: %1").arg(srcTable));
    const QList<QPair<QString, QString>> columns = Database::tableColumns(srcAlias, source);

    const QString created = dropDbEnding(dstTable);
    QStringList defs, names, marks;
    for (const auto& c : columns) {
        defs.append(c.second.isEmpty() ? Database::quoteIdentifier(c.first)
                                       : Database::quoteIdentifier(c.first) + QLatin1Char(' ') + c.second);
        names.append(Database::quoteIdentifier(c.first));
        marks.append(QStringLiteral("?"));
    }
    // The table of that name the destination holds now (any letter case) goes first.
    auto dropOf = [](const QString& target) {
        return target.isEmpty() ? QString() : QStringLiteral("DROP TABLE %1").arg(Database::quoteIdentifier(target));
    };
    const QString create =
        QStringLiteral("CREATE TABLE %1 (%2)").arg(Database::quoteIdentifier(created), defs.join(QStringLiteral(", ")));

    // Set-based: the destination's connection reads the source file itself, so the rows never pass through
    // here. An open transaction on either side rules that out: the source's may hold rows not yet committed,
    // which only its own connection sees, and the destination's cannot attach a file. So does a source file that
    // is no longer the one at its path: only the open connection still reads the rows written.
    bool sourceAtPath = true;
    try {
        Database::checkStillAtPath(srcAlias);
    } catch (const EDatabaseError&) {
        sourceAtPath = false;
    }
    if (sourceAtPath && !Transaction::isOpen(srcAlias) && !Transaction::isOpen(dstAlias)) {
        const QString srcFile = QFileInfo(Database::aliasFile(srcAlias)).absoluteFilePath();
        const QString dstFile = QFileInfo(Database::aliasFile(dstAlias)).absoluteFilePath();
        // The plain form, with the same columns and declared types on both sides, lets SQLite move the stored
        // records as they are, in table order, without decoding them. A condition makes the copy select its rows,
        // which SQLite can no longer move that way; the caller gives one only when it leaves rows out.
        const QString copy = QStringLiteral("INSERT INTO %1 SELECT * FROM %2.%3");
        auto copyOf = [&](const QString& schema) {
            QString sql = copy.arg(Database::quoteIdentifier(created), schema, Database::quoteIdentifier(source));
            if (!where.isEmpty())
                sql += QStringLiteral(" WHERE %1 ORDER BY rowid").arg(where);
            return sql;
        };
        if (srcFile == dstFile) {
            Transaction tx(dstAlias);
            const QString recreateDrop = dropOf(Database::resolveTable(dstAlias, dstTable));
            if (!recreateDrop.isEmpty())
                runStatement(dstAlias, recreateDrop, {});
            runStatement(dstAlias, create, {});
            runStatement(dstAlias, copyOf(QStringLiteral("main")), whereValues);
            Database::noteWrite(dstAlias);
            tx.commit();
            return;
        }
        // On the copy connection, in one transaction of the destination file; the destination's own connection
        // (opened only when something else reads the destination) and its datasets see the new table once it is
        // committed. Its connection, when open, must still have the file at the path open.
        if (!aliases().contains(dstAlias))
            throw EDatabaseError(QStringLiteral("Unknown database alias: %1").arg(dstAlias));
        Database::checkStillAtPath(dstAlias);
        QSqlDatabase db = copyConnectionFor(dstFile, srcFile);
        execOn(db, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            QString target;
            {
                QSqlQuery q(db);
                if (!q.prepare(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' AND "
                                              "name = ? COLLATE NOCASE")))
                    throw EDatabaseError(q.lastError().text());
                q.addBindValue(created);
                if (!q.exec())
                    throw EDatabaseError(q.lastError().text());
                if (q.next())
                    target = q.value(0).toString();
            }
            const QString recreateDrop = dropOf(target);
            if (!recreateDrop.isEmpty())
                execOn(db, recreateDrop);
            execOn(db, create);
            QSqlQuery q(db);
            if (!q.prepare(copyOf(QStringLiteral("ovex_copy_source"))))
                throw EDatabaseError(q.lastError().text());
            for (int i = 0; i < whereValues.size(); ++i)
                q.bindValue(i, whereValues.at(i));
            if (!q.exec())
                throw EDatabaseError(q.lastError().text());
            if (beforeCommitHook())
                beforeCommitHook()(dstAlias);
            Database::checkStillAtPath(dstAlias);
            execOn(db, QStringLiteral("COMMIT"));
        } catch (...) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            Database::noteWrite(dstAlias);
            throw;
        }
        Database::noteWrite(dstAlias);
        return;
    }

    QList<QVariantList> rows;
    {
        QSqlQuery q = runStatement(srcAlias,
                                   QStringLiteral("SELECT * FROM %1%2 ORDER BY rowid")
                                       .arg(Database::quoteIdentifier(source),
                                            where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                                   whereValues);
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < columns.size(); ++i)
                row.append(q.value(i));
            rows.append(row);
        }
    }

    Transaction tx(dstAlias);
    const QString recreateDrop = dropOf(Database::resolveTable(dstAlias, dstTable));
    if (!recreateDrop.isEmpty())
        Database::exec(dstAlias, recreateDrop);
    Database::exec(dstAlias, create);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(Database::quoteIdentifier(created), names.join(QStringLiteral(", ")),
                                    marks.join(QStringLiteral(", ")));
    QSqlQuery q(Database::connection(dstAlias));
    if (!q.prepare(insert))
        throw EDatabaseError(q.lastError().text());
    for (const QVariantList& row : rows) {
        for (int i = 0; i < row.size(); ++i)
            q.bindValue(i, row.at(i));
        if (!q.exec())
            throw EDatabaseError(q.lastError().text());
    }
    q.finish();
    Database::noteWrite(dstAlias);
    tx.commit();
}

} // namespace plat
