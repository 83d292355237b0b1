#include "platform/Database.h"

#include "platform/Errors.h"

#include <QHash>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <limits>
#include <optional>

namespace plat {

namespace {

enum class ColumnType { Unknown, Integer, Text, Boolean };

ColumnType typeFromDeclared(const QString& declared) {
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("BOOL")) || t.contains(QLatin1String("LOGICAL")))
        return ColumnType::Boolean;
    if (t.contains(QLatin1String("INT")))
        return ColumnType::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
        return ColumnType::Text;
    return ColumnType::Unknown;
}

ColumnType typeFromMeta(QMetaType type) {
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return ColumnType::Integer;
    case QMetaType::Bool:
        return ColumnType::Boolean;
    case QMetaType::QString:
        return ColumnType::Text;
    default:
        return ColumnType::Unknown;
    }
}

QString boolText(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// A value as text, the way fields show it and filters and locate compare it.
QString textOf(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Bool)
        return boolText(v.toBool());
    return v.toString();
}

bool boolFromText(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        return false;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

bool fitsInteger(qint64 v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// A whole number as held: 32 bits when it fits, else 64 (shown as stored; asInteger refuses it).
QVariant wholeNumber(qint64 v) {
    return fitsInteger(v) ? QVariant(int(v)) : QVariant(v);
}

// A value read from the database, in the form of its column's type.
QVariant normalizeRead(const QVariant& v, ColumnType type) {
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (type) {
    case ColumnType::Integer:
        if (isNumber(v))
            return wholeNumber(v.toLongLong());
        return v.toString(); // a text in a number column reads as stored; asInteger converts it
    case ColumnType::Text:
        return v.toString();
    case ColumnType::Boolean:
        if (isNumber(v))
            return QVariant(v.toLongLong() != 0);
        return QVariant(v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                        v.toString().trimmed() == QLatin1String("1"));
    case ColumnType::Unknown:
        if (v.typeId() == QMetaType::LongLong)
            return wholeNumber(v.toLongLong());
        return v;
    }
    return v;
}

// True when a number set by the program fits a 32-bit integer field.
bool numberFitsInteger(const QVariant& v) {
    if (v.typeId() == QMetaType::ULongLong)
        return v.toULongLong() <= quint64(std::numeric_limits<int>::max());
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max());
    }
    return !isNumber(v) || fitsInteger(v.toLongLong());
}

// A value set by the program, in the form of its column's type; a text that does not fit raises EConvertError.
QVariant normalizeWrite(const QVariant& v, ColumnType type) {
    if (!v.isValid() || v.isNull())
        return QVariant();
    const bool text = v.typeId() == QMetaType::QString;
    switch (type) {
    case ColumnType::Integer:
        if (text) {
            if (v.toString().isEmpty())
                return QVariant();
            return StrToInt(v.toString());
        }
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? 1 : 0;
        return int(v.toLongLong()); // the caller checked the range
    case ColumnType::Text:
        if (text && v.toString().isNull())
            return QVariant(); // no text is no value, as it is stored
        return textOf(v);
    case ColumnType::Boolean:
        if (text) {
            if (v.toString().isEmpty())
                return QVariant();
            return boolFromText(v.toString());
        }
        return isNumber(v) ? QVariant(v.toLongLong() != 0) : QVariant(v.toBool());
    case ColumnType::Unknown:
        return v;
    }
    return v;
}

// The value as SQLite stores it (logical as 0/1).
QVariant storageValue(const QVariant& v) {
    if (v.isValid() && !v.isNull() && v.typeId() == QMetaType::Bool)
        return QVariant(v.toBool() ? 1 : 0);
    return v;
}

struct Row {
    qint64 rowid = -1;
    QVariantList values;
};

// Rows read at a time from a table in rowid order, and how many are kept around the cursor and the rows a
// view shows.
constexpr int kPageRows = 200;
constexpr int kWindowRows = 4 * kPageRows;
// Rows read around a position when none near it are held (after a jump, or after the rows were counted again):
// about what a grid shows at once. A view scrolling on reads whole pages.
constexpr int kJumpRows = 40;

QString truthySql(const QString& c) {
    return QStringLiteral("(CASE WHEN typeof(%1) IN ('integer','real') THEN %1 <> 0 ELSE "
                          "lower(trim(%1, ' '||char(9,10,11,12,13))) IN ('true','1') END)")
        .arg(c);
}

// SQL giving a column's value as text, the way a field of that type shows it.
QString textSql(const QString& c, ColumnType type) {
    switch (type) {
    case ColumnType::Text:
        return QStringLiteral("ifnull(%1,'')").arg(c);
    case ColumnType::Integer:
        return QStringLiteral("(CASE typeof(%1) WHEN 'integer' THEN CAST(%1 AS TEXT) WHEN 'real' THEN "
                              "CAST(CAST(%1 AS INTEGER) AS TEXT) WHEN 'null' THEN '' ELSE %1 END)")
            .arg(c);
    case ColumnType::Boolean:
        return QStringLiteral("(CASE WHEN %1 IS NULL THEN '' WHEN %2 THEN 'True' ELSE 'False' END)")
            .arg(c, truthySql(c));
    case ColumnType::Unknown:
        break;
    }
    return QStringLiteral("ifnull(CAST(%1 AS TEXT),'')").arg(c);
}

// A whole number as an integer field shows it ("5", "-12"; not "05" or "+5").
bool isPlainInteger(const QString& text, qint64* value) {
    static const QRegularExpression re(QStringLiteral("^-?(0|[1-9][0-9]{0,9})$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    *value = v;
    return true;
}

// SQL that holds exactly when the column, shown as text, equals text. Written so that an index on the column
// serves it where the type allows.
QString equalsSql(const QString& c, ColumnType type, const QString& text, QVariantList* binds) {
    if (text.isEmpty()) {
        if (type == ColumnType::Boolean)
            return QStringLiteral("%1 IS NULL").arg(c);
        return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(c);
    }
    switch (type) {
    case ColumnType::Text:
        binds->append(text);
        return QStringLiteral("%1 = ?").arg(c);
    case ColumnType::Integer: {
        qint64 n = 0;
        if (isPlainInteger(text, &n)) {
            binds->append(n);
            return QStringLiteral("%1 = ?").arg(c);
        }
        // Only a text that is no number is kept as text in an integer column.
        binds->append(text);
        return QStringLiteral("(typeof(%1) = 'text' AND %1 = ?)").arg(c);
    }
    case ColumnType::Boolean:
        if (text == QLatin1String("True"))
            return QStringLiteral("(%1 IS NOT NULL AND %2)").arg(c, truthySql(c));
        if (text == QLatin1String("False"))
            return QStringLiteral("(%1 IS NOT NULL AND NOT %2)").arg(c, truthySql(c));
        return QStringLiteral("0");
    case ColumnType::Unknown:
        break;
    }
    binds->append(text);
    return textSql(c, type) + QStringLiteral(" = ?");
}

bool isAscii(const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() > 127)
            return false;
    }
    return true;
}

// The ASCII characters that a character outside ASCII equals when letter case is ignored (the long s and "s",
// the Kelvin sign and "k"), taken from the program's own case folding.
const QString& asciiFoldedFromOthers() {
    static const QString chars = [] {
        QString out;
        for (uint c = 0x80; c <= 0xFFFF; ++c) {
            const QChar ch{char16_t(c)};
            if (ch.isSurrogate())
                continue;
            const QChar folded = ch.toCaseFolded();
            if (folded.unicode() < 128 && !out.contains(folded))
                out += folded;
        }
        return out;
    }();
    return chars;
}

// A LIKE pattern, with a backslash as its escape, that every text equal to an ASCII text without regard to letter
// case matches: SQLite ignores the case of ASCII letters only, so a letter that a character outside ASCII also
// folds to matches any one character. The program compares each row it lets through.
QString likePattern(const QString& text, bool prefix) {
    QString out;
    for (const QChar ch : text) {
        if (asciiFoldedFromOthers().contains(ch.toCaseFolded())) {
            out += QLatin1Char('_');
            continue;
        }
        if (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += ch;
    }
    if (prefix)
        out += QLatin1Char('%');
    return out;
}

QString escapeGlob(const QString& text) {
    QString out;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('*') || ch == QLatin1Char('?') || ch == QLatin1Char('['))
            out += QLatin1Char('[') + ch + QLatin1Char(']');
        else
            out += ch;
    }
    return out;
}

// What an edit or a deletion says when its row is no longer in the table.
const QString kRowGone = QStringLiteral("แถวนี้ไม่มีในตารางแล้ว (ถูกลบไปก่อน) จึงไม่ได้บันทึก\r\n"
                                        "The row is no longer in the table (it was deleted elsewhere); nothing was "
                                        "written");

// How the cursor's row fared when the rows were read afresh.
enum class Lost {
    No,     // still there (or the dataset has no row identities)
    After,  // gone: the cursor is on the row that followed it
    Before, // gone, and no row followed: the cursor is on the last row, before where it stood
};

struct SyncResult {
    bool changed = false;
    Lost lost = Lost::No;
};

} // namespace

struct DataSet::Private {
    DataSet* q = nullptr;
    QString alias = kMainAlias;
    bool active = false;
    DataSetState state = DataSetState::Inactive;

    QStringList names;
    QList<ColumnType> types;
    QString table;    // where posts go; empty for a read-only dataset
    QString followed; // the table the rows come from, whose writes the dataset follows (empty: unknown)
    qint64 fetched = 0;

    // A dataset over one table in rowid order reads its rows a page at a time ("paged"); any other query is
    // read whole into rows, with visible the indexes of the rows the filter lets through.
    bool paged = false;
    QList<Row> rows;
    QList<int> visible;
    bool hasRowids = false; // the rows read whole carry their rowids (a live query)

    QString source;     // quoted table of a paged dataset
    QString sourceName; // its stored name
    QString baseWhere;
    QVariantList baseValues;
    QString filterSql;
    QVariantList filterValues;
    // Rows this dataset posted that its own query may not select: they stay among its rows, where they are, until
    // it is refreshed or opened again, as the user saw them posted. Each is held with the values it had after this
    // dataset's last post of it: a rowid names the row posted only while the row still holds them, since SQLite
    // gives the rowid of a deleted (or rolled back) last row to the next row anyone inserts.
    QList<qint64> kept;
    QHash<qint64, QVariantList> keptValues;
    int count = 0;     // rows the filter lets through
    QList<Row> window; // rows at positions windowStart ...
    int windowStart = 0;
    // The writes seen when the rows were last read; anything written since by anyone but this dataset (another
    // dataset, a statement, a rollback, another program) makes the next move read them afresh.
    quint64 syncGeneration = 0;
    qint64 dataVersion = -1;
    bool resyncQueued = false;

    int cur = -1; // position among the rows let through
    Row current;  // the cursor's row as last read: fields read it, edits and deletions address its rowid
    bool eof = true;
    bool bof = true;

    // The row being edited or appended.
    QVariantList buffer;
    QList<bool> changed;
    bool modified = false;
    int insertReturn = -1; // cursor to go back to when an append is cancelled

    // Where the cursor stood when this dataset first wrote inside a transaction: when the transaction is rolled
    // back, the cursor goes back there.
    struct TxMark {
        bool set = false;
        quint64 scope = 0;
        qint64 rowid = -1;
        int pos = -1;
    } txMark;

    bool rolledBackSinceMark() const { return txMark.set && Transaction::rolledBack(alias, txMark.scope); }

    QList<FilterCondition> conditions;
    QList<int> conditionColumns;
    QString filterText;
    bool filtered = false;

    // The columns by name without regard to letter case (the first of equal names), and the names quoted for
    // SQL, kept while the names are the same list: a count sets some thirty fields by name.
    mutable QStringList indexedNames;
    mutable QHash<QString, int> columnIndex;
    mutable QStringList quotedNames;
    // The answers for names as the callers spell them, so that a name asked for again is not case-folded again.
    mutable QHash<QString, int> askedIndex;

    void indexNames() const {
        if (indexedNames.isSharedWith(names) && indexedNames.size() == names.size())
            return;
        columnIndex.clear();
        askedIndex.clear();
        quotedNames.clear();
        for (const QString& name : names)
            quotedNames.append(Database::quoteIdentifier(name));
        // From the last, so that of equal names the first is kept.
        for (int i = int(names.size()) - 1; i >= 0; --i)
            columnIndex.insert(names.at(i).toCaseFolded(), i);
        indexedNames = names;
    }

    int columnOf(const QString& name) const {
        indexNames();
        const auto asked = askedIndex.constFind(name);
        if (asked != askedIndex.constEnd())
            return *asked;
        const int column = columnIndex.value(name.toCaseFolded(), -1);
        if (askedIndex.size() < 512)
            askedIndex.insert(name, column);
        return column;
    }

    const QString& quotedName(int column) const {
        indexNames();
        return quotedNames.at(column);
    }

    int size() const { return paged ? count : int(visible.size()); }

    bool passes(const Row& row) const {
        if (!filtered)
            return true;
        for (int i = 0; i < conditions.size(); ++i) {
            if (textOf(row.values.value(conditionColumns.at(i))) != conditions.at(i).second)
                return false;
        }
        return true;
    }

    void resolveConditions() {
        QList<int> columns;
        QStringList parts;
        QVariantList binds;
        for (const auto& c : conditions) {
            const int col = columnOf(c.first);
            if (col < 0)
                throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(c.first));
            columns.append(col);
            parts.append(equalsSql(Database::quoteIdentifier(names.at(col)), types.at(col), c.second, &binds));
        }
        conditionColumns = columns;
        filterSql = parts.join(QStringLiteral(" AND "));
        filterValues = binds;
    }

    void rebuildVisible() {
        visible.clear();
        for (int i = 0; i < rows.size(); ++i) {
            if (passes(rows.at(i)))
                visible.append(i);
        }
    }

    // --- paged reading

    QString where(const QString& extra = QString()) const {
        QStringList parts;
        if (!baseWhere.isEmpty()) {
            if (kept.isEmpty()) {
                parts.append(QLatin1Char('(') + baseWhere + QLatin1Char(')'));
            } else {
                QStringList marks;
                for (int i = 0; i < kept.size(); ++i)
                    marks.append(QStringLiteral("?"));
                parts.append(QStringLiteral("((%1) OR rowid IN (%2))").arg(baseWhere, marks.join(QStringLiteral(","))));
            }
        }
        if (filtered && !filterSql.isEmpty())
            parts.append(filterSql);
        if (!extra.isEmpty())
            parts.append(extra);
        return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    }

    QVariantList whereValues(const QVariantList& extra = {}) const {
        QVariantList v = baseValues;
        if (!baseWhere.isEmpty()) {
            for (qint64 r : kept)
                v.append(r);
        }
        if (filtered && !filterSql.isEmpty())
            v += filterValues;
        return v + extra;
    }

    QSqlQuery run(const QString& sql, const QVariantList& values) const {
        return Database::run(alias, sql, values, true);
    }

    // The statements a dataset runs again and again (pages, counts, posts) stay prepared, on SQLite's own handle.
    void runKept(const QString& sql, const QVariantList& values, const std::function<void(KeptRows&)>& read) const {
        Database::runKeptRows(alias, sql, values, read);
    }

    Row readRow(const KeptRows& q) {
        Row row;
        row.rowid = q.value(0).toLongLong();
        row.values.reserve(names.size());
        for (int i = 0; i < names.size(); ++i)
            row.values.append(normalizeRead(q.value(i + 1), types.at(i)));
        ++fetched;
        return row;
    }

    QList<Row> fetch(const QString& extra, const QVariantList& extraValues, bool descending, int limit,
                     int offset = 0) {
        QList<Row> out;
        runKept(QStringLiteral("SELECT rowid AS __rowid, * FROM %1%2 ORDER BY rowid%3 LIMIT ? OFFSET ?")
                    .arg(source, where(extra), descending ? QStringLiteral(" DESC") : QString()),
                whereValues(extraValues) + QVariantList{limit, offset}, [&](KeptRows& q) {
                    while (q.next())
                        out.append(readRow(q));
                });
        if (descending)
            std::reverse(out.begin(), out.end());
        return out;
    }

    int countWhere(const QString& extra = QString(), const QVariantList& extraValues = {}) const {
        int n = 0;
        runKept(QStringLiteral("SELECT count(*) FROM %1%2").arg(source, where(extra)), whereValues(extraValues),
                [&](KeptRows& q) { n = q.next() ? q.value(0).toInt() : 0; });
        return n;
    }

    qint64 currentDataVersion() const { return Database::dataVersion(alias); }

    // True when someone but this dataset wrote since it last read its rows.
    bool changedSinceSync() const {
        if (syncGeneration != Database::writeGeneration(alias, followed))
            return true;
        try {
            return dataVersion != currentDataVersion();
        } catch (const Exception&) {
            return false; // the file cannot be reached: reading the rows will say so
        }
    }

    void markSynced() {
        syncGeneration = Database::writeGeneration(alias, followed);
        dataVersion = currentDataVersion();
    }

    void recount() {
        count = countWhere();
        window.clear();
        windowStart = 0;
        markSynced();
    }

    // Makes the row at pos part of the window, reading a page when it is not.
    bool ensure(int pos) {
        if (pos < 0 || pos >= count)
            return false;
        const int end = windowStart + int(window.size());
        if (!window.isEmpty() && pos >= windowStart && pos < end)
            return true;
        if (changedSinceSync()) {
            // Read by position, the page might hold other rows than those counted: the rows are read afresh
            // first, once control is back in the event loop (a view asking shows an empty row until then).
            queueResync();
            return false;
        }
        if (!window.isEmpty() && pos == end) {
            const QList<Row> more = fetch(QStringLiteral("rowid > ?"), {window.last().rowid}, false, kPageRows);
            window += more;
            if (window.size() > kWindowRows) {
                const int drop = int(window.size()) - kWindowRows;
                window.remove(0, drop);
                windowStart += drop;
            }
        } else if (!window.isEmpty() && pos == windowStart - 1) {
            const QList<Row> more = fetch(QStringLiteral("rowid < ?"), {window.first().rowid}, true, kPageRows);
            window = more + window;
            windowStart -= int(more.size());
            if (window.size() > kWindowRows)
                window.resize(kWindowRows);
        } else if (pos < count / 2) {
            windowStart = qMax(0, pos - kJumpRows / 2);
            window = fetch(QString(), {}, false, kJumpRows, windowStart);
        } else {
            // Near the end: counted from the end, which the last row and appended rows need.
            const int offset = qMax(0, count - 1 - pos - kJumpRows / 2);
            window = fetch(QString(), {}, true, kJumpRows, offset);
            windowStart = count - offset - int(window.size());
        }
        return pos >= windowStart && pos < windowStart + window.size();
    }

    void queueResync();

    // Drops the row at pos from a paged dataset's rows.
    void forget(int pos) {
        --count;
        if (pos >= windowStart && pos < windowStart + window.size())
            window.removeAt(pos - windowStart);
        else if (pos < windowStart)
            --windowStart;
    }

    // Sums of a paged dataset over its whole table, kept while nothing but its own appends wrote to the table:
    // an append adds its row, so a running total costs the same at any size.
    struct SumCache {
        bool valid = false;
        QList<int> columns;
        QList<qint64> sums;
        quint64 generation = 0;
        qint64 dataVersion = -1;
    } sumCache;

    bool sumCacheCurrent() const {
        return sumCache.valid && sumCache.generation == Database::writeGeneration(alias, sourceName) &&
               sumCache.dataVersion == currentDataVersion();
    }

    static qint64 summand(const QVariant& value) {
        switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? 1 : 0;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            // A whole number reads as itself; no need to go through its text.
            return value.isNull() ? 0 : value.toLongLong();
        default:
            return value.isNull() ? 0 : value.toString().trimmed().toLongLong();
        }
    }

    // Whether a paged dataset's own query selects the row (the filter is checked apart).
    bool selects(qint64 rowid) const {
        if (baseWhere.isEmpty())
            return true;
        bool found = false;
        runKept(QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ? AND (%2)").arg(source, baseWhere),
                QVariantList{rowid} + baseValues, [&](KeptRows& q) { found = q.next(); });
        return found;
    }

    // A row this dataset posted stays among its rows until the next refresh, while it holds what was posted.
    void keep(qint64 rowid) {
        const bool held = kept.contains(rowid);
        if (!held && (paged ? selects(rowid) : !hasRowids))
            return;
        const Row row = readKeptRow(rowid, false);
        if (row.rowid < 0) {
            forgetKept(rowid);
            return;
        }
        if (!held)
            kept.append(rowid);
        keptValues.insert(rowid, row.values);
    }

    void forgetKept(qint64 rowid) {
        kept.removeAll(rowid);
        keptValues.remove(rowid);
    }

    void clearKept() {
        kept.clear();
        keptValues.clear();
    }

    // After someone else wrote: a kept row that was deleted, rolled back or changed is no longer the row this
    // dataset posted (its rowid may even name another row by now), so it is no longer shown unless the query
    // selects it.
    void dropChangedKept() {
        for (const qint64 rowid : QList<qint64>(kept)) {
            const Row row = readKeptRow(rowid, false);
            if (row.rowid < 0 || row.values != keptValues.value(rowid))
                forgetKept(rowid);
        }
    }

    // Remembers where the cursor stands before the first write of this dataset inside a transaction.
    void markBeforeWrite(qint64 rowid, int pos) {
        if (!Transaction::isOpen(alias))
            return;
        const quint64 scope = Transaction::begun(alias);
        if (txMark.set && txMark.scope == scope)
            return;
        txMark.set = true;
        txMark.scope = scope;
        txMark.rowid = rowid;
        txMark.pos = pos;
    }

    // --- reading whole

    // A row by its rowid; a look that only checks a kept row is not counted among the rows read for showing.
    Row readKeptRow(qint64 rowid, bool counted = true) {
        Row row;
        runKept(
            QStringLiteral("SELECT rowid AS __rowid, * FROM %1 WHERE rowid = ?").arg(Database::quoteIdentifier(table)),
            {rowid}, [&](KeptRows& q) {
                if (q.next()) {
                    row = readRow(q);
                    if (!counted)
                        --fetched;
                }
            });
        return row;
    }

    // --- either way

    const Row* rowAt(int pos) {
        if (paged) {
            if (!ensure(pos))
                return nullptr;
            return &window.at(pos - windowStart);
        }
        if (pos < 0 || pos >= visible.size())
            return nullptr;
        return &rows.at(visible.at(pos));
    }

    Row* mutableRowAt(int pos) {
        if (!rowAt(pos))
            return nullptr;
        return paged ? &window[pos - windowStart] : &rows[visible.at(pos)];
    }

    // Takes the cursor's row as it is held now.
    void settle() {
        const Row* row = cur >= 0 ? rowAt(cur) : nullptr;
        if (!row && cur >= 0 && paged && !settling) {
            // Another program wrote between the check and the read of the page: the rows are read afresh, and
            // the cursor stays on its row, rather than standing on no row.
            settling = true;
            try {
                sync(true);
            } catch (...) {
                settling = false;
                throw;
            }
            settling = false;
            emit q->dataReset();
            return;
        }
        current = row ? *row : Row();
    }
    bool settling = false;

    // The cursor on the first row held (on none when there is none), at the start of the rows.
    void toFirstRow() {
        cur = size() == 0 ? -1 : 0;
        settle();
        bof = true;
        eof = size() == 0;
    }

    // A refresh asked for while nothing showed or followed the rows: made when the dataset is next used, without a
    // word to anyone, since whoever uses it reads the rows as they are now (a view bound meanwhile, while it takes
    // its first count).
    bool refreshDue = false;
    void refreshIfDue() {
        if (!refreshDue)
            return;
        refreshDue = false;
        if (!active || state != DataSetState::Browse)
            return;
        const bool wasBlocked = q->blockSignals(true);
        try {
            q->refresh();
        } catch (...) {
            q->blockSignals(wasBlocked);
            throw;
        }
        q->blockSignals(wasBlocked);
    }

    QVariant currentValue(int column) const {
        if (state == DataSetState::Edit || state == DataSetState::Insert)
            return buffer.value(column);
        return current.values.value(column);
    }

    // True when the dataset's query still reads the table, condition and values it was opened with, and the
    // table still has the columns read then.
    bool sameSource() const {
        QString src, condition;
        QVariantList values;
        if (!q->rowidSource(&src, &condition, &values) || src != sourceName || condition != baseWhere ||
            values != baseValues)
            return false;
        const auto columns = Database::tableColumns(alias, src);
        if (columns.size() != names.size())
            return false;
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).first.compare(names.at(i), Qt::CaseInsensitive) != 0)
                return false;
            const ColumnType declared = typeFromDeclared(columns.at(i).second);
            if (declared != ColumnType::Unknown && declared != types.at(i))
                return false;
        }
        return true;
    }

    void readAll(DataSet* ds);
    SyncResult sync(bool force = false, bool reopen = false, qint64 target = -1);
    SyncResult catchUp();
};

// ---------------------------------------------------------------------------------------------------------------
// Field

Field::Field(DataSet* dataSet, int index) : m_dataSet(dataSet), m_index(index) {}

QString Field::fieldName() const {
    return m_dataSet->d->names.value(m_index);
}

bool Field::isNull() const {
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

QVariant Field::value() const {
    m_dataSet->d->refreshIfDue();
    return m_dataSet->d->currentValue(m_index);
}

QString Field::asString() const {
    return textOf(value());
}

int Field::asInteger() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        throw EConvertError(invalidIntegerMessage(QString()));
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isNumber(v)) {
        if (!fitsInteger(v.toLongLong()))
            throw EConvertError(invalidIntegerMessage(v.toString()));
        return int(v.toLongLong());
    }
    return StrToInt(v.toString());
}

bool Field::asBoolean() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toLongLong() != 0;
    if (v.toString().isEmpty())
        return false;
    return boolFromText(v.toString());
}

void Field::setValue(const QVariant& v) {
    DataSet::Private* d = m_dataSet->d;
    if (d->state != DataSetState::Edit && d->state != DataSetState::Insert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (d->types.at(m_index) == ColumnType::Integer && isNumber(v) && !numberFitsInteger(v)) {
        // Stored cut to 32 bits it would be another number.
        throw EConvertError(
            QStringLiteral("ค่า %1 เกินขอบเขตของช่อง %2 (%3 ถึง %4)\r\nThe value %1 does not fit the field %2 (%3 to %4)")
                .arg(v.toString(), d->names.at(m_index), QString::number(std::numeric_limits<int>::min()),
                     QString::number(std::numeric_limits<int>::max())));
    }
    const QVariant stored = normalizeWrite(v, d->types.at(m_index));
    d->buffer[m_index] = stored;
    d->changed[m_index] = true;
    d->modified = true;
    emit m_dataSet->rowChanged(m_dataSet->currentRow());
}

void Field::setAsString(const QString& v) {
    setValue(v);
}

void Field::setAsInteger(int v) {
    setValue(v);
}

void Field::setAsBoolean(bool v) {
    setValue(v);
}

void Field::clear() {
    setValue(QVariant());
}

// ---------------------------------------------------------------------------------------------------------------
// DataSet

DataSet::DataSet(QObject* parent) : QObject(parent), d(new Private) {
    d->q = this;
}

DataSet::~DataSet() {
    delete d;
}

void DataSet::setAlias(const QString& alias) {
    d->alias = alias;
}

QString DataSet::alias() const {
    return d->alias;
}

bool DataSet::rowidSource(QString*, QString*, QVariantList*) const {
    return false;
}

qint64 DataSet::rowsFetched() const {
    return d->fetched;
}

namespace {
// Names and types of a query's columns (a leading "__rowid" left out); the declared types of the table the
// rows come from take precedence (logical fields among them).
void readColumns(const QSqlQuery& q, const QString& alias, const QString& fromTable, QStringList* names,
                 QList<ColumnType>* types, bool* hasRowid) {
    const QSqlRecord rec = q.record();
    const int first = rec.count() > 0 && rec.fieldName(0) == QLatin1String("__rowid") ? 1 : 0;
    *hasRowid = first == 1;
    for (int i = first; i < rec.count(); ++i) {
        names->append(rec.fieldName(i));
        types->append(typeFromMeta(rec.field(i).metaType()));
    }
    if (fromTable.isEmpty() || !Database::tableExists(alias, fromTable))
        return;
    const auto columns = Database::tableColumns(alias, fromTable);
    for (int i = 0; i < names->size(); ++i) {
        for (const auto& c : columns) {
            if (c.first.compare(names->at(i), Qt::CaseInsensitive) == 0) {
                const ColumnType t = typeFromDeclared(c.second);
                if (t != ColumnType::Unknown)
                    (*types)[i] = t;
                break;
            }
        }
    }
}
} // namespace

void DataSet::open() {
    if (d->active)
        return;
    QString source, baseWhere;
    QVariantList baseValues;
    const bool paged = rowidSource(&source, &baseWhere, &baseValues);
    const QString table = writableTable();

    d->refreshDue = false;
    d->paged = paged;
    d->table = table;
    d->clearKept();
    d->txMark = Private::TxMark();
    d->rows.clear();
    d->visible.clear();
    d->window.clear();
    d->windowStart = 0;
    d->count = 0;
    if (paged) {
        d->source = Database::quoteIdentifier(source);
        d->sourceName = source;
        d->followed = source;
        d->baseWhere = baseWhere;
        d->baseValues = baseValues;
        QStringList names;
        QList<ColumnType> types;
        bool hasRowid = false;
        Database::runKept(
            d->alias,
            QStringLiteral("SELECT rowid AS __rowid, * FROM %1%2 LIMIT 0")
                .arg(d->source, baseWhere.isEmpty() ? QString() : QStringLiteral(" WHERE (%1)").arg(baseWhere)),
            baseValues, [&](QSqlQuery& q) { readColumns(q, d->alias, source, &names, &types, &hasRowid); });
        d->names = names;
        d->types = types;
        d->hasRowids = true;
    } else {
        d->names.clear();
        d->types.clear();
        d->readAll(this);
    }
    if (d->filtered)
        d->resolveConditions();
    if (paged) {
        d->recount();
        // The first page now: the rows a cursor opened here stands on are those of this moment.
        d->ensure(0);
    } else {
        d->rebuildVisible();
    }
    d->active = true;
    d->state = DataSetState::Browse;
    d->toFirstRow();
    emit stateChanged();
    emit dataReset();
    emit afterOpen();
    emit afterScroll();
}

// Reads the rows of a dataset that is read whole (its columns too when it has none yet), then the rows it
// posted that its query does not give, after them.
void DataSet::Private::readAll(DataSet* ds) {
    const QString sql = ds->selectSql();
    // The writes seen are taken before the rows are read: a write in between is seen on the next move.
    syncGeneration = Database::writeGeneration(alias, followed);
    dataVersion = currentDataVersion();
    QSqlQuery q = run(sql, ds->selectValues());
    bool hasRowid = false;
    if (names.isEmpty()) {
        // The table named after "from", for the declared types.
        static const QRegularExpression fromRe(QStringLiteral("\\bfrom\\s+(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_]*)"),
                                               QRegularExpression::CaseInsensitiveOption);
        const auto m = fromRe.match(sql);
        QString from;
        if (m.hasMatch()) {
            from = m.captured(1);
            if (from.startsWith(QLatin1Char('"')))
                from = from.mid(1, from.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        }
        readColumns(q, alias, from, &names, &types, &hasRowid);
        hasRowids = hasRowid;
        followed = from.isEmpty() ? QString() : Database::resolveTable(alias, from);
        syncGeneration = Database::writeGeneration(alias, followed);
    }
    QList<Row> read;
    QSet<qint64> ids;
    while (q.next()) {
        Row row;
        if (hasRowids)
            row.rowid = q.value(0).toLongLong();
        for (int i = 0; i < names.size(); ++i)
            row.values.append(normalizeRead(q.value(i + (hasRowids ? 1 : 0)), types.at(i)));
        ids.insert(row.rowid);
        read.append(row);
        ++fetched;
    }
    if (q.lastError().isValid())
        throw EDatabaseError(q.lastError().text());
    q.finish();
    for (qint64 rowid : std::as_const(kept)) {
        if (ids.contains(rowid))
            continue;
        const Row row = readKeptRow(rowid);
        if (row.rowid >= 0)
            read.append(row);
    }
    rows = read;
}

// Reads the rows afresh when someone else wrote since they were read (always when forced; reopened from the
// dataset's own query when asked), and puts the cursor back on its row: the one given, else the row the cursor
// is on, or, after a rollback of writes this dataset made, the row it stood on before them. A row that is gone
// leaves the cursor on the row that followed it, or the last row when none did.
SyncResult DataSet::Private::sync(bool force, bool reopen, qint64 target) {
    SyncResult result;
    if (!active)
        return result;
    const bool rolledBackSince = rolledBackSinceMark();
    if (!force && !reopen && !rolledBackSince && !changedSinceSync())
        return result;
    result.changed = true;
    if (!kept.isEmpty())
        dropChangedKept();
    qint64 rowid = cur >= 0 ? current.rowid : -1;
    int oldCur = cur;
    if (txMark.set) {
        if (rolledBackSince) {
            rowid = txMark.rowid;
            oldCur = txMark.pos;
            txMark.set = false;
        } else if (!Transaction::isOpen(alias) || Transaction::begun(alias) != txMark.scope) {
            txMark.set = false;
        }
    }
    if (target >= 0)
        rowid = target;
    const bool wasEmpty = size() == 0;
    QList<qint64> oldOrder;
    if (!paged) {
        for (int v : std::as_const(visible))
            oldOrder.append(rows.at(v).rowid);
    }
    if (reopen) {
        // Read again from the query as it stands now (its parameters may have changed).
        const TxMark mark = txMark;
        const QList<qint64> keptRows = kept;
        const QHash<qint64, QVariantList> keptRowValues = keptValues;
        const bool wasBlocked = q->blockSignals(true);
        active = false;
        try {
            q->open();
        } catch (...) {
            active = true;
            q->blockSignals(wasBlocked);
            throw;
        }
        q->blockSignals(wasBlocked);
        txMark = mark;
        kept = keptRows;
        keptValues = keptRowValues;
    } else if (paged) {
        recount();
    } else {
        readAll(q);
        rebuildVisible();
    }
    const int n = size();
    if (n == 0) {
        cur = -1;
        current = Row();
        eof = bof = true;
        return result;
    }
    int pos = -1;
    if (rowid < 0) {
        pos = oldCur < 0 ? 0 : qMin(oldCur, n - 1);
    } else if (paged) {
        const int before = countWhere(QStringLiteral("rowid < ?"), {rowid});
        if (before < n && ensure(before) && window.at(before - windowStart).rowid == rowid) {
            pos = before;
        } else if (before < n) {
            pos = before;
            result.lost = Lost::After;
        } else {
            pos = n - 1;
            result.lost = Lost::Before;
        }
    } else {
        QHash<qint64, int> at;
        for (int i = 0; i < n; ++i)
            at.insert(rows.at(visible.at(i)).rowid, i);
        pos = at.value(rowid, -1);
        if (pos < 0) {
            const int was = int(oldOrder.indexOf(rowid));
            for (int i = was + 1; was >= 0 && i < oldOrder.size() && pos < 0; ++i) {
                pos = at.value(oldOrder.at(i), -1);
                result.lost = Lost::After;
            }
            for (int i = was - 1; was >= 0 && i >= 0 && pos < 0; --i) {
                pos = at.value(oldOrder.at(i), -1);
                result.lost = Lost::Before;
            }
            if (pos < 0) {
                pos = n - 1;
                result.lost = Lost::Before;
            }
        }
    }
    cur = pos;
    if (wasEmpty)
        eof = bof = false;
    settle();
    return result;
}

SyncResult DataSet::Private::catchUp() {
    refreshIfDue();
    const SyncResult result = sync();
    if (result.changed)
        emit q->dataReset();
    return result;
}

void DataSet::Private::queueResync() {
    if (resyncQueued)
        return;
    resyncQueued = true;
    QMetaObject::invokeMethod(
        q,
        [this] {
            resyncQueued = false;
            if (!active || state != DataSetState::Browse)
                return;
            try {
                if (sync().changed) {
                    emit q->dataReset();
                    emit q->afterScroll();
                }
            } catch (const Exception&) {
                // The next move reads the rows and says what is wrong.
            }
        },
        Qt::QueuedConnection);
}

void DataSet::close() {
    if (!d->active)
        return;
    d->active = false;
    d->state = DataSetState::Inactive;
    d->refreshDue = false;
    d->sumCache.valid = false;
    d->rows.clear();
    d->visible.clear();
    d->window.clear();
    d->windowStart = 0;
    d->count = 0;
    d->clearKept();
    d->txMark = Private::TxMark();
    d->names.clear();
    d->types.clear();
    d->buffer.clear();
    d->changed.clear();
    d->modified = false;
    d->cur = -1;
    d->current = Row();
    d->eof = d->bof = true;
    emit stateChanged();
    emit dataReset();
    emit afterClose();
}

bool DataSet::active() const {
    return d->active;
}

void DataSet::setActive(bool on) {
    if (on)
        open();
    else
        close();
}

DataSetState DataSet::state() const {
    return d->state;
}

namespace {
// Leaves edit or insert state before the cursor moves: the row is posted when a field was set.
void checkBrowseMode(DataSet* ds) {
    if (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert) {
        if (ds->modified())
            ds->post();
        else
            ds->cancel();
    }
}

void checkActive(const DataSet* ds) {
    if (!ds->active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}
} // namespace

void DataSet::first() {
    checkActive(this);
    checkBrowseMode(this);
    d->catchUp();
    d->toFirstRow();
    emit afterScroll();
}

void DataSet::last() {
    checkActive(this);
    checkBrowseMode(this);
    d->catchUp();
    d->cur = d->size() - 1;
    d->settle();
    d->eof = true;
    d->bof = d->size() == 0;
    emit afterScroll();
}

void DataSet::next() {
    moveBy(1);
}

void DataSet::prior() {
    moveBy(-1);
}

int DataSet::moveBy(int distance) {
    checkActive(this);
    checkBrowseMode(this);
    const SyncResult synced = d->catchUp();
    const int n = d->size();
    if (n == 0) {
        d->eof = d->bof = true;
        if (synced.changed)
            emit afterScroll();
        return 0;
    }
    // The cursor's row went while it stood there: it now stands on the row after (or before) it, which counts as
    // the first step that way.
    int steps = distance;
    if (synced.lost == Lost::After && steps > 0)
        --steps;
    else if (synced.lost == Lost::Before && steps < 0)
        ++steps;
    if (distance == 0) {
        if (synced.changed)
            emit afterScroll();
        return 0;
    }
    const int from = d->cur;
    long target = long(from) + steps;
    d->eof = false;
    d->bof = false;
    if (target >= n) {
        target = n - 1;
        d->eof = true;
    } else if (target < 0) {
        target = 0;
        d->bof = true;
    }
    d->cur = int(target);
    d->settle();
    if (d->cur != from || synced.changed)
        emit afterScroll();
    return d->cur - from;
}

bool DataSet::eof() const {
    d->refreshIfDue();
    return d->eof;
}

bool DataSet::bof() const {
    d->refreshIfDue();
    return d->bof;
}

bool DataSet::isEmpty() const {
    d->refreshIfDue();
    return d->size() == 0 && d->state != DataSetState::Insert;
}

int DataSet::recordCount() const {
    d->refreshIfDue();
    return d->size();
}

int DataSet::recNo() const {
    d->refreshIfDue();
    return d->cur < 0 ? 0 : d->cur + 1;
}

void DataSet::setRecNo(int recNo) {
    checkActive(this);
    checkBrowseMode(this);
    const bool synced = d->catchUp().changed;
    if (d->size() == 0)
        return;
    const int target = qBound(0, recNo - 1, d->size() - 1);
    const bool moved = target != d->cur;
    d->cur = target;
    d->settle();
    d->eof = d->bof = false;
    if (moved || synced)
        emit afterScroll();
}

int DataSet::fieldCount() const {
    d->refreshIfDue();
    return d->names.size();
}

QStringList DataSet::fieldNames() const {
    d->refreshIfDue();
    return d->names;
}

int DataSet::fieldIndex(const QString& name) const {
    d->refreshIfDue();
    return d->columnOf(name);
}

Field DataSet::fieldByName(const QString& name) {
    d->refreshIfDue();
    const int i = d->columnOf(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return Field(this, i);
}

Field DataSet::field(int index) {
    d->refreshIfDue();
    if (index < 0 || index >= d->names.size())
        throw EDatabaseError(QStringLiteral("Field index out of range: %1").arg(index));
    return Field(this, index);
}

QVariant DataSet::value(int row, int column) const {
    try {
        d->refreshIfDue();
    } catch (const Exception&) {
        return QVariant(); // as a row that cannot be read
    }
    if (column < 0 || column >= d->names.size())
        return QVariant();
    if (d->state == DataSetState::Edit && row == d->cur)
        return d->buffer.value(column);
    if (d->state == DataSetState::Insert && row == d->size())
        return d->buffer.value(column);
    if (row == d->cur && d->state == DataSetState::Browse)
        return d->current.values.value(column);
    try {
        const Row* r = d->rowAt(row);
        return r ? r->values.value(column) : QVariant();
    } catch (const Exception&) {
        return QVariant(); // a view asking while the database is gone: an empty cell
    }
}

int DataSet::visibleRowCount() const {
    d->refreshIfDue();
    return d->size() + (d->state == DataSetState::Insert ? 1 : 0);
}

int DataSet::currentRow() const {
    d->refreshIfDue();
    if (d->state == DataSetState::Insert)
        return d->size();
    return d->cur;
}

bool DataSet::modified() const {
    return d->modified;
}

QString DataSet::writtenTable() const {
    return d->table;
}

qint64 DataSet::currentRowid() const {
    d->refreshIfDue();
    if (d->state == DataSetState::Insert || d->cur < 0)
        return -1;
    return d->current.rowid;
}

void DataSet::edit() {
    checkActive(this);
    if (d->state == DataSetState::Edit || d->state == DataSetState::Insert)
        return;
    if (d->table.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (d->catchUp().lost != Lost::No) {
        // Not another row in its place: the user sees where the cursor went and tries again.
        emit afterScroll();
        throw EDatabaseError(kRowGone);
    }
    if (d->size() == 0) {
        append();
        return;
    }
    if (d->current.values.isEmpty())
        throw EDatabaseError(QStringLiteral("Record not found"));
    d->buffer = d->current.values;
    d->changed = QList<bool>(d->names.size(), false);
    d->modified = false;
    d->state = DataSetState::Edit;
    emit stateChanged();
}

void DataSet::append() {
    checkActive(this);
    checkBrowseMode(this);
    if (d->table.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    d->catchUp();
    d->insertReturn = d->cur;
    d->buffer = QVariantList();
    for (int i = 0; i < d->names.size(); ++i)
        d->buffer.append(QVariant());
    d->changed = QList<bool>(d->names.size(), false);
    d->modified = false;
    d->state = DataSetState::Insert;
    d->eof = d->bof = false;
    emit stateChanged();
    emit afterScroll();
}

void DataSet::post() {
    if (d->state != DataSetState::Edit && d->state != DataSetState::Insert)
        return;
    if (m_beforePost)
        m_beforePost();
    const bool inserting = d->state == DataSetState::Insert;
    QStringList assignments;
    QVariantList values;
    QString sql;
    const QString table = Database::quoteIdentifier(d->table);
    qint64 editedRowid = -1;
    if (inserting) {
        QStringList names, marks;
        for (int i = 0; i < d->names.size(); ++i) {
            if (!d->changed.at(i))
                continue; // left to the column's default
            names.append(d->quotedName(i));
            marks.append(QStringLiteral("?"));
            values.append(storageValue(d->buffer.at(i)));
        }
        sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    } else {
        if (d->current.values.isEmpty())
            throw EDatabaseError(QStringLiteral("Record not found"));
        editedRowid = d->current.rowid;
        for (int i = 0; i < d->names.size(); ++i) {
            if (!d->changed.at(i))
                continue;
            assignments.append(d->quotedName(i) + QStringLiteral(" = ?"));
            values.append(storageValue(d->buffer.at(i)));
        }
        if (!assignments.isEmpty()) {
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(table, assignments.join(QStringLiteral(", ")));
            values.append(editedRowid);
        }
    }

    // Whether the rows held are still those on disk: then the dataset keeps them in step with its own write.
    const bool inSync = !d->changedSinceSync() && !d->rolledBackSinceMark();
    const bool sumsCurrent = d->paged && inSync && d->sumCacheCurrent();
    qint64 newRowid = -1;
    if (!sql.isEmpty()) {
        // A post outside any action's transaction is one of its own: it too commits through the checked path.
        std::optional<Transaction> own;
        if (!Transaction::isOpen(d->alias))
            own.emplace(d->alias);
        d->markBeforeWrite(d->current.rowid, d->cur);
        int affected = 0;
        d->runKept(sql, values, [&](KeptRows& q) {
            affected = q.numRowsAffected();
            newRowid = q.lastInsertId();
        });
        if (!inserting && affected == 0)
            throw EDatabaseError(kRowGone);
        Database::noteWrite(d->alias, d->table);
        if (own)
            own->commit();
        if (inSync)
            d->syncGeneration = Database::writeGeneration(d->alias, d->followed);
    }

    d->state = DataSetState::Browse;
    d->modified = false;
    if (inserting) {
        // Columns left to their defaults are read back so the row in memory matches the one on disk.
        Row row;
        row.rowid = newRowid;
        row.values = d->buffer;
        if (d->changed.contains(false)) {
            d->runKept(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(table), {newRowid}, [&](KeptRows& q) {
                if (!q.next())
                    return;
                for (int i = 0; i < d->names.size(); ++i) {
                    const int c = q.indexOf(d->names.at(i));
                    if (!d->changed.at(i) && c >= 0)
                        row.values[i] = normalizeRead(q.value(c), d->types.at(i));
                }
            });
        }
        d->buffer.clear();
        d->keep(newRowid);
        // Whether the rows shown are those before plus this one at the end, where it was being appended: views
        // then only show its stored values instead of taking every row afresh.
        bool appendedLast = false;
        if (!inSync) {
            d->sync(true, false, newRowid);
        } else if (d->paged) {
            if (sumsCurrent) {
                // The own append is the only change since the sums were taken: add its row.
                for (int i = 0; i < d->sumCache.columns.size(); ++i)
                    d->sumCache.sums[i] += Private::summand(row.values.value(d->sumCache.columns.at(i)));
                d->sumCache.generation = Database::writeGeneration(d->alias, d->sourceName);
            }
            // A new row has the highest rowid: it goes last.
            if (d->passes(row)) {
                const bool windowAtEnd = d->window.isEmpty() || d->windowStart + d->window.size() == d->count;
                ++d->count;
                if (d->window.isEmpty())
                    d->windowStart = d->count - 1;
                if (windowAtEnd)
                    d->window.append(row);
                appendedLast = true;
            }
            d->cur = d->count - 1;
        } else {
            d->rows.append(row);
            d->rebuildVisible();
            const int at = d->visible.indexOf(d->rows.size() - 1);
            d->cur = at >= 0 ? at : d->visible.size() - 1;
            appendedLast = at >= 0;
        }
        // A row the filter does not let through leaves the cursor on the last row.
        d->eof = d->bof = d->size() == 0;
        d->settle();
        emit stateChanged();
        if (appendedLast)
            emit rowChanged(d->cur);
        else
            emit dataReset();
        emit afterPost();
        emit afterScroll();
        return;
    }
    const Row edited{editedRowid, d->buffer};
    d->buffer.clear();
    if (!sql.isEmpty())
        d->keep(editedRowid);
    if (!inSync) {
        d->sync(true, false, editedRowid);
        d->eof = d->bof = d->size() == 0;
        emit stateChanged();
        emit dataReset();
        emit afterPost();
        emit afterScroll();
        return;
    }
    if (Row* r = d->mutableRowAt(d->cur))
        r->values = edited.values;
    if (d->passes(edited)) {
        d->current = edited;
        emit stateChanged();
        emit rowChanged(d->cur);
        emit afterPost();
        return;
    }
    // The row left the filter: the cursor goes to the row after it (or the last one).
    if (d->paged)
        d->forget(d->cur);
    else
        d->rebuildVisible();
    if (d->cur >= d->size())
        d->cur = d->size() - 1;
    d->eof = d->size() == 0;
    d->bof = d->size() == 0;
    d->settle();
    emit stateChanged();
    emit dataReset();
    emit afterPost();
    emit afterScroll();
}

void DataSet::cancel() {
    if (d->state != DataSetState::Edit && d->state != DataSetState::Insert)
        return;
    const bool inserting = d->state == DataSetState::Insert;
    d->state = DataSetState::Browse;
    d->buffer.clear();
    d->modified = false;
    const SyncResult synced = d->sync();
    if (inserting || synced.changed) {
        if (inserting && !synced.changed) {
            d->cur = qMin(d->insertReturn, d->size() - 1);
            d->settle();
        }
        if (inserting)
            d->eof = d->bof = d->size() == 0;
        emit stateChanged();
        emit dataReset();
        emit afterScroll();
        return;
    }
    emit stateChanged();
    emit rowChanged(d->cur);
}

void DataSet::deleteRecord() {
    checkActive(this);
    if (d->state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (d->state == DataSetState::Edit)
        cancel();
    if (d->catchUp().lost != Lost::No) {
        emit afterScroll();
        throw EDatabaseError(kRowGone);
    }
    if (d->size() == 0)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (d->table.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (d->current.values.isEmpty())
        throw EDatabaseError(QStringLiteral("Record not found"));
    const qint64 rowid = d->current.rowid;
    bool deleted = false;
    {
        // A delete outside any action's transaction is one of its own, committed through the checked path.
        std::optional<Transaction> own;
        if (!Transaction::isOpen(d->alias))
            own.emplace(d->alias);
        d->markBeforeWrite(rowid, d->cur);
        d->runKept(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Database::quoteIdentifier(d->table)), {rowid},
                   [&](KeptRows& q) { deleted = q.numRowsAffected() > 0; });
        Database::noteWrite(d->alias, d->table);
        if (own && deleted)
            own->commit();
    }
    if (!deleted) {
        d->sync(true);
        emit dataReset();
        emit afterScroll();
        throw EDatabaseError(kRowGone);
    }
    // The write is this dataset's own, and it held the rows on disk: it drops the row itself.
    d->syncGeneration = Database::writeGeneration(d->alias, d->followed);
    d->forgetKept(rowid);
    if (d->paged) {
        d->forget(d->cur);
    } else {
        d->rows.removeAt(d->visible.at(d->cur));
        d->rebuildVisible();
    }
    if (d->cur >= d->size())
        d->cur = d->size() - 1;
    d->eof = d->size() == 0;
    d->bof = d->size() == 0;
    d->settle();
    emit dataReset();
    emit afterDelete();
    emit afterScroll();
}

void DataSet::refresh() {
    checkActive(this);
    checkBrowseMode(this);
    d->refreshDue = false;
    if (d->paged && d->kept.isEmpty() && !d->rolledBackSinceMark() && !d->changedSinceSync()) {
        // Nothing was written since the rows were read but by this dataset, which kept its rows in step.
        // The rows shown are those on disk: views keep them.
        d->cur = d->size() == 0 ? -1 : qBound(0, d->cur, d->size() - 1);
        d->settle();
        d->eof = d->bof = d->size() == 0;
        emit afterScroll();
        return;
    }
    // The rows it posted that its query does not select leave it now.
    d->clearKept();
    // A paged dataset whose query and columns are as they were counts its rows again; any other is opened anew.
    d->sync(true, !d->paged || !d->sameSource());
    d->eof = d->size() == 0;
    d->bof = d->size() == 0;
    emit dataReset();
    emit afterScroll();
}

void DataSet::refreshWhenUsed() {
    checkActive(this);
    checkBrowseMode(this);
    static const QMetaMethod watched[] = {QMetaMethod::fromSignal(&DataSet::dataReset),
                                          QMetaMethod::fromSignal(&DataSet::afterScroll),
                                          QMetaMethod::fromSignal(&DataSet::rowChanged)};
    for (const QMetaMethod& signal : watched) {
        if (isSignalConnected(signal)) {
            // Shown or followed: those looking at the rows see them afresh now.
            refresh();
            return;
        }
    }
    d->refreshDue = true;
}

void DataSet::setBeforePost(const std::function<void()>& check) {
    m_beforePost = check;
}

void DataSet::postAndRefresh() {
    post();
    refresh();
}

namespace {
// Parses "Field='value'and Field='value'" (blanks around "and" and "=" optional, quotes doubled in values).
QList<FilterCondition> parseFilter(const QString& text) {
    QList<FilterCondition> result;
    const int n = text.size();
    int i = 0;
    auto skipBlanks = [&] {
        while (i < n && text.at(i).isSpace())
            ++i;
    };
    auto fail = [&]() -> void { throw EDatabaseError(QStringLiteral("Invalid filter expression: %1").arg(text)); };
    skipBlanks();
    if (i >= n)
        return result;
    for (;;) {
        skipBlanks();
        QString name;
        if (i < n && text.at(i) == QLatin1Char('[')) {
            const int close = text.indexOf(QLatin1Char(']'), i);
            if (close < 0)
                fail();
            name = text.mid(i + 1, close - i - 1);
            i = close + 1;
        } else {
            const int start = i;
            while (i < n && (text.at(i).isLetterOrNumber() || text.at(i) == QLatin1Char('_')))
                ++i;
            name = text.mid(start, i - start);
        }
        if (name.isEmpty())
            fail();
        skipBlanks();
        if (i >= n || text.at(i) != QLatin1Char('='))
            fail();
        ++i;
        skipBlanks();
        if (i >= n || text.at(i) != QLatin1Char('\''))
            fail();
        ++i;
        QString value;
        bool closed = false;
        while (i < n) {
            if (text.at(i) == QLatin1Char('\'')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('\'')) {
                    value += QLatin1Char('\'');
                    i += 2;
                    continue;
                }
                ++i;
                closed = true;
                break;
            }
            value += text.at(i++);
        }
        if (!closed)
            fail();
        result.append({name, value});
        skipBlanks();
        if (i >= n)
            break;
        if (i + 3 > n || text.mid(i, 3).compare(QLatin1String("and"), Qt::CaseInsensitive) != 0)
            fail();
        i += 3;
    }
    return result;
}

QString filterTextOf(const QList<FilterCondition>& conditions) {
    QStringList parts;
    for (const auto& c : conditions) {
        QString v = c.second;
        v.replace(QLatin1Char('\''), QLatin1String("''"));
        parts.append(c.first + QStringLiteral("='") + v + QLatin1Char('\''));
    }
    return parts.join(QStringLiteral("and "));
}
} // namespace

void DataSet::setFilterConditions(const QList<FilterCondition>& conditions) {
    if (d->active) {
        checkBrowseMode(this);
        d->catchUp();
    }
    const QList<FilterCondition> old = d->conditions;
    d->conditions = conditions;
    d->filterText = filterTextOf(conditions);
    if (!d->active || !d->filtered)
        return;
    try {
        d->resolveConditions();
    } catch (...) {
        d->conditions = old;
        d->resolveConditions();
        throw;
    }
    if (d->paged)
        d->recount();
    else
        d->rebuildVisible();
    d->toFirstRow();
    emit dataReset();
    emit afterScroll();
}

QList<FilterCondition> DataSet::filterConditions() const {
    return d->conditions;
}

void DataSet::setFilterText(const QString& text) {
    const QList<FilterCondition> conditions = parseFilter(text);
    setFilterConditions(conditions);
    d->filterText = text;
}

QString DataSet::filterText() const {
    return d->filterText;
}

void DataSet::setFiltered(bool on) {
    if (d->active) {
        checkBrowseMode(this);
        d->catchUp();
        if (on == d->filtered) {
            // Nothing to switch: the rows held are those on disk (just caught up), so only the cursor goes to the
            // first row; views keep what they show instead of taking every row afresh.
            d->toFirstRow();
            emit afterScroll();
            return;
        }
        if (on)
            d->resolveConditions();
    }
    d->filtered = on;
    if (!d->active)
        return;
    if (d->paged)
        d->recount();
    else
        d->rebuildVisible();
    d->toFirstRow();
    emit dataReset();
    emit afterScroll();
}

bool DataSet::filtered() const {
    return d->filtered;
}

bool DataSet::locate(const QString& fields, const QVariantList& values, LocateOptions options) {
    checkActive(this);
    checkBrowseMode(this);
    d->catchUp();
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() != values.size())
        throw EDatabaseError(QStringLiteral("Locate: %1 fields and %2 values").arg(names.size()).arg(values.size()));
    QList<int> columns;
    QStringList wanted;
    for (int i = 0; i < names.size(); ++i) {
        const int c = d->columnOf(names.at(i).trimmed());
        if (c < 0)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(names.at(i).trimmed()));
        columns.append(c);
        wanted.append(textOf(values.at(i)));
    }
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options & loPartialKey;
    auto matches = [&](const Row& row) {
        for (int i = 0; i < columns.size(); ++i) {
            const QString have = textOf(row.values.value(columns.at(i)));
            if (partial ? !have.startsWith(wanted.at(i), cs) : have.compare(wanted.at(i), cs) != 0)
                return false;
        }
        return true;
    };
    auto moveTo = [&](int pos) {
        d->cur = pos;
        d->settle();
        d->eof = d->bof = false;
        emit afterScroll();
    };
    if (!d->paged) {
        for (int v = 0; v < d->visible.size(); ++v) {
            if (matches(d->rows.at(d->visible.at(v)))) {
                moveTo(v);
                return true;
            }
        }
        return false;
    }

    // The database narrows the rows to those that can match (by an index where there is one); each is then
    // compared here by the same rules as a held row.
    QStringList narrow;
    QVariantList binds;
    for (int i = 0; i < columns.size(); ++i) {
        const int col = columns.at(i);
        const QString c = Database::quoteIdentifier(d->names.at(col));
        const ColumnType type = d->types.at(col);
        const QString& w = wanted.at(i);
        const QString text = type == ColumnType::Text ? c : textSql(c, type);
        if (partial && w.isEmpty())
            continue;
        if (!partial && cs == Qt::CaseSensitive) {
            narrow.append(equalsSql(c, type, w, &binds));
        } else if (!partial) {
            if (w.isEmpty()) {
                narrow.append(equalsSql(c, type, w, &binds));
            } else if (isAscii(w)) {
                narrow.append(text + QStringLiteral(" LIKE ? ESCAPE '\\'"));
                binds.append(likePattern(w, false));
            }
        } else if (cs == Qt::CaseSensitive) {
            narrow.append(text + QStringLiteral(" GLOB ?"));
            binds.append(escapeGlob(w) + QLatin1Char('*'));
        } else if (isAscii(w)) {
            narrow.append(text + QStringLiteral(" LIKE ? ESCAPE '\\'"));
            binds.append(likePattern(w, true));
        }
    }
    Row found;
    bool any = false;
    d->runKept(QStringLiteral("SELECT rowid AS __rowid, * FROM %1%2 ORDER BY rowid")
                   .arg(d->source, d->where(narrow.join(QStringLiteral(" AND ")))),
               d->whereValues(binds), [&](KeptRows& q) {
                   while (q.next()) {
                       Row row = d->readRow(q);
                       if (matches(row)) {
                           found = std::move(row);
                           any = true;
                           return;
                       }
                   }
               });
    if (!any)
        return false;
    const int pos = d->countWhere(QStringLiteral("rowid < ?"), {found.rowid});
    d->window = {found};
    d->windowStart = pos;
    moveTo(pos);
    return true;
}

QList<qint64> DataSet::sumOf(const QStringList& fields) {
    checkActive(this);
    if (d->state == DataSetState::Browse)
        d->catchUp();
    QList<int> columns;
    for (const QString& f : fields) {
        const int c = d->columnOf(f);
        if (c < 0)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(f));
        columns.append(c);
    }
    QList<qint64> sums(columns.size(), 0);
    if (columns.isEmpty())
        return sums;
    const bool wholeTable = d->paged && d->baseWhere.isEmpty() && !d->filtered;
    if (wholeTable && d->sumCacheCurrent() && d->sumCache.columns == columns)
        return d->sumCache.sums;
    if (d->paged) {
        QStringList parts;
        for (int c : columns)
            parts.append(QStringLiteral("sum(%1)").arg(Database::quoteIdentifier(d->names.at(c))));
        d->runKept(QStringLiteral("SELECT %1 FROM %2%3").arg(parts.join(QStringLiteral(", ")), d->source, d->where()),
                   d->whereValues(), [&](KeptRows& q) {
                       if (q.next()) {
                           for (int i = 0; i < columns.size(); ++i)
                               sums[i] = q.value(i).toLongLong();
                       }
                   });
        if (wholeTable) {
            d->sumCache.valid = true;
            d->sumCache.columns = columns;
            d->sumCache.sums = sums;
            d->sumCache.generation = Database::writeGeneration(d->alias, d->sourceName);
            d->sumCache.dataVersion = d->currentDataVersion();
        }
        return sums;
    }
    for (int v : std::as_const(d->visible)) {
        const Row& row = d->rows.at(v);
        for (int i = 0; i < columns.size(); ++i) {
            sums[i] += Private::summand(row.values.value(columns.at(i)));
        }
    }
    return sums;
}

void DataSet::flushBuffers() {}

} // namespace plat
