#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace plat {

// The two aliases of the system.
inline const QString kMainAlias = QStringLiteral("Q740KAVO12");
inline const QString kArchiveAlias = QStringLiteral("OldReport");

// The rows of a statement run by Database::runKeptRows, read one at a time straight from SQLite's statement:
// the hot selects and posts of the datasets and the booth lookup run for every booth, and building Qt's
// result (its record of column names and types, its row buffer) costs more than SQLite's own work. Values come
// typed as Qt's SQLite driver gives them (whole numbers as qlonglong, reals as double, no value as a null text).
class KeptRows {
public:
    // The next row; false after the last. Raises EDatabaseError when the row cannot be read.
    bool next();
    QVariant value(int column) const;
    int columnCount() const;
    // The column of that name (any letter case), -1 when there is none.
    int indexOf(const QString& name) const;
    // Rows the statement changed, and the rowid of the last row inserted on the connection.
    int numRowsAffected() const;
    qint64 lastInsertId() const;

private:
    friend class Database;
    KeptRows(void* statement, void* connection, bool hasRow);
    void* m_stmt;
    void* m_db;
    bool m_pending; // the first row, stepped to when the statement ran, not yet handed out
    bool m_done;
    int m_changes = 0;
};

// Aliases: each names one SQLite database file. Connections are opened on first use with
// synchronous=FULL (and WAL), so every post is on disk when it returns.
class Database {
public:
    static void registerAlias(const QString& alias, const QString& file);
    static QString aliasFile(const QString& alias);
    // The open connection of an alias; raises EDatabaseError when the alias is unknown or cannot be opened.
    static QSqlDatabase connection(const QString& alias);
    // The stored name of a table, found without regard to letter case and with any ".db" ending dropped;
    // empty when there is no such table.
    static QString resolveTable(const QString& alias, const QString& name);
    // resolveTable for a table that must exist: raises EDatabaseError naming it when there is none.
    static QString existingTable(const QString& alias, const QString& name);
    static bool tableExists(const QString& alias, const QString& name);
    // Runs one statement with bound values and gives its result rows; raises EDatabaseError on failure. A write
    // through it is not announced to open datasets: the caller calls noteWrite().
    static QSqlQuery run(const QString& alias, const QString& sql, const QVariantList& values = {},
                         bool forwardOnly = false);
    // Runs one statement with bound values through a prepared form kept for the alias's connection (each text is
    // compiled once per connection) and hands the result to read; the statement is reset when read returns or
    // raises, so read takes what it needs from it. Raises EDatabaseError on failure. A write through it is not
    // announced to open datasets: the caller calls noteWrite().
    static void runKept(const QString& alias, const QString& sql, const QVariantList& values,
                        const std::function<void(QSqlQuery&)>& read);
    // The same on SQLite's own handle of the connection (see KeptRows), for the statements run for every booth.
    static void runKeptRows(const QString& alias, const QString& sql, const QVariantList& values,
                            const std::function<void(KeptRows&)>& read);
    // Runs one statement with bound values; raises EDatabaseError on failure.
    static void exec(const QString& alias, const QString& sql, const QVariantList& values = {});
    // Closes every connection (tests, end of run).
    static void closeAll();
    // Declared column names and types ("INTEGER", "TEXT", "BOOLEAN" ...) of a table, in column order;
    // raises EDatabaseError when the table does not exist.
    static QList<QPair<QString, QString>> tableColumns(const QString& alias, const QString& table);
    // Quotes a name for use as an SQL identifier.
    static QString quoteIdentifier(const QString& name);
    // A number that changes with every write made through this layer to the table under the alias, and with
    // every write of unknown target and every rollback there: a dataset that saw no change of it since it
    // counted its rows needs not read them again.
    static quint64 writeGeneration(const QString& alias, const QString& table);
    // Counts a write to table, or, with no table given, a write that may have changed any table.
    static void noteWrite(const QString& alias, const QString& table = QString());
    // Raises EDatabaseError when the file the alias's open connection writes to is no longer the file at the
    // alias's path (deleted or replaced while the program runs): what is committed there would be lost when the
    // program ends. Nothing is checked while the alias has no open connection.
    static void checkStillAtPath(const QString& alias);
    // Every write through this layer commits through Transaction::commit, which checks the file first (see
    // checkStillAtPath): exec() and the datasets' posts and deletes run in a transaction of their own when none is
    // open, and a write statement that would commit on its own (autocommit) through run(), runKept() or
    // runKeptRows() is refused: it raises EDatabaseError and nothing of it is stored.
    // Copies what the write-ahead logs of the open connections hold into the database files themselves, so that
    // a copy of a file alone holds every action committed so far. Nothing is done while a transaction is open (a
    // count is never held up by it), nor for a file that is no longer at its path; what a reader still holds is
    // copied at the next call. Raises nothing.
    static void checkpoint();
    // The same once control is back in the event loop (calls made before then run once).
    static void checkpointSoon();
    // Tests: a function run just before every commit of a transaction (any alias); an empty function removes it.
    static void setBeforeCommit(const std::function<void(const QString& alias)>& hook);
    // The file's data version as seen by the alias's connection: it changes when another connection commits a
    // change. Cheap enough to ask before every move of a dataset.
    static qint64 dataVersion(const QString& alias);

private:
    static void runKeptStatement(const QString& alias, const QString& sql, const QVariantList& values,
                                 const std::function<void(QSqlQuery&)>& read);
    static void runKeptRowsStatement(const QString& alias, const QString& sql, const QVariantList& values,
                                     const std::function<void(KeptRows&)>& read);
};

// Groups the posts of one user action: a crash leaves all of them or none. Nested scopes join the outer one;
// an inner scope left without commit() makes the outer commit() roll back and raise EDatabaseError.
// Rolled back when destroyed without commit(). Open datasets read their rows afresh on their next move or
// refresh; one that wrote inside the rolled-back scope then stands on the row it stood on before its first write.
class Transaction {
public:
    explicit Transaction(const QString& alias = kMainAlias);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    // True while a scope of the alias is open: what may only follow a commit waits for the outermost one.
    static bool isOpen(const QString& alias = kMainAlias);
    // The number of the alias's latest outermost scope (numbered from 1 in this run), and whether the scope of a
    // number was rolled back: a dataset that wrote inside a scope that was rolled back takes its cursor back to
    // where it stood before.
    static quint64 begun(const QString& alias = kMainAlias);
    static bool rolledBack(const QString& alias, quint64 scope);

private:
    QString m_alias;
    bool m_done = false;
    bool m_outer = false;
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum LocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using LocateOptions = int;

// One equality condition of a filter: field = value, compared as text, case-sensitive.
using FilterCondition = QPair<QString, QString>;

class DataSet;

// A field of the current record, addressed by name (without regard to letter case).
class Field {
public:
    Field(DataSet* dataSet, int index);
    QString fieldName() const;
    int index() const { return m_index; }
    bool isNull() const;
    QVariant value() const;
    // No value reads as the empty text.
    QString asString() const;
    // No value or a text that is no whole number raises EConvertError.
    int asInteger() const;
    bool asBoolean() const;
    void setValue(const QVariant& v);
    void setAsString(const QString& v);
    void setAsInteger(int v);
    void setAsBoolean(bool v);
    void clear();

private:
    DataSet* m_dataSet;
    int m_index;
};

// Table and query datasets: a cursor over rows, written through to the database on post. A table, and a query
// over one table in table order, read their rows a page at a time as the cursor and views reach them, count
// them and run filters and locate in SQL; any other query is read whole when opened.
// What anyone else wrote since (another program, another dataset, a statement, a rollback) is read on the
// dataset's next move or action, the cursor staying on its row; when that row is gone it goes to the row that
// followed it, and the next move forward counts that as its first step.
class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    void setAlias(const QString& alias);
    QString alias() const;

    void open();
    void close();
    bool active() const;
    void setActive(bool on);
    DataSetState state() const;

    // Cursor over the rows the filter lets through. Moving it (and filtering, locating, refreshing) while a
    // row is being edited posts the row when a field was set, else cancels the edit.
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    int recordCount() const;
    // 1-based number of the current row among those the filter lets through; 0 when empty.
    int recNo() const;
    void setRecNo(int recNo);

    // Fields of the current row.
    int fieldCount() const;
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const; // -1 when absent
    Field fieldByName(const QString& name);    // raises EDatabaseError when absent
    Field field(int index);
    QVariant value(int row, int column) const; // row among visible rows, for item models

    // For item models: rows to show (the visible rows, plus the new row while appending) and the 0-based
    // row of the cursor among them (-1 when there is none).
    int visibleRowCount() const;
    int currentRow() const;
    // True when a field was set since edit() or append().
    bool modified() const;
    // The table posts go to (its stored name; empty for a read-only dataset) and the rowid of the current row
    // there (-1 when there is none): for a write that addresses the row by another road.
    QString writtenTable() const;
    qint64 currentRowid() const;

    // Editing. Editing an empty dataset appends its first row. Setting a field outside edit or insert state
    // raises EDatabaseError. post() returns when the row is on disk (or, inside a Transaction, when the
    // statement is done); a failed write raises EDatabaseError and leaves the row being edited. An appended
    // row goes to the end and becomes current; a row that no longer passes the filter after post() leaves the
    // visible rows and the cursor goes to the next one (the last one after an append). A posted row that a
    // query's own condition does not select stays where it is until refresh() or open(). Editing or deleting a
    // row that is no longer in the table raises EDatabaseError and writes nothing. Fields of integer type hold
    // 32 bits: a wider number raises EConvertError when set.
    void edit();
    void append();
    void post();
    void cancel();
    void deleteRecord();
    void refresh();
    // refresh() for rows nobody looks at now: a dataset that no view shows and no handler follows reads its rows
    // afresh when it is next used (a move, a field, a count), not now; any other is refreshed at once.
    void refreshWhenUsed();
    // Post, then refresh: the write-through convention.
    void postAndRefresh();
    // A check that post() runs before it writes a row being edited or appended: raising from it stops the post
    // and leaves the row being edited. An empty function removes it.
    void setBeforePost(const std::function<void()>& check);

    // Filters: conditions joined by "and"; switching the filter on or off moves to the first row let through.
    void setFilterConditions(const QList<FilterCondition>& conditions);
    QList<FilterCondition> filterConditions() const;
    // Parses "Field='value'and Field='value'" (quotes doubled inside values) into conditions.
    void setFilterText(const QString& text);
    QString filterText() const;
    void setFiltered(bool on);
    bool filtered() const;

    // Locate by one or two fields ("A" or "A;B"), within the current filter, in table order.
    bool locate(const QString& fields, const QVariantList& values, LocateOptions options = 0);

    // Sums of number fields over the rows the filter lets through, in 64 bits, as stored (a row being edited
    // counts as it is on disk); a field with no value adds nothing. Raises EDatabaseError for an unknown field.
    QList<qint64> sumOf(const QStringList& fields);

    // Writes are durable on post; kept for the callers that flush after a post.
    void flushBuffers();

    // Rows read from the database by this dataset since it was made (a measure of the work done).
    qint64 rowsFetched() const;

signals:
    void afterOpen();
    void afterClose();
    void afterScroll();
    void afterPost();
    void afterDelete();
    void stateChanged();
    // Rows were added, removed or re-read (item models reset on it).
    void dataReset();
    // One visible row's values changed.
    void rowChanged(int row);

protected:
    // Subclasses say what to read: the SQL and its bound values, and the table to write to (empty: read-only).
    virtual QString selectSql() const = 0;
    virtual QVariantList selectValues() const = 0;
    virtual QString writableTable() const = 0;
    // When the rows are those of one table in rowid order, optionally narrowed by a condition: the table's
    // stored name, the condition (SQL with "?" marks, empty for all rows) and its values.
    virtual bool rowidSource(QString* table, QString* where, QVariantList* values) const;

private:
    friend class Field;
    struct Private;
    Private* d;
    std::function<void()> m_beforePost;
};

class Table : public DataSet {
    Q_OBJECT
public:
    explicit Table(QObject* parent = nullptr);
    explicit Table(const QString& alias, const QString& tableName, QObject* parent = nullptr);
    void setTableName(const QString& name);
    QString tableName() const;
    // Deletes every row.
    void emptyTable();
    // True when the table exists under the alias.
    bool exists() const;

protected:
    QString selectSql() const override;
    QVariantList selectValues() const override;
    QString writableTable() const override;
    bool rowidSource(QString* table, QString* where, QVariantList* values) const override;

private:
    QString m_tableName;
};

// A query with named parameters (":name"); values are always bound, never spliced into the text.
// A live query ("select * from T ..." over one table) is editable.
class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(QObject* parent = nullptr);
    explicit Query(const QString& alias, const QString& sql, QObject* parent = nullptr);
    void setSql(const QString& sql);
    QString sql() const;
    void setRequestLive(bool live);
    bool requestLive() const;
    void setParam(const QString& name, const QVariant& value);
    void clearParams();
    void prepare();
    // Runs a statement that returns no rows.
    void execSql();

protected:
    QString selectSql() const override;
    QVariantList selectValues() const override;
    QString writableTable() const override;
    bool rowidSource(QString* table, QString* where, QVariantList* values) const override;

private:
    QString m_sql;
    bool m_live = false;
    QList<QPair<QString, QVariant>> m_params;
};

// Creates or replaces table dstTable under dstAlias with every row and field of srcTable under srcAlias
// (same field names and declared types, rows in table order), in one transaction of dstAlias. Outside any open
// transaction of either alias the rows are copied by one statement with the source file attached; inside one
// (a copy that must see rows not yet committed) row by row. With a where condition (over the source's fields and
// rowid, its values bound in order), only the rows it selects; without one the stored records move as they are.
void batchCopyTable(const QString& srcAlias, const QString& srcTable, const QString& dstAlias, const QString& dstTable,
                    const QString& where = QString(), const QVariantList& whereValues = {});

} // namespace plat
