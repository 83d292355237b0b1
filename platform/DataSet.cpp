#include "platform/Database.h"

#include "platform/Errors.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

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

// A value read from the database, in the form of its column's type.
QVariant normalizeRead(const QVariant& v, ColumnType type) {
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (type) {
    case ColumnType::Integer:
        if (isNumber(v))
            return QVariant(int(v.toLongLong()));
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
            return QVariant(int(v.toLongLong()));
        return v;
    }
    return v;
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
        return int(v.toLongLong());
    case ColumnType::Text:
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

} // namespace

struct DataSet::Private {
    QString alias = kMainAlias;
    bool active = false;
    DataSetState state = DataSetState::Inactive;

    QStringList names;
    QList<ColumnType> types;
    QList<Row> rows;
    QList<int> visible; // indexes into rows, in order
    QString table;      // where posts go; empty for a read-only dataset

    int cur = -1; // index into visible
    bool eof = true;
    bool bof = true;

    // The row being edited or appended.
    QVariantList buffer;
    QList<bool> changed;
    bool modified = false;
    int insertReturn = -1; // cursor to go back to when an append is cancelled

    QList<FilterCondition> conditions;
    QList<int> conditionColumns;
    QString filterText;
    bool filtered = false;

    int columnOf(const QString& name) const {
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    int rowIndex() const { return cur >= 0 && cur < visible.size() ? visible.at(cur) : -1; }

    bool passes(const Row& row) const {
        if (!filtered)
            return true;
        for (int i = 0; i < conditions.size(); ++i) {
            if (textOf(row.values.at(conditionColumns.at(i))) != conditions.at(i).second)
                return false;
        }
        return true;
    }

    void resolveConditions() {
        conditionColumns.clear();
        for (const auto& c : conditions) {
            const int col = columnOf(c.first);
            if (col < 0)
                throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(c.first));
            conditionColumns.append(col);
        }
    }

    void rebuildVisible() {
        visible.clear();
        for (int i = 0; i < rows.size(); ++i) {
            if (passes(rows.at(i)))
                visible.append(i);
        }
    }

    QVariant currentValue(int column) const {
        if (state == DataSetState::Edit || state == DataSetState::Insert)
            return buffer.value(column);
        const int r = rowIndex();
        return r < 0 ? QVariant() : rows.at(r).values.value(column);
    }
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
    if (isNumber(v))
        return int(v.toLongLong());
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

DataSet::DataSet(QObject* parent) : QObject(parent), d(new Private) {}

DataSet::~DataSet() {
    delete d;
}

void DataSet::setAlias(const QString& alias) {
    d->alias = alias;
}

QString DataSet::alias() const {
    return d->alias;
}

void DataSet::open() {
    if (d->active)
        return;
    const QString sql = selectSql();
    const QVariantList values = selectValues();
    const QString table = writableTable();

    QStringList names;
    QList<ColumnType> types;
    QList<Row> rows;
    {
        QSqlQuery q(Database::connection(d->alias));
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw EDatabaseError(q.lastError().text());
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            throw EDatabaseError(q.lastError().text());
        const QSqlRecord rec = q.record();
        const int first = rec.count() > 0 && rec.fieldName(0) == QLatin1String("__rowid") ? 1 : 0;
        for (int i = first; i < rec.count(); ++i) {
            names.append(rec.fieldName(i));
            types.append(typeFromMeta(rec.field(i).metaType()));
        }
        // Declared types of the table the rows come from take precedence (logical fields among them).
        static const QRegularExpression fromRe(QStringLiteral("\\bfrom\\s+(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_]*)"),
                                               QRegularExpression::CaseInsensitiveOption);
        const auto m = fromRe.match(sql);
        if (m.hasMatch()) {
            QString from = m.captured(1);
            if (from.startsWith(QLatin1Char('"')))
                from = from.mid(1, from.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
            if (Database::tableExists(d->alias, from)) {
                const auto columns = Database::tableColumns(d->alias, from);
                for (int i = 0; i < names.size(); ++i) {
                    for (const auto& c : columns) {
                        if (c.first.compare(names.at(i), Qt::CaseInsensitive) == 0) {
                            const ColumnType t = typeFromDeclared(c.second);
                            if (t != ColumnType::Unknown)
                                types[i] = t;
                            break;
                        }
                    }
                }
            }
        }
        while (q.next()) {
            Row row;
            if (first)
                row.rowid = q.value(0).toLongLong();
            for (int i = 0; i < names.size(); ++i)
                row.values.append(normalizeRead(q.value(i + first), types.at(i)));
            rows.append(row);
        }
        if (q.lastError().isValid())
            throw EDatabaseError(q.lastError().text());
    }
    d->names = names;
    d->types = types;
    d->rows = rows;
    d->table = table;
    if (d->filtered)
        d->resolveConditions();
    d->rebuildVisible();
    d->active = true;
    d->state = DataSetState::Browse;
    d->cur = d->visible.isEmpty() ? -1 : 0;
    d->bof = true;
    d->eof = d->visible.isEmpty();
    emit stateChanged();
    emit dataReset();
    emit afterOpen();
    emit afterScroll();
}

void DataSet::close() {
    if (!d->active)
        return;
    d->active = false;
    d->state = DataSetState::Inactive;
    d->rows.clear();
    d->visible.clear();
    d->names.clear();
    d->types.clear();
    d->buffer.clear();
    d->changed.clear();
    d->modified = false;
    d->cur = -1;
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
    d->cur = d->visible.isEmpty() ? -1 : 0;
    d->bof = true;
    d->eof = d->visible.isEmpty();
    emit afterScroll();
}

void DataSet::last() {
    checkActive(this);
    checkBrowseMode(this);
    d->cur = d->visible.size() - 1;
    d->eof = true;
    d->bof = d->visible.isEmpty();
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
    const int n = d->visible.size();
    if (n == 0) {
        d->eof = d->bof = true;
        return 0;
    }
    if (distance == 0)
        return 0;
    const int from = d->cur;
    long target = long(from) + distance;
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
    if (d->cur != from)
        emit afterScroll();
    return d->cur - from;
}

bool DataSet::eof() const {
    return d->eof;
}

bool DataSet::bof() const {
    return d->bof;
}

bool DataSet::isEmpty() const {
    return d->visible.isEmpty() && d->state != DataSetState::Insert;
}

int DataSet::recordCount() const {
    return d->visible.size();
}

int DataSet::recNo() const {
    return d->cur < 0 ? 0 : d->cur + 1;
}

void DataSet::setRecNo(int recNo) {
    checkActive(this);
    checkBrowseMode(this);
    if (d->visible.isEmpty())
        return;
    const int target = qBound(0, recNo - 1, int(d->visible.size()) - 1);
    const bool moved = target != d->cur;
    d->cur = target;
    d->eof = d->bof = false;
    if (moved)
        emit afterScroll();
}

int DataSet::fieldCount() const {
    return d->names.size();
}

QStringList DataSet::fieldNames() const {
    return d->names;
}

int DataSet::fieldIndex(const QString& name) const {
    return d->columnOf(name);
}

Field DataSet::fieldByName(const QString& name) {
    const int i = d->columnOf(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return Field(this, i);
}

Field DataSet::field(int index) {
    if (index < 0 || index >= d->names.size())
        throw EDatabaseError(QStringLiteral("Field index out of range: %1").arg(index));
    return Field(this, index);
}

QVariant DataSet::value(int row, int column) const {
    if (column < 0 || column >= d->names.size())
        return QVariant();
    if (d->state == DataSetState::Edit && row == d->cur)
        return d->buffer.value(column);
    if (d->state == DataSetState::Insert && row == d->visible.size())
        return d->buffer.value(column);
    if (row < 0 || row >= d->visible.size())
        return QVariant();
    return d->rows.at(d->visible.at(row)).values.value(column);
}

int DataSet::visibleRowCount() const {
    return d->visible.size() + (d->state == DataSetState::Insert ? 1 : 0);
}

int DataSet::currentRow() const {
    if (d->state == DataSetState::Insert)
        return d->visible.size();
    return d->cur;
}

bool DataSet::modified() const {
    return d->modified;
}

void DataSet::edit() {
    checkActive(this);
    if (d->state == DataSetState::Edit || d->state == DataSetState::Insert)
        return;
    if (d->table.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (d->visible.isEmpty()) {
        append();
        return;
    }
    d->buffer = d->rows.at(d->rowIndex()).values;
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
    QStringList assignments;
    QVariantList values;
    QString sql;
    const QString table = Database::quoteIdentifier(d->table);
    if (d->state == DataSetState::Insert) {
        QStringList names, marks;
        for (int i = 0; i < d->names.size(); ++i) {
            if (!d->changed.at(i))
                continue; // left to the column's default
            names.append(Database::quoteIdentifier(d->names.at(i)));
            marks.append(QStringLiteral("?"));
            values.append(storageValue(d->buffer.at(i)));
        }
        sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    } else {
        for (int i = 0; i < d->names.size(); ++i) {
            if (!d->changed.at(i))
                continue;
            assignments.append(Database::quoteIdentifier(d->names.at(i)) + QStringLiteral(" = ?"));
            values.append(storageValue(d->buffer.at(i)));
        }
        if (!assignments.isEmpty()) {
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(table, assignments.join(QStringLiteral(", ")));
            values.append(d->rows.at(d->rowIndex()).rowid);
        }
    }

    qint64 newRowid = -1;
    if (!sql.isEmpty()) {
        QSqlQuery q(Database::connection(d->alias));
        if (!q.prepare(sql))
            throw EDatabaseError(q.lastError().text());
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            throw EDatabaseError(q.lastError().text());
        newRowid = q.lastInsertId().toLongLong();
    }

    const bool inserting = d->state == DataSetState::Insert;
    d->state = DataSetState::Browse;
    d->modified = false;
    if (inserting) {
        // Columns left to their defaults are read back so the row in memory matches the one on disk.
        Row row;
        row.rowid = newRowid;
        row.values = d->buffer;
        if (d->changed.contains(false)) {
            QSqlQuery q(Database::connection(d->alias));
            q.prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(table));
            q.addBindValue(newRowid);
            if (q.exec() && q.next()) {
                const QSqlRecord rec = q.record();
                for (int i = 0; i < d->names.size(); ++i) {
                    const int c = rec.indexOf(d->names.at(i));
                    if (!d->changed.at(i) && c >= 0)
                        row.values[i] = normalizeRead(q.value(c), d->types.at(i));
                }
            }
        }
        d->rows.append(row);
        d->rebuildVisible();
        const int at = d->visible.indexOf(d->rows.size() - 1);
        d->cur = at >= 0 ? at : d->visible.size() - 1;
        d->eof = d->bof = false;
        d->buffer.clear();
        emit stateChanged();
        emit dataReset();
        emit afterPost();
        emit afterScroll();
        return;
    }
    const int r = d->rowIndex();
    d->rows[r].values = d->buffer;
    d->buffer.clear();
    if (d->passes(d->rows.at(r))) {
        emit stateChanged();
        emit rowChanged(d->cur);
        emit afterPost();
        return;
    }
    // The row left the filter: the cursor goes to the row after it (or the last one).
    d->rebuildVisible();
    if (d->cur >= d->visible.size())
        d->cur = d->visible.size() - 1;
    d->eof = d->visible.isEmpty();
    d->bof = d->visible.isEmpty();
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
    if (inserting) {
        d->cur = qMin(d->insertReturn, int(d->visible.size()) - 1);
        d->eof = d->bof = d->visible.isEmpty();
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
    if (d->visible.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (d->table.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    const int r = d->rowIndex();
    Database::exec(d->alias, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Database::quoteIdentifier(d->table)),
                   {d->rows.at(r).rowid});
    d->rows.removeAt(r);
    d->rebuildVisible();
    if (d->cur >= d->visible.size())
        d->cur = d->visible.size() - 1;
    d->eof = d->visible.isEmpty();
    d->bof = d->visible.isEmpty();
    emit dataReset();
    emit afterDelete();
    emit afterScroll();
}

void DataSet::refresh() {
    checkActive(this);
    checkBrowseMode(this);
    const int r = d->rowIndex();
    const qint64 rowid = r >= 0 ? d->rows.at(r).rowid : -1;
    const int oldCur = d->cur;
    // Re-read without signalling a close: views keep their place.
    const bool wasBlocked = blockSignals(true);
    d->active = false;
    try {
        open();
    } catch (...) {
        d->active = true;
        blockSignals(wasBlocked);
        throw;
    }
    int found = -1;
    if (rowid >= 0) {
        for (int i = 0; i < d->visible.size(); ++i) {
            if (d->rows.at(d->visible.at(i)).rowid == rowid) {
                found = i;
                break;
            }
        }
    }
    if (found < 0)
        found = qMin(oldCur, int(d->visible.size()) - 1);
    d->cur = d->visible.isEmpty() ? -1 : qMax(found, 0);
    d->eof = d->visible.isEmpty();
    d->bof = d->visible.isEmpty();
    blockSignals(wasBlocked);
    emit dataReset();
    emit afterScroll();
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
    if (d->active)
        checkBrowseMode(this);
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
    d->rebuildVisible();
    d->cur = d->visible.isEmpty() ? -1 : 0;
    d->bof = true;
    d->eof = d->visible.isEmpty();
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
        if (on)
            d->resolveConditions();
    }
    d->filtered = on;
    if (!d->active)
        return;
    d->rebuildVisible();
    d->cur = d->visible.isEmpty() ? -1 : 0;
    d->bof = true;
    d->eof = d->visible.isEmpty();
    emit dataReset();
    emit afterScroll();
}

bool DataSet::filtered() const {
    return d->filtered;
}

bool DataSet::locate(const QString& fields, const QVariantList& values, LocateOptions options) {
    checkActive(this);
    checkBrowseMode(this);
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
    for (int v = 0; v < d->visible.size(); ++v) {
        const Row& row = d->rows.at(d->visible.at(v));
        bool match = true;
        for (int i = 0; i < columns.size() && match; ++i) {
            const QString have = textOf(row.values.at(columns.at(i)));
            match = partial ? have.startsWith(wanted.at(i), cs) : have.compare(wanted.at(i), cs) == 0;
        }
        if (match) {
            d->cur = v;
            d->eof = d->bof = false;
            emit afterScroll();
            return true;
        }
    }
    return false;
}

void DataSet::flushBuffers() {}

} // namespace plat
