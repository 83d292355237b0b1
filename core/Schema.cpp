#include "core/Schema.h"

#include "core/Passwords.h"
#include "platform/PlatformSettings.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ovex {

const QString kSchemaTable = QStringLiteral("OvexSchema");
const QString kAdminLevel = QStringLiteral("admin");

namespace {

const QString kMainAlias = QStringLiteral("Q740KAVO12");
const QString kArchiveAlias = QStringLiteral("OldReport");

FieldDef I(const char* name) {
    return {QString::fromLatin1(name), FieldType::Integer};
}
FieldDef T(const char* name) {
    return {QString::fromLatin1(name), FieldType::Text};
}
FieldDef B(const char* name) {
    return {QString::fromLatin1(name), FieldType::Boolean};
}

QList<FieldDef> buildCountFields() {
    return {I("Index"),         T("BoothID"),    T("BoothType"),     T("MapeBoothType"), T("Route_Name"),
            T("Route_OptName"), T("Location"),   I("Coin1"),         I("Coin2"),         I("Coin5"),
            I("Coin10"),        I("BN20"),       I("BN50"),          I("BN100"),         I("BN500"),
            I("BN1000"),        T("MCTYPE"),     T("Operator_Name"), T("Branch_Name"),   T("Pickup_Date"),
            T("Count_Date"),    I("AmountCoin"), I("AmountBN"),      I("Total"),         I("Adj"),
            T("Picker_name"),   T("Count_time"), T("O_id"),          T("O_name"),        T("RCV_DATE")};
}

QList<QVariantList> zeroRows(int rows, int fields) {
    QList<QVariantList> out;
    for (int r = 0; r < rows; ++r)
        out.append(QVariantList(fields, QVariant(0)));
    return out;
}

QList<TableDef> buildMainTables() {
    QList<TableDef> t;

    // Counting core.
    t.append({QStringLiteral("Tbcount"), buildCountFields(), {}});
    t.append({QStringLiteral("TbBagRcv"),
              {T("Route_name"), T("Pickup_date"), T("Receive_date"), I("Receive_num"), I("Count_num"), T("Status"),
               B("Bag_equ"), T("Picker_name"), T("PICK_Time")},
              {}});
    // Six positional records: stock, daily sales, exchange, bank deposit, sent to the center, remaining.
    const QList<FieldDef> money = {
        I("C1"),       I("C2"),        I("C5"),       I("C10"),    I("C1_Black"),      I("C2_Black"),
        I("C5_Black"), I("C10_Black"), I("Total_BN"), I("Amount"), I("Money_in_room"), I("B20"),
        I("B50"),      I("B100"),      I("B500"),     I("B1000")};
    t.append({QStringLiteral("tbMoney_in_room"), money, zeroRows(6, int(money.size()))});
    t.append(
        {QStringLiteral("TbRoute_Sum"),
         {T("route_name"), T("count_date"), T("pick_date"), I("coin1"), I("coin2"), I("coin5"), I("coin10"), I("BN20"),
          I("BN50"), I("BN100"), I("BN500"), I("BN1000"), I("total_coin"), I("total_bn"), I("Gran_total"), T("File")},
         {}});
    // Every port stays off until its settings window switches it on.
    t.append({QStringLiteral("TbComStatus"), {B("Q740"), B("KEYPAD"), B("PRINTER")}, {{false, false, false}}});
    // The key of a coin is the text that follows its count in the counting machine's frame: the 1-baht count
    // stands before the 2-baht mark "02.", and so on; the 10-baht count before "00.".
    const QString unit = QStringLiteral("เหรียญ");
    t.append({QStringLiteral("Q740_KAVO12_Item"),
              {T("Coin_name"), T("Coin_unit"), T("key")},
              {{QStringLiteral("1 บาท"), unit, QStringLiteral("02.")},
               {QStringLiteral("2 บาท"), unit, QStringLiteral("05.")},
               {QStringLiteral("5 บาท"), unit, QStringLiteral("10.")},
               {QStringLiteral("10 บาท"), unit, QStringLiteral("00.")}}});
    // Its one row is written by the first start of the main window.
    t.append({QStringLiteral("Tbworking_route"), {T("Working_date"), T("working_route")}, {}});
    // Index of the numbered archive tables, which live in the archive database.
    t.append({QStringLiteral("OldReport"), {T("Filename"), T("Routename"), T("Countdate")}, {}});
    // Lines and slips of stored counts still to go out after their commit (the second edition's route file).
    t.append({QStringLiteral("TbCountOutputDue"),
              {T("BoothID"), T("Route"), T("FilePath"), I("FileOffset"), I("Fresh"), T("Line"), I("SlipSent")},
              {}});
    // Archives of closed routes still to be made, each with the count rows it holds: up to a row, and which of
    // them (every row, the route's, or those in no archive yet).
    t.append({QStringLiteral("TbArchiveDue"),
              {T("Routename"), T("Countdate"), I("ReuseDayEntry"), I("RouteSumAfter"), I("CountRowsThrough"),
               I("CountRows")},
              {}});
    // The count rows an archive holds: up to a row, of one route (or of every route when it has none).
    t.append({QStringLiteral("TbCountArchived"), {I("UpTo"), T("Route")}, {}});
    // Rows of archive tables still to be written after the room stock took their money: a row added or corrected
    // (its rowid), of which booth, its values before and after (each a JSON object of field names and values).
    t.append({QStringLiteral("TbArchiveRowDue"),
              {T("ArchiveTable"), I("ArchiveRow"), T("BoothID"), T("OldValues"), T("NewValues")},
              {}});

    // Reference lists.
    t.append({QStringLiteral("Tbpicker_name"), {T("Picker_name")}, {}});
    t.append({QStringLiteral("TbRouteName"), {T("RouthName")}, {}});
    t.append({QStringLiteral("TbBoothType"), {T("BoothType")}, {}});
    t.append({QStringLiteral("TbMapeBoothType"), {T("BoothType"), T("MapeName"), T("BoothCode")}, {}});
    t.append({QStringLiteral("Brance_list"), {T("Brance_Name")}, {}});
    t.append({QStringLiteral("Dep_list"), {T("Dep_Name")}, {}});
    t.append({QStringLiteral("receive_name"), {T("Name")}, {}});
    t.append({QStringLiteral("TbOperatorList"), {T("OperatorName"), T("ID")}, {}});
    // Users; the administrator is added by the installation.
    t.append({QStringLiteral("Tbpassword"), {T("Username"), T("Upassword"), T("ULevel")}, {}});
    // Booths per route.
    t.append({QStringLiteral("TbRouteDetail"),
              {T("Route_Name"), T("BoothID"), T("BoothType"), T("Series"), T("Route_opt"), T("Location"), T("From")},
              {}});

    // Payouts: the coin stock of 1, 2, 5 and 10 baht and the note stock of 20 to 1000 baht are positional
    // records that nothing else creates, so an installation starts them at zero.
    t.append({QStringLiteral("TbCoin_in_room"), {I("value")}, zeroRows(4, 1)});
    t.append({QStringLiteral("TbBanknote_in_room"), {I("value")}, zeroRows(5, 1)});
    t.append({QStringLiteral("TbPay"),
              {I("PayCoin1"), I("PayCoin2"), I("PayCoin5"), I("PayCoin10"), I("PayBN20"), I("PayBN50"), I("PayBN100"),
               I("PayBN500"), I("PayBN1000"), T("PDate"), T("ReturnStatus"), T("AmountDay"), T("PayNum"),
               T("Loginname"), T("Department"), T("Comment")},
              {}});
    t.append({QStringLiteral("TbOffice_name"), {T("Office_name"), T("SN")}, {}});
    // Advance fund: its record is written by the first fund setting.
    t.append({QStringLiteral("spend_source"), {I("price"), I("id")}, {}});
    t.append({QStringLiteral("spend_adv"),
              {I("source"), I("spend"), I("amount"), T("spend_date"), T("spend_time"), T("spend_code"),
               T("receive_name"), T("comment")},
              {}});
    return t;
}

QList<IndexDef> buildMainIndexes() {
    return {
        // The booth lookup of a count and of an archive addition (the latter ignoring letter case).
        {QStringLiteral("IxRouteDetail_BoothID"), QStringLiteral("TbRouteDetail"), QStringLiteral("\"BoothID\"")},
        {QStringLiteral("IxRouteDetail_BoothID_NoCase"), QStringLiteral("TbRouteDetail"),
         QStringLiteral("\"BoothID\" COLLATE NOCASE")},
        // Receipts are found by route and service date, and listed by service and receive date.
        {QStringLiteral("IxBagRcv_Route"), QStringLiteral("TbBagRcv"),
         QStringLiteral("\"Route_name\", \"Pickup_date\"")},
        {QStringLiteral("IxBagRcv_Dates"), QStringLiteral("TbBagRcv"),
         QStringLiteral("\"Pickup_date\", \"Receive_date\"")},
        // A count row is found by its number.
        {QStringLiteral("IxCount_Index"), QStringLiteral("Tbcount"), QStringLiteral("\"Index\"")},
        // A booth already counted in the job, and the bags counted of a route and service date.
        {QStringLiteral("IxCount_BoothID"), QStringLiteral("Tbcount"), QStringLiteral("\"BoothID\"")},
        {QStringLiteral("IxCount_Route"), QStringLiteral("Tbcount"), QStringLiteral("\"Route_Name\", \"Pickup_Date\"")},
        // The archive index is searched by route and count date, and by archive table.
        {QStringLiteral("IxOldReport_Route"), QStringLiteral("OldReport"),
         QStringLiteral("\"Routename\", \"Countdate\"")},
        {QStringLiteral("IxOldReport_File"), QStringLiteral("OldReport"), QStringLiteral("\"Filename\"")},
        // The route totals keep the last sum of each route and service date, and find the archive holding it.
        {QStringLiteral("IxRouteSum_RouteDay"), QStringLiteral("TbRoute_Sum"),
         QStringLiteral("\"route_name\", \"pick_date\"")},
    };
}

QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// A private connection to one database file, removed again when it goes out of scope.
class Connection {
public:
    explicit Connection(const QString& file) {
        static QAtomicInt counter;
        m_name = QStringLiteral("ovex-schema-%1").arg(counter.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        m_open = db.open();
        if (!m_open)
            m_error = db.lastError().text();
    }
    ~Connection() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return m_open; }
    QString openError() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Runs one statement with bound values; on failure keeps the message and returns false.
    bool exec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(db());
        if (!q.prepare(sql)) {
            m_error = q.lastError().text();
            return false;
        }
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            m_error = q.lastError().text();
            return false;
        }
        return true;
    }
    QString lastError() const { return m_error; }

    // Stored name of a table, matched without regard to letter case; empty when absent.
    QString storedTableName(const QString& name) {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)"));
        q.addBindValue(name);
        if (q.exec() && q.next())
            return q.value(0).toString();
        return QString();
    }

    // The layout the file holds, read at once: each table by its name in lower case (stored name and columns),
    // and the names of its indexes in lower case. False when it cannot be read.
    bool layout(QHash<QString, QPair<QString, QStringList>>* tables, QSet<QString>* indexes) {
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("SELECT m.name, p.name FROM sqlite_master AS m "
                                   "LEFT JOIN pragma_table_info(m.name) AS p WHERE m.type = 'table' "
                                   "ORDER BY m.rowid, p.cid"))) {
            m_error = q.lastError().text();
            return false;
        }
        while (q.next()) {
            const QString table = q.value(0).toString();
            auto& entry = (*tables)[table.toLower()];
            entry.first = table;
            if (!q.value(1).isNull())
                entry.second.append(q.value(1).toString());
        }
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"))) {
            m_error = q.lastError().text();
            return false;
        }
        while (q.next())
            indexes->insert(q.value(0).toString().toLower());
        return true;
    }

    int userTableCount() {
        QSqlQuery q(db());
        if (q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' "
                                  "AND name NOT LIKE 'sqlite_%'")) &&
            q.next())
            return q.value(0).toInt();
        return -1;
    }

    int version() {
        if (storedTableName(kSchemaTable).isEmpty())
            return 0;
        QSqlQuery q(db());
        if (q.exec(QStringLiteral("SELECT max(version) FROM %1").arg(quoteIdent(kSchemaTable))) && q.next())
            return q.value(0).toInt();
        return 0;
    }

private:
    QString m_name;
    bool m_open = false;
    QString m_error;
};

bool insertRow(Connection& c, const TableDef& table, const QVariantList& row) {
    QStringList names;
    QStringList marks;
    for (const FieldDef& f : table.fields) {
        names.append(quoteIdent(f.name));
        marks.append(QStringLiteral("?"));
    }
    return c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoteIdent(table.name), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                  row);
}

// Creates the indexes of a table that it does not have yet; changed tells whether any was made. The index names
// the file holds (lower case) may be given, read beforehand.
bool createIndexes(Connection& c, const QString& storedTable, bool* changed, const QSet<QString>* held = nullptr) {
    for (const IndexDef& ix : mainIndexes()) {
        if (ix.table.compare(storedTable, Qt::CaseInsensitive) != 0)
            continue;
        if (held && held->contains(ix.name.toLower()))
            continue;
        QSqlQuery q(c.db());
        q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND lower(name)=lower(?)"));
        q.addBindValue(ix.name);
        if (q.exec() && q.next())
            continue;
        q.finish();
        if (!c.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                        .arg(quoteIdent(ix.name), quoteIdent(storedTable), ix.columns)))
            return false;
        if (changed)
            *changed = true;
    }
    return true;
}

bool createTable(Connection& c, const TableDef& table) {
    if (!c.exec(createTableSql(table)))
        return false;
    for (const QVariantList& row : table.initialRows)
        if (!insertRow(c, table, row))
            return false;
    return createIndexes(c, table.name, nullptr);
}

bool writeVersion(Connection& c) {
    if (c.storedTableName(kSchemaTable).isEmpty() &&
        !c.exec(QStringLiteral("CREATE TABLE %1 (\"version\" INTEGER)").arg(quoteIdent(kSchemaTable))))
        return false;
    return c.exec(QStringLiteral("DELETE FROM %1").arg(quoteIdent(kSchemaTable))) &&
           c.exec(QStringLiteral("INSERT INTO %1 (\"version\") VALUES (?)").arg(quoteIdent(kSchemaTable)),
                  {kSchemaVersion});
}

// Writes a new database file with the given tables (and the administrator, when a name is given).
bool buildDatabase(const QString& file, const QList<TableDef>& tables, const QString& adminName,
                   const QString& protectedPassword, QString* error) {
    Connection c(file);
    if (!c.isOpen()) {
        setError(error, QStringLiteral("Cannot create %1: %2").arg(file, c.openError()));
        return false;
    }
    bool ok = c.exec(QStringLiteral("PRAGMA synchronous=FULL")) && c.exec(QStringLiteral("BEGIN"));
    for (const TableDef& t : tables) {
        if (!ok)
            break;
        ok = createTable(c, t);
    }
    if (ok && !adminName.isEmpty()) {
        const TableDef* users = findMainTable(QStringLiteral("Tbpassword"));
        ok = users && insertRow(c, *users, {adminName, protectedPassword, kAdminLevel});
    }
    ok = ok && writeVersion(c) && c.exec(QStringLiteral("COMMIT"));
    if (!ok) {
        setError(error, QStringLiteral("Cannot write %1: %2").arg(file, c.lastError()));
        c.exec(QStringLiteral("ROLLBACK"));
    }
    return ok;
}

void removeWithCompanions(const QString& file) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// An existing file that holds no table (for instance one opened before any installation) may be replaced.
bool fileIsReplaceable(const QString& file, QString* error) {
    if (!QFileInfo::exists(file))
        return true;
    if (QFileInfo(file).size() == 0)
        return true;
    Connection c(file);
    const int tables = c.isOpen() ? c.userTableCount() : -1;
    if (tables == 0)
        return true;
    setError(error, QStringLiteral("%1 already holds a database; it is left as it is.").arg(file));
    return false;
}

} // namespace

QString fieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Text:
        return QStringLiteral("TEXT");
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    }
    return QStringLiteral("TEXT");
}

const QList<FieldDef>& countFields() {
    static const QList<FieldDef> fields = buildCountFields();
    return fields;
}

const QList<TableDef>& mainTables() {
    static const QList<TableDef> tables = buildMainTables();
    return tables;
}

const QList<IndexDef>& mainIndexes() {
    static const QList<IndexDef> indexes = buildMainIndexes();
    return indexes;
}

const QList<TableDef>& archiveTables() {
    static const QList<TableDef> tables;
    return tables;
}

const TableDef* findMainTable(const QString& name) {
    for (const TableDef& t : mainTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString createTableSql(const TableDef& table) {
    QStringList cols;
    for (const FieldDef& f : table.fields)
        cols.append(quoteIdent(f.name) + QLatin1Char(' ') + fieldTypeName(f.type));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdent(table.name), cols.join(QStringLiteral(", ")));
}

QString mainDatabaseFile(const QString& folder) {
    plat::PlatformSettings::load(QDir(folder).absolutePath());
    return plat::PlatformSettings::aliasFile(kMainAlias);
}

QString archiveDatabaseFile(const QString& folder) {
    plat::PlatformSettings::load(QDir(folder).absolutePath());
    return plat::PlatformSettings::aliasFile(kArchiveAlias);
}

int storedSchemaVersion(const QString& databaseFile) {
    if (!QFileInfo(databaseFile).isFile() || QFileInfo(databaseFile).size() == 0)
        return 0;
    Connection c(databaseFile);
    return c.isOpen() ? c.version() : 0;
}

bool installationExists(const QString& folder) {
    return storedSchemaVersion(mainDatabaseFile(folder)) > 0;
}

bool createInstallation(const QString& folder, const QString& adminName, const QString& adminPassword, QString* error) {
    if (adminName.trimmed().isEmpty() || adminPassword.isEmpty()) {
        setError(error, QStringLiteral("The administrator needs a name and a password."));
        return false;
    }
    if (!passwordLongEnough(adminPassword)) {
        setError(
            error,
            QStringLiteral("The administrator's password must have at least %1 characters.").arg(kMinPasswordLength));
        return false;
    }
    const QString root = QDir(folder).absolutePath();
    if (!QDir().mkpath(root)) {
        setError(error, QStringLiteral("Cannot create the folder %1.").arg(root));
        return false;
    }
    plat::PlatformSettings::load(root);
    const QString mainFile = plat::PlatformSettings::aliasFile(kMainAlias);
    const QString archiveFile = plat::PlatformSettings::aliasFile(kArchiveAlias);
    if (storedSchemaVersion(mainFile) > 0) {
        setError(error, QStringLiteral("%1 already holds an installation.").arg(root));
        return false;
    }
    if (!fileIsReplaceable(mainFile, error) || !fileIsReplaceable(archiveFile, error))
        return false;

    for (const QString& dir : {QFileInfo(mainFile).absolutePath(), QFileInfo(archiveFile).absolutePath(),
                               plat::PlatformSettings::dataFolder(), plat::PlatformSettings::excelFolder(),
                               plat::PlatformSettings::mediaFolder()}) {
        if (!QDir().mkpath(dir)) {
            setError(error, QStringLiteral("Cannot create the folder %1.").arg(dir));
            return false;
        }
    }

    const QString stored = protectPassword(adminPassword);
    if (!isProtected(stored)) {
        setError(error, QStringLiteral("The password could not be protected."));
        return false;
    }

    // Both files are built under temporary names and moved into place at the end, the main file last: a run
    // that is interrupted leaves no half-made installation behind, only temporary files the next run replaces.
    const QString mainPart = mainFile + QStringLiteral(".part");
    const QString archivePart = archiveFile + QStringLiteral(".part");
    removeWithCompanions(mainPart);
    removeWithCompanions(archivePart);
    const bool built = buildDatabase(archivePart, archiveTables(), QString(), QString(), error) &&
                       buildDatabase(mainPart, mainTables(), adminName.trimmed(), stored, error);
    if (!built) {
        removeWithCompanions(mainPart);
        removeWithCompanions(archivePart);
        return false;
    }
    for (const auto& [part, target] : {std::pair{archivePart, archiveFile}, std::pair{mainPart, mainFile}}) {
        removeWithCompanions(target);
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
            setError(error, QStringLiteral("Cannot move %1 to %2.").arg(part, target));
            removeWithCompanions(part);
            return false;
        }
        syncFolder(QFileInfo(target).absolutePath());
    }
    return true;
}

bool upgradeSchema(const QString& databaseFile, const QList<TableDef>& tables, QString* error) {
    if (!QFileInfo(databaseFile).isFile()) {
        setError(error, QStringLiteral("%1 does not exist.").arg(databaseFile));
        return false;
    }
    Connection c(databaseFile);
    if (!c.isOpen()) {
        setError(error, QStringLiteral("Cannot open %1: %2").arg(databaseFile, c.openError()));
        return false;
    }
    const int version = c.version();
    if (version > kSchemaVersion) {
        setError(error, QStringLiteral("%1 was made by a newer version of the program (layout %2, this program "
                                       "knows %3); it is left as it is.")
                            .arg(databaseFile)
                            .arg(version)
                            .arg(kSchemaVersion));
        return false;
    }
    bool ok = c.exec(QStringLiteral("PRAGMA synchronous=FULL")) && c.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // What the file holds is read in two statements, not a few per table: the check runs at every start.
    QHash<QString, QPair<QString, QStringList>> held;
    QSet<QString> heldIndexes;
    ok = ok && c.layout(&held, &heldIndexes);
    bool changed = false;
    for (const TableDef& t : tables) {
        if (!ok)
            break;
        const auto found = held.constFind(t.name.toLower());
        if (found == held.constEnd()) {
            ok = createTable(c, t);
            changed = true;
            continue;
        }
        const QString stored = found->first;
        const QStringList& have = found->second;
        for (const FieldDef& f : t.fields) {
            if (have.contains(f.name, Qt::CaseInsensitive))
                continue;
            ok = c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                            .arg(quoteIdent(stored), quoteIdent(f.name), fieldTypeName(f.type)));
            changed = true;
            if (!ok)
                break;
        }
        ok = ok && createIndexes(c, stored, &changed, &heldIndexes);
    }
    if (ok && (changed || version != kSchemaVersion))
        ok = writeVersion(c);
    ok = ok && c.exec(QStringLiteral("COMMIT"));
    if (!ok) {
        setError(error, QStringLiteral("Cannot upgrade %1: %2").arg(databaseFile, c.lastError()));
        c.exec(QStringLiteral("ROLLBACK"));
    }
    return ok;
}

bool upgradeInstallation(const QString& folder, QString* error) {
    const QString root = QDir(folder).absolutePath();
    plat::PlatformSettings::load(root);
    return upgradeSchema(plat::PlatformSettings::aliasFile(kMainAlias), mainTables(), error) &&
           upgradeSchema(plat::PlatformSettings::aliasFile(kArchiveAlias), archiveTables(), error);
}

} // namespace ovex
