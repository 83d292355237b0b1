/*
 * Tests the platform data layer against temporary SQLite files with Qt Test: aliases mapped to
 * files, Table and Query datasets with cursors, filters, locate and edits, Transaction scopes,
 * batch copies, and statements run on kept handles. Each slot gets a fresh temporary folder from
 * init, where the main and archive aliases are registered and the bag receipt table is built;
 * cleanup closes every connection before the folder is deleted. The helpers build tables, read a
 * dataset's column, or count rows directly through Qt's SQL driver. They can also open a second
 * connection that writes the same file as another program would. The same executable is also the
 * child writer of the crash test: given --writer, a file and a base number, main runs runWriter
 * instead of the tests.
 */
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <unistd.h>
#include <utility>

using namespace plat;

namespace {

// The table name as created. Every other spelling the tests use must resolve to exactly this text.
const QString kBagTable = QStringLiteral("TbBagRcv");

// Bag receipts as the counting room keeps them; rowids deliberately not in route order.
void createBags(const QString& alias = kMainAlias) {
    // Nine columns, the count tableColumns must report. The rows below include routes that differ
    // only in case (R01 and r01), a route with R01 as its prefix (R010), and names containing
    // single and double quotes. The filter, locate and parameter tests depend on all of these.
    Database::exec(alias, QStringLiteral("CREATE TABLE TbBagRcv (Route_name TEXT, Pickup_date TEXT, Receive_date "
                                         "TEXT, Receive_num INTEGER, Count_num INTEGER, Status TEXT, Bag_equ "
                                         "BOOLEAN, Picker_name TEXT, PICK_Time TEXT)"));
    // Over these six rows Receive_num sums to 16 (3+2+5+4+1+1) and Count_num to 3. The sum and
    // wide-value tests build their expected totals from these figures. Bag_equ is 1 on the second
    // row only.
    const QList<QVariantList> rows = {
        {"R02", "2024/01/05", "2024/01/06", 3, 0, "not finish", 0, "Somchai", "08-00-00"},
        {"R01", "2024/01/05", "2024/01/06", 2, 2, "finish", 1, "Anan", "08-10-00"},
        {"r01", "2024/01/05", "2024/01/06", 5, 1, "not finish", 0, "Anan", "08-20-00"},
        {"R01", "2024/01/04", "2024/01/06", 4, 0, "not finish", 0, "O'Neil \"Jo\"", "08-30-00"},
        {"R010", "2024/01/05", "2024/01/07", 1, 0, "not finish", 0, "Anan", "08-40-00"},
        {"O'Hara", "2024/01/05", "2024/01/07", 1, 0, "not finish", 0, "Anan", "08-50-00"},
    };
    // Values are bound as positional parameters, so the quotes in names are stored as they are.
    // The rows go in list order and get rowids 1 to 6, which later tests address directly.
    for (const QVariantList& r : rows)
        Database::exec(alias, QStringLiteral("INSERT INTO TbBagRcv VALUES (?,?,?,?,?,?,?,?,?)"), r);
}

// Rewinds with first and walks to eof, so the dataset is left at eof. A field read afterwards
// gives the last row, as the group-by query test relies on.
QStringList column(DataSet& ds, const QString& name) {
    QStringList out;
    ds.first();
    while (!ds.eof()) {
        out.append(ds.fieldByName(name).asString());
        ds.next();
    }
    return out;
}

// Reads through a plain QSqlQuery on the alias's connection, not through any dataset, so it shows
// what is on disk. It returns -1 when the statement fails or yields no row, which never equals a
// real count. It is also used to read one value, such as a single Count_num.
int countRows(const QString& alias, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(Database::connection(alias));
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

// A table Big (n, tag, flag) of rows n = 1..rows in table order; tag cycles through T0..T6, flag is n odd.
void createBig(int rows) {
    Database::exec(kMainAlias, QStringLiteral("CREATE TABLE Big (n INTEGER, tag TEXT, flag BOOLEAN)"));
    // All inserts run inside one Transaction scope and are committed once at the end, even for the
    // 150,000-row tests.
    Transaction tx;
    QSqlQuery q(Database::connection(kMainAlias));
    q.prepare(QStringLiteral("INSERT INTO Big VALUES (?, ?, ?)"));
    for (int i = 1; i <= rows; ++i) {
        q.bindValue(0, i);
        // For example, i = 10 gives tag T3 and flag 0, and i = 17 gives T3 and flag 1. So in
        // Big(20) the T3 rows are n = 3, 10 and 17.
        q.bindValue(1, QStringLiteral("T%1").arg(i % 7));
        q.bindValue(2, i % 2);
        q.exec();
    }
    // Releases the prepared insert before the commit, so no active statement remains on the
    // connection when the scope ends.
    q.finish();
    tx.commit();
}

// Returns the first column of every row as an int, in the statement's own order. The tests compare
// a dataset's rows against this list.
QList<int> numbersOf(const QString& sql) {
    QList<int> out;
    QSqlQuery q(Database::connection(kMainAlias));
    q.exec(sql);
    while (q.next())
        out.append(q.value(0).toInt());
    return out;
}

int currentN(DataSet& ds) {
    return ds.fieldByName(QStringLiteral("n")).asInteger();
}

// A dataset of one of the four kinds over Big: the table, "select * from" it, a live query with a "where"
// (n not a multiple of 3) and a live query with an order of its own (read whole).
std::unique_ptr<DataSet> openBig(const QString& kind) {
    std::unique_ptr<DataSet> ds;
    if (kind == QLatin1String("table")) {
        ds = std::make_unique<Table>(kMainAlias, QStringLiteral("Big"));
    } else {
        // Any kind other than "table" starts from the plain select. The "query" kind used by
        // otherWriterSeenByNextMove adds nothing to it.
        QString sql = QStringLiteral("select * from Big");
        // With m bound to 0 this selects n not divisible by 3, which is 667 of 1000 rows.
        if (kind == QLatin1String("live where"))
            sql += QStringLiteral(" where n % 3 <> :m");
        else if (kind == QLatin1String("ordered"))
            sql += QStringLiteral(" order by n");
        auto q = std::make_unique<Query>(kMainAlias, sql);
        // Only a live query accepts edits. queryKeepsItsOrderAndLiveQueryEdits expects edit on a
        // query that is not live to raise.
        q->setRequestLive(true);
        q->setParam(QStringLiteral("m"), 0);
        ds = std::move(q);
    }
    // Returned already open, so callers can move the cursor or read fields at once.
    ds->open();
    return ds;
}

// Runs statements on a second connection to the main file, as another program would.
void otherConnection(const QStringList& statements) {
    const QString name = QStringLiteral("other program");
    {
        // The database and query objects live in this inner block. Qt requires that nothing still
        // uses a connection when removeDatabase is called, so both are gone before that line.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(Database::aliasFile(kMainAlias));
        // QVERIFY returns only from this helper. A failure is recorded by the framework, but the
        // calling test keeps running.
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString& s : statements)
            QVERIFY2(q.exec(s), qPrintable(s));
        // Drops the last statement before close, so the connection has no active query when it is
        // closed and removed.
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The writer of the crash test: posts single rows and grouped scopes in a loop and reports each one on
// stdout only after it returned. The parent kills it at a random moment.
int runWriter(const QString& file, int base) {
    // This runs in the child process, where none of the parent's registrations exist, so the alias
    // is registered on the given file here.
    Database::registerAlias(kMainAlias, file);
    // Opened by the name with its .DB ending, which resolves to the Journal table the parent
    // created.
    Table t(kMainAlias, QStringLiteral("Journal.DB"));
    t.open();
    // Writes straight to file descriptor 1 with no stdio buffer, so a report is in the pipe before
    // the next post starts. A kill therefore cannot drop a report that was made. A short write
    // ends the child at once with exit code 3.
    auto say = [](const QByteArray& line) {
        const QByteArray l = line + '\n';
        if (::write(1, l.constData(), size_t(l.size())) != l.size())
            _exit(3);
    };
    // The base keeps n unique across rounds in the same file. Round 2, for example, writes n from
    // 2000001 upward.
    for (int i = base + 1; i < base + 1000000; ++i) {
        t.append();
        t.fieldByName(QStringLiteral("kind")).setAsString(QStringLiteral("S"));
        t.fieldByName(QStringLiteral("n")).setAsInteger(i);
        // Outside any Transaction, a post gets a transaction of its own (see
        // writeOutsideTransaction). When post returns, the row has been committed.
        t.post();
        // Reported only after post returned. The parent then expects an S row with this n on disk.
        say("S " + QByteArray::number(i));
        {
            // The three G rows and their updates must commit together or not at all. The parent
            // checks that any n present has all three rows.
            Transaction tx;
            for (int k = 0; k < 3; ++k) {
                t.append();
                t.fieldByName(QStringLiteral("kind")).setAsString(QStringLiteral("G"));
                t.fieldByName(QStringLiteral("n")).setAsInteger(i);
                t.post();
                Transaction inner; // a nested scope joins the outer one
                // The update touches every G row with this n appended so far. After the three
                // passes the k values are 3, 2 and 1: count 3, sum 6, the figures the parent
                // checks.
                Database::exec(kMainAlias, QStringLiteral("UPDATE Journal SET k = k + 1 WHERE kind='G' AND n=?"), {i});
                // Committing the nested scope only closes it. The rows reach the file with
                // tx.commit, and transactionScopes shows an uncommitted outer scope undoing a
                // committed inner one.
                inner.commit();
            }
            tx.commit();
        }
        // Reported only after the outer commit returned, so the whole group must be on disk.
        say("G " + QByteArray::number(i));
    }
    return 0;
}

} // namespace

// The test slots run one by one between init and cleanup. Each starts from its own temporary
// folder and a freshly built TbBagRcv, so no slot sees another's writes. Every slot ending in
// _data supplies the rows of the slot with the same name without that ending.
class TstDatabase : public QObject {
    Q_OBJECT

private:
    // Owned here: created in init and deleted in cleanup. Deletion comes after closeAll, so no
    // connection still has the files open when the folder is removed.
    QTemporaryDir* m_dir = nullptr;

private slots:
    // Both aliases point into the new folder. Only main gets the bag table; the archive file gets
    // tables only through batch copies.
    void init() {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        Database::registerAlias(kMainAlias, m_dir->filePath(QStringLiteral("main.sqlite")));
        Database::registerAlias(kArchiveAlias, m_dir->filePath(QStringLiteral("archive.sqlite")));
        createBags();
    }
    void cleanup() {
        // Closes every connection on the old files before the folder goes. The next init registers
        // the aliases on the new folder's files.
        Database::closeAll();
        delete m_dir;
        m_dir = nullptr;
    }

    void tableNamesResolveWithoutCaseAndEnding_data() {
        // Each spelling must resolve to the stored name. Case is ignored, and a .DB ending in any
        // case is dropped.
        QTest::addColumn<QString>("name");
        QTest::newRow("stored") << "TbBagRcv";
        QTest::newRow("ending upper") << "TBBAGRCV.DB";
        QTest::newRow("ending lower") << "tbbagrcv.db";
        QTest::newRow("mixed") << "tbBagRcv";
    }
    void tableNamesResolveWithoutCaseAndEnding() {
        QFETCH(QString, name);
        QCOMPARE(Database::resolveTable(kMainAlias, name), kBagTable);
        Table t(kMainAlias, name);
        t.open();
        QCOMPARE(t.recordCount(), 6);
        QCOMPARE(t.fieldByName(QStringLiteral("route_NAME")).asString(), QStringLiteral("R02"));
        // A mere prefix does not match: TbBag resolves to an empty name, not to TbBagRcv.
        QVERIFY(Database::resolveTable(kMainAlias, QStringLiteral("TbBag")).isEmpty());
    }

    // Table and column lookups follow every change of the file's tables, whoever makes it: this program, another
    // connection, or a rolled-back creation.
    void tableLookupsFollowSchemaChanges() {
        // Nine columns, as createBags made them.
        QCOMPARE(Database::tableColumns(kMainAlias, kBagTable).size(), 9);
        QVERIFY(!Database::tableExists(kMainAlias, QStringLiteral("Later")));
        {
            // A table created inside the open scope must be visible to lookups at once. Leaving
            // the scope without commit rolls the creation back, and the lookup must forget it.
            Transaction tx;
            Database::exec(kMainAlias, QStringLiteral("CREATE TABLE Later (a TEXT)"));
            QCOMPARE(Database::resolveTable(kMainAlias, QStringLiteral("later.db")), QStringLiteral("Later"));
        } // rolled back
        QVERIFY(!Database::tableExists(kMainAlias, QStringLiteral("Later")));

        const QString name = QStringLiteral("schema writer");
        {
            // A separate connection changes the schema: one new table and one new column. The main
            // alias's lookups must notice without being told.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(Database::aliasFile(kMainAlias));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE Later (a TEXT)")));
            QVERIFY(q.exec(QStringLiteral("ALTER TABLE TbBagRcv ADD COLUMN Note TEXT")));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        QCOMPARE(Database::resolveTable(kMainAlias, QStringLiteral("LATER")), QStringLiteral("Later"));
        const auto columns = Database::tableColumns(kMainAlias, kBagTable);
        // The added column comes last, making ten.
        QCOMPARE(columns.size(), 10);
        QCOMPARE(columns.last().first, QStringLiteral("Note"));

        // Another file under the same alias has its own tables.
        Database::closeAll();
        // After closeAll the alias is moved to a new file. The bag table found on the old file
        // must not be reported for the new one.
        QTemporaryDir other;
        Database::registerAlias(kMainAlias, other.filePath(QStringLiteral("other.sqlite")));
        QVERIFY(!Database::tableExists(kMainAlias, kBagTable));
        // Closed again before the local QTemporaryDir is destroyed, since that deletes its folder.
        Database::closeAll();
    }

    // Fields asked for by name follow the columns the table has when the dataset reads it again: rebuilt by
    // another program in another column order, or rebuilt and then rolled back.
    void fieldNamesFollowRebuiltColumns_data() {
        QTest::addColumn<bool>("rollBack");
        QTest::newRow("other program") << false;
        QTest::newRow("rolled back") << true;
    }
    void fieldNamesFollowRebuiltColumns() {
        QFETCH(bool, rollBack);
        Database::exec(kMainAlias, QStringLiteral("CREATE TABLE Shift (a TEXT, b TEXT, c TEXT)"));
        Database::exec(kMainAlias, QStringLiteral("INSERT INTO Shift VALUES ('a1', 'b1', 'c1')"));
        Table t(kMainAlias, QStringLiteral("Shift"));
        t.open();
        // Reads c and A by name, then the indexes of c and b. With the original columns a, b, c
        // this gives c1, a1, 2, 1.
        auto fields = [&t] {
            return QStringList{
                t.fieldByName(QStringLiteral("c")).asString(), t.fieldByName(QStringLiteral("A")).asString(),
                QString::number(t.fieldIndex(QStringLiteral("c"))), QString::number(t.fieldIndex(QStringLiteral("b")))};
        };
        QCOMPARE(fields(), (QStringList{"c1", "a1", "2", "1"}));
        // The rebuilt table has columns c, a in that order. So c moves to index 0, b is gone (-1),
        // and the one row holds c2, a2.
        const QStringList rebuild = {QStringLiteral("DROP TABLE Shift"),
                                     QStringLiteral("CREATE TABLE Shift (c TEXT, a TEXT)"),
                                     QStringLiteral("INSERT INTO Shift VALUES ('c2', 'a2')")};
        if (rollBack) {
            {
                Transaction tx;
                for (const QString& s : rebuild)
                    Database::exec(kMainAlias, s);
                // Inside the still-open transaction, refresh reads the rebuilt table.
                t.refresh();
                QCOMPARE(fields(), (QStringList{"c2", "a2", "0", "-1"}));
                // Asking by name for a column the table no longer has raises; it does not return
                // an empty field.
                QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.fieldByName(QStringLiteral("b")));
            } // rolled back
            // After the rollback the three old columns are back, and refresh must pick them up
            // again. That is why the post below writes c while b keeps b1.
            t.refresh();
            QCOMPARE(fields(), (QStringList{"c1", "a1", "2", "1"}));
            t.edit();
            t.fieldByName(QStringLiteral("C")).setAsString(QStringLiteral("c3"));
            t.post();
            QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM Shift WHERE c = 'c3' AND b = 'b1'")),
                     1);
        } else {
            // Another connection commits the rebuild. Refresh is what makes the dataset read the
            // new columns.
            otherConnection(rebuild);
            t.refresh();
            QCOMPARE(fields(), (QStringList{"c2", "a2", "0", "-1"}));
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.fieldByName(QStringLiteral("b")));
            t.edit();
            t.fieldByName(QStringLiteral("C")).setAsString(QStringLiteral("c3"));
            t.post();
            // The edit landed on the rebuilt row, found together with a2, not on a row addressed
            // by the old column positions.
            QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM Shift WHERE c = 'c3' AND a = 'a2'")),
                     1);
        }
    }

    void missingTableRaises() {
        Table t(kMainAlias, QStringLiteral("NoSuch.DB"));
        // Opening a table the file doesn't have raises and leaves the dataset closed.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.open());
        QVERIFY(!t.active());
    }

    void tableOrderIsAppendOrder() {
        Table t(kMainAlias, QStringLiteral("TbBagRcv.db"));
        t.open();
        // Rows come in insertion order (rowid), not sorted by route.
        QCOMPARE(column(t, QStringLiteral("Route_name")), QStringList({"R02", "R01", "r01", "R01", "R010", "O'Hara"}));
        // A deleted row in the middle does not change the order of the others; a new row goes last.
        t.setRecNo(2);
        // Removes the second row, the first R01. The append that follows makes the new row
        // current.
        t.deleteRecord();
        t.append();
        t.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("A00"));
        t.post();
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("A00"));
        // A second dataset reads afresh: the deleted row is gone and A00 comes last, after O'Hara.
        Table again(kMainAlias, kBagTable);
        again.open();
        QCOMPARE(column(again, QStringLiteral("Route_name")),
                 QStringList({"R02", "r01", "R01", "R010", "O'Hara", "A00"}));
    }

    void cursorEndsAndPositions() {
        Table t(kMainAlias, kBagTable);
        t.open();
        QVERIFY(t.bof());
        QVERIFY(!t.eof());
        QCOMPARE(t.recNo(), 1);
        // prior on the first row stays on row 1 and keeps bof set.
        t.prior();
        QVERIFY(t.bof());
        QCOMPARE(t.recNo(), 1);
        t.last();
        QCOMPARE(t.recNo(), 6);
        // next past the last row sets eof, but recNo stays 6 and the cursor stays on the last row.
        t.next();
        QVERIFY(t.eof());
        QCOMPARE(t.recNo(), 6);
        // Positional records: first, then moved by n, as the room stock is addressed.
        t.first();
        // moveBy returns how many rows it actually moved. Moving 3 from row 1 lands on row 4.
        QCOMPARE(t.moveBy(3), 3);
        QCOMPARE(t.recNo(), 4);
        QCOMPARE(t.fieldByName(QStringLiteral("Picker_name")).asString(), QStringLiteral("O'Neil \"Jo\""));
        // From row 4 only two rows remain, so moveBy(10) returns 2, stops on row 6 and sets eof.
        QCOMPARE(t.moveBy(10), 2);
        QVERIFY(t.eof());
        // Back from row 6 at most five rows can be passed, so it returns -5 and ends on row 1 with
        // bof set.
        QCOMPARE(t.moveBy(-10), -5);
        QVERIFY(t.bof());
        t.setRecNo(5);
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R010"));

        // Once the table is emptied, recNo is 0, bof and eof are both set, and a field reads as an
        // empty string.
        t.emptyTable();
        QVERIFY(t.isEmpty());
        QVERIFY(t.eof() && t.bof());
        QCOMPARE(t.recNo(), 0);
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QString());
    }

    void filterLetsThroughEqualTextOnly_data() {
        // Filter text is field='value' conditions joined by and. Values are compared as text,
        // exactly and with case. A doubled single quote stands for one quote inside the value.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("pickers");
        QTest::newRow("case-sensitive route") << "Route_name='R01'" << QStringList({"Anan", "O'Neil \"Jo\""});
        QTest::newRow("lower-case value") << "Route_name='r01'" << QStringList({"Anan"});
        QTest::newRow("not a prefix") << "Route_name='R0'" << QStringList();
        // and may follow the closing quote with no blank in between.
        QTest::newRow("two conditions, no blank")
            << "Route_name='R01'and Pickup_date='2024/01/05'" << QStringList({"Anan"});
        QTest::newRow("blanks around and, field case")
            << "route_name = 'R01' AND pickup_DATE='2024/01/04'" << QStringList({"O'Neil \"Jo\""});
        QTest::newRow("doubled quote") << "Route_name='O''Hara'" << QStringList({"Anan"});
        QTest::newRow("quotes inside value") << "Picker_name='O''Neil \"Jo\"'" << QStringList({"O'Neil \"Jo\""});
        // Integer and logical columns are compared in their text form: Receive_num 5 as '5', and a
        // set Bag_equ as 'True'.
        QTest::newRow("integer as text") << "Receive_num='5'" << QStringList({"Anan"});
        QTest::newRow("logical as text") << "Bag_equ='True'and Status='finish'" << QStringList({"Anan"});
        // Five of the six rows are unfinished. The expected pickers are listed in table order, so
        // the order is checked too.
        QTest::newRow("status") << "status='not finish'"
                                << QStringList({"Somchai", "Anan", "O'Neil \"Jo\"", "Anan", "Anan"});
    }
    void filterLetsThroughEqualTextOnly() {
        QFETCH(QString, filter);
        QFETCH(QStringList, pickers);
        Table t(kMainAlias, kBagTable);
        t.open();
        t.setFilterText(filter);
        t.setFiltered(true);
        QCOMPARE(t.recordCount(), pickers.size());
        QCOMPARE(column(t, QStringLiteral("Picker_name")), pickers);
    }

    void filterConditionsBindValuesLiterally() {
        Table t(kMainAlias, kBagTable);
        t.open();
        // Conditions given as field and value pairs take the value as it is, quotes included, with
        // no doubling.
        t.setFilterConditions({{QStringLiteral("Picker_name"), QStringLiteral("O'Neil \"Jo\"")}});
        t.setFiltered(true);
        QCOMPARE(t.recordCount(), 1);
        // A value shaped like an SQL condition is compared as plain text and matches no route.
        // Changing the conditions while the filter is on applies at once and leaves an empty
        // cursor.
        t.setFilterConditions({{QStringLiteral("Route_name"), QStringLiteral("' or '1'='1")}});
        QCOMPARE(t.recordCount(), 0);
        QVERIFY(t.eof() && t.bof());
    }

    void badFilterRaises_data() {
        QTest::addColumn<QString>("filter");
        // Each of these must raise EDatabaseError: a field the table lacks, a value with no
        // closing quote, and a value with no quotes at all.
        QTest::newRow("unknown field") << "Nofield='x'";
        QTest::newRow("unclosed quote") << "Route_name='R01";
        QTest::newRow("no quotes") << "Route_name=R01";
    }
    void badFilterRaises() {
        QFETCH(QString, filter);
        Table t(kMainAlias, kBagTable);
        t.open();
        // Both calls sit inside the check, because the error may come when the text is set or when
        // the filter is switched on.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, {
            t.setFilterText(filter);
            t.setFiltered(true);
        });
    }

    void filterOnOffRewinds() {
        Table t(kMainAlias, kBagTable);
        t.open();
        t.setFilterText(QStringLiteral("Status='not finish'"));
        // The cursor is put on the last row first. The checks below then show that switching the
        // filter on moves it back to row 1, R02.
        t.last();
        t.setFiltered(true);
        QCOMPARE(t.recNo(), 1);
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R02"));
        t.next();
        t.next();
        // Changing the conditions while on rewinds too.
        t.setFilterText(QStringLiteral("Route_name='R01'"));
        // Changing the text while the filter is on rewinds too. The first R01 row let through is
        // the finished one; the next is the earlier pickup.
        QCOMPARE(t.recNo(), 1);
        QCOMPARE(t.fieldByName(QStringLiteral("Status")).asString(), QStringLiteral("finish"));
        t.next();
        QCOMPARE(t.fieldByName(QStringLiteral("Pickup_date")).asString(), QStringLiteral("2024/01/04"));
        // Switching the filter off also rewinds, and all six rows are back.
        t.setFiltered(false);
        QCOMPARE(t.recNo(), 1);
        QCOMPARE(t.recordCount(), 6);
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R02"));
        // A filter that lets nothing through leaves an empty cursor.
        t.setFilterText(QStringLiteral("Route_name='none'"));
        t.setFiltered(true);
        QVERIFY(t.isEmpty() && t.eof() && t.bof());
    }

    void locateRules_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("recNo"); // 0: not found
        // Each case starts from the last row. A hit moves the cursor to the first match in table
        // order, counted among the rows let through when a filter is on. A miss leaves the cursor
        // where it was.
        QTest::newRow("exact, first in table order") << ""
                                                     << "Route_name" << QVariantList{"R01"} << 0 << 2;
        QTest::newRow("exact is case-sensitive") << ""
                                                 << "Route_name" << QVariantList{"r010"} << 0 << 0;
        QTest::newRow("case-insensitive") << ""
                                          << "Route_name" << QVariantList{"r010"} << int(loCaseInsensitive) << 5;
        // Field names are matched without case. Compared without case, r01 first hits R01 on row
        // 2, ahead of r01 on row 3.
        QTest::newRow("case-insensitive first") << ""
                                                << "route_name" << QVariantList{"r01"} << int(loCaseInsensitive) << 2;
        // As a partial key, R0 is a prefix of R02 on row 1.
        QTest::newRow("partial key") << ""
                                     << "Route_name" << QVariantList{"R0"} << int(loPartialKey) << 1;
        // With two fields, each value must be a prefix of its own field, and case still counts: r
        // matches only r01, on row 3.
        QTest::newRow("partial key case-sensitive")
            << ""
            << "Route_name;Pickup_date" << QVariantList{"r", "2024/01"} << int(loPartialKey) << 3;
        QTest::newRow("two fields") << ""
                                    << "Route_name;Pickup_date" << QVariantList{"R01", "2024/01/04"} << 0 << 4;
        QTest::newRow("quotes literal") << ""
                                        << "Picker_name" << QVariantList{"O'Neil \"Jo\""} << 0 << 4;
        // An integer value finds Receive_num 5 on row 3.
        QTest::newRow("integer value") << ""
                                       << "Receive_num" << QVariantList{5} << 0 << 3;
        // Among the five unfinished rows, the first R01 is the earlier pickup, the third row let
        // through.
        QTest::newRow("within filter") << "Status='not finish'"
                                       << "Route_name" << QVariantList{"R01"} << 0 << 3;
        // Only R02 passes this filter, so R01 is not found even though the table holds it.
        QTest::newRow("outside filter not found") << "Route_name='R02'"
                                                  << "Route_name" << QVariantList{"R01"} << 0 << 0;
        // FIN as a case-free prefix matches finish on row 2. "not finish" begins with n, so it
        // does not match.
        QTest::newRow("both options") << ""
                                      << "Status" << QVariantList{"FIN"} << int(loCaseInsensitive | loPartialKey) << 2;
    }
    void locateRules() {
        QFETCH(QString, filter);
        QFETCH(QString, fields);
        QFETCH(QVariantList, values);
        QFETCH(int, options);
        QFETCH(int, recNo);
        Table t(kMainAlias, kBagTable);
        t.open();
        if (!filter.isEmpty()) {
            t.setFilterText(filter);
            t.setFiltered(true);
        }
        // Starting from the last row makes a miss visible: recNo must stay at this value.
        t.last();
        const int before = t.recNo();
        QCOMPARE(t.locate(fields, values, options), recNo != 0);
        QCOMPARE(t.recNo(), recNo != 0 ? recNo : before);
    }

    void conversionErrors() {
        Database::exec(kMainAlias, QStringLiteral("CREATE TABLE Nums (n INTEGER, t TEXT, b BOOLEAN)"));
        Database::exec(kMainAlias, QStringLiteral("INSERT INTO Nums VALUES (NULL, NULL, NULL)"));
        Database::exec(kMainAlias, QStringLiteral("INSERT INTO Nums VALUES (7, 'abc', 1)"));
        Database::exec(kMainAlias, QStringLiteral("INSERT INTO Nums VALUES (0, ' 42', 0)"));
        Table t(kMainAlias, QStringLiteral("nums.db"));
        t.open();
        // The first row is all NULL. Text and string reads give an empty string and a boolean
        // reads false, but an integer read raises.
        QVERIFY(t.fieldByName(QStringLiteral("n")).isNull());
        QCOMPARE(t.fieldByName(QStringLiteral("n")).asString(), QString());
        QCOMPARE(t.fieldByName(QStringLiteral("t")).asString(), QString());
        QCOMPARE(t.fieldByName(QStringLiteral("b")).asBoolean(), false);
        try {
            t.fieldByName(QStringLiteral("n")).asInteger();
            QFAIL("no error for an empty number");
        } catch (const EConvertError& e) {
            // The message quotes the value as text, which is empty for NULL.
            QCOMPARE(e.message(), QStringLiteral("'' is not a valid integer value"));
        }
        t.next();
        QCOMPARE(t.fieldByName(QStringLiteral("n")).asInteger(), 7);
        QCOMPARE(t.fieldByName(QStringLiteral("b")).asBoolean(), true);
        // A logical column reads as True or False in text form.
        QCOMPARE(t.fieldByName(QStringLiteral("b")).asString(), QStringLiteral("True"));
        try {
            t.fieldByName(QStringLiteral("t")).asInteger();
            QFAIL("no error for a text");
        } catch (const EConvertError& e) {
            QCOMPARE(e.message(), QStringLiteral("'abc' is not a valid integer value"));
        }
        t.next();
        // A leading blank is accepted: ' 42' reads as 42.
        QCOMPARE(t.fieldByName(QStringLiteral("t")).asInteger(), 42);
        QCOMPARE(t.fieldByName(QStringLiteral("b")).asString(), QStringLiteral("False"));
        // A non-number set into an integer field is refused before anything is written.
        t.edit();
        // The value is checked when it is set, so a non-number never reaches the row or the file.
        // The cancel that follows ends the edit.
        QVERIFY_THROWS_EXCEPTION(EConvertError, t.fieldByName(QStringLiteral("n")).setAsString(QStringLiteral("x1")));
        t.cancel();
        // Reading a row that is not there: the empty table.
        t.emptyTable();
        // With no current row, reading n raises a conversion error. An unknown field name raises a
        // database error instead.
        QVERIFY_THROWS_EXCEPTION(EConvertError, t.fieldByName(QStringLiteral("n")).asInteger());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.fieldByName(QStringLiteral("nofield")));
    }

    void editPostCancelDelete() {
        Table t(kMainAlias, kBagTable);
        t.open();
        // Counts afterPost emissions; only a post that actually writes should emit one.
        QSignalSpy posted(&t, &DataSet::afterPost);
        t.setRecNo(3);
        t.edit();
        QCOMPARE(t.state(), DataSetState::Edit);
        t.fieldByName(QStringLiteral("Count_num")).setAsInteger(4);
        t.fieldByName(QStringLiteral("Bag_equ")).setAsBoolean(true);
        QCOMPARE(t.fieldByName(QStringLiteral("Count_num")).asInteger(), 4);
        t.post();
        QCOMPARE(posted.count(), 1);
        QCOMPARE(t.state(), DataSetState::Browse);
        QCOMPARE(t.recNo(), 3);
        // The edited row is found on disk by its route, r01, with Bag_equ stored as 1.
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Count_num=4 AND Bag_equ=1 "
                                                      "AND Route_name='r01'")),
                 1);
        // Cancel restores the row as it was.
        t.edit();
        t.fieldByName(QStringLiteral("Status")).setAsString(QStringLiteral("changed"));
        t.cancel();
        QCOMPARE(t.fieldByName(QStringLiteral("Status")).asString(), QStringLiteral("not finish"));
        // Posting in browse state does nothing; setting a field there is refused.
        t.post();
        // post in Browse state does nothing and emits nothing, so the count stays 1.
        QCOMPARE(posted.count(), 1);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 t.fieldByName(QStringLiteral("Status")).setAsString(QStringLiteral("x")));
        // Moving away posts a modified row.
        t.edit();
        t.fieldByName(QStringLiteral("Picker_name")).setAsString(QStringLiteral("Moved"));
        // Moving with a pending edit posts it first, which is why the new picker is already on
        // disk.
        t.next();
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Picker_name='Moved'")), 1);
        // Cancelled append goes back to where the cursor was.
        t.setRecNo(2);
        // Appending from row 2 and then cancelling returns the cursor to row 2, and no row is
        // added.
        t.append();
        QCOMPARE(t.state(), DataSetState::Insert);
        t.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("R99"));
        t.cancel();
        QCOMPARE(t.recNo(), 2);
        QCOMPARE(t.recordCount(), 6);
        // Delete: the cursor goes to the next row.
        t.deleteRecord();
        // Deleting row 2 (the first R01) brings r01 up into position 2.
        QCOMPARE(t.recordCount(), 5);
        QCOMPARE(t.recNo(), 2);
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("r01"));
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv")), 5);
        t.last();
        // The last row has no row after it, so deleting it leaves the cursor on the new last row,
        // R010.
        t.deleteRecord();
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R010"));
    }

    void editOfEmptyTableAppendsFirstRow() {
        Database::exec(kMainAlias,
                       QStringLiteral("CREATE TABLE TbComStatus (Q740 BOOLEAN, KEYPAD BOOLEAN, PRINTER BOOLEAN)"));
        Table t(kMainAlias, QStringLiteral("TbComStatus.db"));
        t.open();
        QVERIFY(t.isEmpty());
        // edit on an empty dataset starts an Insert instead. Code that always calls edit therefore
        // also works on an empty table.
        t.edit();
        QCOMPARE(t.state(), DataSetState::Insert);
        t.fieldByName(QStringLiteral("KEYPAD")).setAsBoolean(true);
        // postAndRefresh writes the row and reads again, so the next edit finds a row and enters
        // Edit.
        t.postAndRefresh();
        t.edit();
        QCOMPARE(t.state(), DataSetState::Edit);
        t.fieldByName(QStringLiteral("Q740")).setAsBoolean(true);
        t.post();
        Table again(kMainAlias, QStringLiteral("tbcomstatus"));
        again.open();
        QCOMPARE(again.recordCount(), 1);
        QCOMPARE(again.fieldByName(QStringLiteral("Q740")).asBoolean(), true);
        QCOMPARE(again.fieldByName(QStringLiteral("KEYPAD")).asBoolean(), true);
        // PRINTER was never set; its NULL reads as false.
        QCOMPARE(again.fieldByName(QStringLiteral("PRINTER")).asBoolean(), false);
    }

    void editedRowLeavesFilter() {
        Table t(kMainAlias, kBagTable);
        t.open();
        t.setFilterText(QStringLiteral("Status='not finish'"));
        t.setFiltered(true);
        // locate without options is exact and case-sensitive. Among the five unfinished rows, r01
        // is the second.
        t.locate(QStringLiteral("Route_name"), {QStringLiteral("r01")});
        QCOMPARE(t.recNo(), 2);
        t.edit();
        t.fieldByName(QStringLiteral("Status")).setAsString(QStringLiteral("finish"));
        // The edited row no longer passes the filter and drops out at once. Four rows remain, and
        // the cursor stays at position 2, which now holds the next row let through.
        t.post();
        QCOMPARE(t.recordCount(), 4);
        QCOMPARE(t.recNo(), 2);
        QCOMPARE(t.fieldByName(QStringLiteral("Pickup_date")).asString(), QStringLiteral("2024/01/04"));
        // An appended row that the filter lets through becomes current at the end.
        t.append();
        // The appended row passes the filter, so after the post it sits at the end, position 5 of
        // the five rows now let through.
        t.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("R03"));
        t.fieldByName(QStringLiteral("Status")).setAsString(QStringLiteral("not finish"));
        t.post();
        QCOMPARE(t.recNo(), 5);
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R03"));
    }

    void refreshKeepsRowAndSeesOtherWriters() {
        Table t(kMainAlias, kBagTable);
        t.open();
        // Row 4 is the earlier R01 pickup.
        t.setRecNo(4);
        Table other(kMainAlias, kBagTable);
        other.open();
        other.first();
        other.deleteRecord();
        other.append();
        other.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("NEW"));
        other.post();
        // refresh keeps the same row, not the same position. One row before it was deleted, so it
        // is now row 3, and the row added elsewhere comes last.
        t.refresh();
        QCOMPARE(t.recordCount(), 6);
        QCOMPARE(t.recNo(), 3);
        QCOMPARE(t.fieldByName(QStringLiteral("Pickup_date")).asString(), QStringLiteral("2024/01/04"));
        t.last();
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("NEW"));
    }

    // A refresh asked for while nothing shows the rows reads nothing then; the first use after it, whatever it is,
    // sees what others wrote meanwhile, never the rows as they were.
    void refreshWhenUsedReadsOnFirstUse_data() {
        QTest::addColumn<QString>("use");
        QTest::newRow("field of the current row") << "field";
        QTest::newRow("row count") << "count";
        QTest::newRow("position") << "recno";
        QTest::newRow("next row") << "next";
        QTest::newRow("row for a view") << "value";
        QTest::newRow("edit") << "edit";
    }

    void refreshWhenUsedReadsOnFirstUse() {
        QFETCH(QString, use);
        Table t(kMainAlias, kBagTable);
        t.open();
        t.setRecNo(2);
        QCOMPARE(t.fieldByName(QStringLiteral("Status")).asString(), QStringLiteral("finish"));
        Table other(kMainAlias, kBagTable);
        other.open();
        other.setRecNo(2);
        other.edit();
        other.fieldByName(QStringLiteral("Status")).setAsString(QStringLiteral("edited"));
        other.post();
        other.first();
        other.deleteRecord();
        other.append();
        other.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("NEW"));
        other.post();

        // The indexes and a Field handle are taken before the deferred refresh. They must stay
        // valid and read fresh data afterwards.
        const int status = t.fieldIndex(QStringLiteral("Status"));
        const int route = t.fieldIndex(QStringLiteral("Route_name"));
        const Field held = t.fieldByName(QStringLiteral("Status"));
        // refreshWhenUsed itself must read nothing. The fetch counter may only grow at the first
        // use below.
        const qint64 before = t.rowsFetched();
        t.refreshWhenUsed();
        QCOMPARE(t.rowsFetched(), before);
        if (use == QLatin1String("field")) {
            // Reading the Field handle taken earlier is itself the first use. It triggers the read
            // and gives the other dataset's status.
            QCOMPARE(held.asString(), QStringLiteral("edited"));
        } else if (use == QLatin1String("count")) {
            QCOMPARE(t.recordCount(), 6);
        } else if (use == QLatin1String("recno")) {
            // The cursor's row moved up to position 1 because the row before it was deleted.
            QCOMPARE(t.recNo(), 1); // the row before it went
        } else if (use == QLatin1String("next")) {
            t.next();
            // After the original R01 row comes r01.
            QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("r01"));
            t.prior();
        } else if (use == QLatin1String("value")) {
            QCOMPARE(t.value(0, status).toString(), QStringLiteral("edited"));
            // value(row, column) is how a view reads cells. Zero-based row 5 is the row the other
            // dataset appended.
            QCOMPARE(t.value(5, route).toString(), QStringLiteral("NEW"));
        } else if (use == QLatin1String("edit")) {
            t.edit();
            t.fieldByName(QStringLiteral("Picker_name")).setAsString(QStringLiteral("Dao"));
            t.post();
            // The edit applies to the freshly read row, so the stored row carries both the other
            // dataset's status and the new picker.
            QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Status = 'edited' AND "
                                                          "Picker_name = 'Dao'")),
                     1);
        }
        // Whatever the use was, it caused a read, and from then on the dataset shows the fresh
        // rows.
        QVERIFY(t.rowsFetched() > before);
        QCOMPARE(t.recNo(), 1);
        QCOMPARE(t.recordCount(), 6);
        QCOMPARE(t.fieldByName(QStringLiteral("Status")).asString(), QStringLiteral("edited"));
        t.last();
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("NEW"));
    }

    // A view bound after the refresh was put off shows the rows as they are now, taken in one reset.
    void refreshWhenUsedThenBoundToView() {
        Table t(kMainAlias, kBagTable);
        t.open();
        const int status = t.fieldIndex(QStringLiteral("Status"));
        // Two writes through exec, on rowids 1 and 2, which the dataset is not told about.
        Database::exec(kMainAlias, QStringLiteral("UPDATE TbBagRcv SET Status = 'edited' WHERE rowid = 1"));
        Database::exec(kMainAlias, QStringLiteral("DELETE FROM TbBagRcv WHERE rowid = 2"));
        t.refreshWhenUsed();
        DataSetModel model;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Binding the model is the first use. The deferred read happens inside a single model
        // reset, giving five rows with the edited status on row 0.
        model.setDataSet(&t);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.data(model.index(0, status)).toString(), QStringLiteral("edited"));
    }

    // A dataset a view shows (anything following its rows) is refreshed at once.
    void refreshWhenUsedRefreshesShownDataSetAtOnce() {
        Table t(kMainAlias, kBagTable);
        t.open();
        // The spy connects to dataReset, and that connection makes the dataset count as shown. So
        // refreshWhenUsed refreshes at once and emits one reset.
        QSignalSpy shown(&t, &DataSet::dataReset);
        Database::exec(kMainAlias, QStringLiteral("UPDATE TbBagRcv SET Status = 'edited' WHERE rowid = 1"));
        t.refreshWhenUsed();
        QCOMPARE(shown.count(), 1);
        const qint64 after = t.rowsFetched();
        QCOMPARE(t.fieldByName(QStringLiteral("Status")).asString(), QStringLiteral("edited"));
        // Reading a field afterwards fetches nothing more, because the refresh has already
        // happened.
        QCOMPARE(t.rowsFetched(), after);
    }

    void failedWriteRaisesAndKeepsEdit() {
        Database::exec(kMainAlias, QStringLiteral("CREATE TABLE Strict (Name TEXT NOT NULL, Qty INTEGER)"));
        Table t(kMainAlias, QStringLiteral("Strict"));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("Qty")).setAsInteger(1);
        try {
            // Name is NOT NULL and was never set. The post fails with the engine's message, which
            // names that constraint.
            t.post();
            QFAIL("no error");
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("NOT NULL")), qPrintable(e.message()));
        }
        // A failed post leaves the dataset in Insert with its values kept, so the missing value
        // can be set and the row posted again.
        QCOMPARE(t.state(), DataSetState::Insert);
        t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("ok"));
        t.post();
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM Strict")), 1);
    }

    void queryParametersAreBoundLiterally_data() {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<int>("count");
        // The value with quotes matches exactly one row. The SQL-shaped value is compared as text
        // and matches none. The plain picker name is on four rows.
        QTest::newRow("quotes") << "O'Neil \"Jo\"" << 1;
        QTest::newRow("injection") << "x' or '1'='1" << 0;
        QTest::newRow("plain") << "Anan" << 4;
    }
    void queryParametersAreBoundLiterally() {
        QFETCH(QString, picker);
        QFETCH(int, count);
        // The table is named in quotes, with a .DB ending and mixed case. The SQL uses :Picker
        // while setParam uses picker, so parameter names are matched without case.
        Query q(kMainAlias, QStringLiteral("select * from \"tbbagrcv.DB\" where Picker_name = :Picker and "
                                           "PICK_Time <> '00:00:00' order by Route_name"));
        q.setParam(QStringLiteral("picker"), picker);
        q.open();
        QCOMPARE(q.recordCount(), count);
    }

    void queryKeepsItsOrderAndLiveQueryEdits() {
        Query sorted(kMainAlias, QStringLiteral("select Route_name, count(*) as n from TbBagRcv.db group by "
                                                "Route_name order by Route_name desc"));
        sorted.open();
        // Descending binary order puts lower-case r01 first and O'Hara last.
        QCOMPARE(column(sorted, QStringLiteral("Route_name")), QStringList({"r01", "R02", "R010", "R01", "O'Hara"}));
        QCOMPARE(sorted.fieldByName(QStringLiteral("n")).asInteger(), 1); // last row: "O'Hara"
        sorted.last();
        // This query was never set live, so edit raises.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, sorted.edit());

        Query live(kMainAlias, QStringLiteral("select * from tbBagRcv where Route_name = :r"));
        live.setRequestLive(true);
        live.setParam(QStringLiteral("r"), QStringLiteral("R01"));
        live.open();
        // The live query shows the two R01 rows in table order.
        QCOMPARE(column(live, QStringLiteral("Pickup_date")), QStringList({"2024/01/05", "2024/01/04"}));
        live.last();
        live.edit();
        live.fieldByName(QStringLiteral("Count_num")).setAsInteger(3);
        live.post();
        live.append();
        live.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("R01"));
        // The appended row meets the where and becomes row 3.
        live.post();
        QCOMPARE(live.recNo(), 3);
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Route_name='R01'")), 3);
        // Reads the single Count_num of the earlier R01 pickup, which the edit on the last live
        // row set to 3.
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT Count_num FROM TbBagRcv WHERE Pickup_date='2024/01/04'")),
                 3);

        Query notLive(kMainAlias, QStringLiteral("select * from TbBagRcv"));
        notLive.open();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, notLive.edit());

        Query del(kMainAlias, QStringLiteral("delete from TbBagRcv.DB where Route_name = :r"));
        // The name is given with a colon and in another case. Both original R01 rows and the
        // appended one are deleted, and 7 - 3 leaves 4.
        del.setParam(QStringLiteral(":R"), QStringLiteral("R01"));
        del.execSql();
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv")), 4);
    }

    void batchCopyCreatesAndReplaces() {
        Table src(kMainAlias, QStringLiteral("TbBagRcv.DB"));
        src.open();
        // Creates table 1 in the archive file with the source's columns and rows.
        batchCopyTable(kMainAlias, QStringLiteral("TbBagRcv.DB"), kArchiveAlias, QStringLiteral("1"));
        const auto columns = Database::tableColumns(kArchiveAlias, QStringLiteral("1"));
        QCOMPARE(columns, Database::tableColumns(kMainAlias, kBagTable));
        Table copy(kArchiveAlias, QStringLiteral("1"));
        copy.open();
        // column(src) rewinds src and leaves it at eof; src.first below brings it back.
        QCOMPARE(column(copy, QStringLiteral("Picker_name")), column(src, QStringLiteral("Picker_name")));
        copy.first();
        QCOMPARE(copy.fieldByName(QStringLiteral("Receive_num")).asInteger(), 3);
        copy.next();
        QCOMPARE(copy.fieldByName(QStringLiteral("Bag_equ")).asBoolean(), true);
        // Closed before the second copy replaces the table under it.
        copy.close();

        // A second copy replaces the table with the rows as they are now.
        src.first();
        // The first row is deleted and the copy is made again. The archive table is replaced, not
        // added to: 5 rows, the first now R01.
        src.deleteRecord();
        batchCopyTable(kMainAlias, kBagTable, kArchiveAlias, QStringLiteral("1.db"));
        copy.open();
        QCOMPARE(copy.recordCount(), 5);
        QCOMPARE(copy.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R01"));

        // An archive alias whose folder is missing: the copy raises the engine's error.
        Database::registerAlias(QStringLiteral("Gone"), m_dir->filePath(QStringLiteral("no/such/dir/x.sqlite")));
        // The destination file cannot be created in a folder that does not exist, and the engine's
        // error comes out as EDatabaseError.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 batchCopyTable(kMainAlias, kBagTable, QStringLiteral("Gone"), QStringLiteral("1")));
    }

    // Copies between two files go through a connection kept from one copy to the next: a later copy still reads
    // the source and writes the destination that the aliases name then, and never writes into a file that the
    // destination's own connection no longer has open.
    void batchCopyFollowsTheAliasesFiles_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shown");     // the destination's connection reads the first copy meanwhile
        QTest::addColumn<int>("rows");       // rows of the copy that follows, -1: refused
        QTest::addColumn<int>("rowsAtPath"); // rows in the file at the first copy's path then (-1: no such table)
        // The first main row is deleted between the copies, so the second copy holds 5 rows.
        QTest::newRow("nothing changed") << "none" << true << 5 << 5;
        // The archive alias now names archive2, so the second copy goes there (5 rows) and the old
        // file keeps the first copy's 6.
        QTest::newRow("archive alias on another file") << "destination" << false << 5 << 6;
        // main now names main2, built afresh with its first two rows deleted, so 4 rows reach the
        // archive.
        QTest::newRow("main alias on another file") << "source" << true << 4 << 4;
        // The file put in its place was copied without the log holding the table: it has none.
        QTest::newRow("archive file replaced while shown") << "replaced" << true << -1 << -1;
        QTest::newRow("archive file replaced, nothing open on it") << "replaced" << false << 5 << 5;
    }
    void batchCopyFollowsTheAliasesFiles() {
        QFETCH(QString, change);
        QFETCH(bool, shown);
        QFETCH(int, rows);
        QFETCH(int, rowsAtPath);
        // Counts the rows of table 1 through a throwaway connection. It gives -1 when the file
        // won't open or has no such table.
        auto rowsIn = [](const QString& file) {
            int n = -1;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
                db.setDatabaseName(file);
                if (db.open()) {
                    QSqlQuery q(db);
                    if (q.exec(QStringLiteral("SELECT count(*) FROM \"1\"")) && q.next())
                        n = q.value(0).toInt();
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("peek"));
            return n;
        };
        const QString archive = m_dir->filePath(QStringLiteral("archive.sqlite"));
        // The first copy opens the kept connection between the two files that the later copy
        // reuses.
        batchCopyTable(kMainAlias, kBagTable, kArchiveAlias, QStringLiteral("1"));
        QCOMPARE(rowsIn(archive), 6);
        Table copy(kArchiveAlias, QStringLiteral("1"));
        if (shown) {
            copy.open();
            QCOMPARE(copy.recordCount(), 6);
        }
        // Deleted after the first copy, so every later copy from this main file has one row fewer.
        Database::exec(kMainAlias, QStringLiteral("DELETE FROM TbBagRcv WHERE rowid = 1"));

        QString destination = archive;
        if (change == QLatin1String("destination")) {
            destination = m_dir->filePath(QStringLiteral("archive2.sqlite"));
            Database::registerAlias(kArchiveAlias, destination);
        } else if (change == QLatin1String("source")) {
            Database::registerAlias(kMainAlias, m_dir->filePath(QStringLiteral("main2.sqlite")));
            createBags();
            Database::exec(kMainAlias, QStringLiteral("DELETE FROM TbBagRcv WHERE rowid <= 2"));
        } else if (change == QLatin1String("replaced")) {
            const QString other = m_dir->filePath(QStringLiteral("other.sqlite"));
            // The archive is swapped for a copy of its main file alone. Its -wal and -shm files
            // are deleted, so whatever only the log held is not in the file now at the path.
            QVERIFY(QFile::copy(archive, other));
            QVERIFY(QFile::remove(archive));
            QFile::remove(archive + QStringLiteral("-wal"));
            QFile::remove(archive + QStringLiteral("-shm"));
            QVERIFY(QFile::rename(other, archive));
        }
        // A refused copy must leave the file at the path as it was.
        if (rows < 0) {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                     batchCopyTable(kMainAlias, kBagTable, kArchiveAlias, QStringLiteral("1")));
            QCOMPARE(rowsIn(archive), rowsAtPath);
            return;
        }
        batchCopyTable(kMainAlias, kBagTable, kArchiveAlias, QStringLiteral("1"));
        QCOMPARE(rowsIn(destination), rows);
        QCOMPARE(rowsIn(archive), rowsAtPath);
        // Reopening reads the destination the alias names now.
        copy.close();
        copy.open();
        QCOMPARE(copy.recordCount(), rows);
    }

    // Rows spread over many pages, with holes in the rowids: every way of moving reaches the row the table
    // order puts there, and edits and deletions keep the cursor on the right neighbour.
    void cursorOverManyRowsFollowsTableOrder_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("where");
        QTest::newRow("all rows") << ""
                                  << "1";
        QTest::newRow("filtered") << "tag='T3'and flag='True'"
                                  << "tag='T3' AND flag=1";
    }
    void cursorOverManyRowsFollowsTableOrder() {
        QFETCH(QString, filter);
        QFETCH(QString, where);
        // 5000 rows minus every fifth leaves 4000, with holes in the rowids.
        createBig(5000);
        Database::exec(kMainAlias, QStringLiteral("DELETE FROM Big WHERE n % 5 = 0"));
        Table t(kMainAlias, QStringLiteral("Big"));
        t.open();
        if (!filter.isEmpty()) {
            t.setFilterText(filter);
            t.setFiltered(true);
        }
        // Rowid order is the table order the dataset must follow.
        const QString select = QStringLiteral("SELECT n FROM Big WHERE %1 ORDER BY rowid").arg(where);
        QList<int> expected = numbersOf(select);
        QCOMPARE(t.recordCount(), expected.size());

        QList<int> forward;
        for (t.first(); !t.eof(); t.next())
            forward.append(currentN(t));
        QCOMPARE(forward, expected);
        QList<int> backward;
        t.last();
        while (true) {
            // Walking back with prior from the last row must give the same list.
            backward.prepend(currentN(t));
            if (t.recNo() == 1)
                break;
            t.prior();
        }
        QCOMPARE(backward, expected);
        const int n = int(expected.size());
        // Positions at both ends, mid-table, near the start, 250 from the end and one derived from
        // 777. Each is reached by setRecNo and read again with value(row, column), whose row is
        // zero-based.
        for (int recNo : {n, 1, n / 2, 3, n - 250, 1 + 777 % n}) {
            t.setRecNo(recNo);
            QCOMPARE(currentN(t), expected.at(recNo - 1));
            QCOMPARE(t.value(recNo - 1, t.fieldIndex(QStringLiteral("n"))).toInt(), expected.at(recNo - 1));
        }
        // Unfiltered, 4000 rows give k = 2666, so the locate must land on position 2667.
        const int k = expected.size() * 2 / 3;
        QVERIFY(t.locate(QStringLiteral("n"), {expected.at(k)}));
        QCOMPARE(t.recNo(), k + 1);

        // An edit in the middle that leaves the filter (or not), then a deletion: the cursor goes to the next row.
        t.edit();
        // Unfiltered, the new tag keeps the row in place. Filtered, the row leaves the filter and
        // the next one moves into its position.
        t.fieldByName(QStringLiteral("tag")).setAsString(QStringLiteral("moved"));
        t.post();
        if (!filter.isEmpty())
            expected.removeAt(k);
        QCOMPARE(t.recordCount(), expected.size());
        QCOMPARE(t.recNo(), k + 1);
        if (!filter.isEmpty())
            QCOMPARE(currentN(t), expected.at(k));
        // The row after the current one is deleted. The cursor then moves to the row after it, at
        // the same position.
        t.setRecNo(k + 2);
        t.deleteRecord();
        expected.removeAt(k + 1);
        QCOMPARE(currentN(t), expected.at(k + 1));
        QCOMPARE(t.recordCount(), expected.size());
        // refresh keeps the cursor on the same row and position, and a full walk matches the list
        // again.
        t.refresh();
        QCOMPARE(t.recNo(), k + 2);
        QCOMPARE(currentN(t), expected.at(k + 1));
        forward.clear();
        for (t.first(); !t.eof(); t.next())
            forward.append(currentN(t));
        QCOMPARE(forward, expected);
    }

    // A table of 100,000 rows is opened, counted, moved over, searched, filtered, appended to and refreshed
    // without being read whole.
    void largeTableIsNotReadWhole() {
        const int rows = 100000;
        createBig(rows);
        Table t(kMainAlias, QStringLiteral("Big.db"));
        t.open();
        QCOMPARE(t.recordCount(), rows);
        t.last();
        QCOMPARE(currentN(t), rows);
        t.first();
        // From row 1, moving 60000 lands on row 60001, whose n is 60001.
        QCOMPARE(t.moveBy(60000), 60000);
        QCOMPARE(currentN(t), 60001);
        // value takes a zero-based row, so row 99990 is the row with n = 99991.
        QCOMPARE(t.value(99990, t.fieldIndex(QStringLiteral("n"))).toInt(), 99991);
        QVERIFY(t.locate(QStringLiteral("n"), {99999}));
        QCOMPARE(t.recNo(), 99999);
        // Both values are prefixes matched without case. In rowid order, the n values whose text
        // starts with 2000 are 2000 (tag T5), then 20000, 20001 and 20002 (T1 to T3), so 20003
        // with T4 is the first hit.
        QVERIFY(t.locate(QStringLiteral("tag;n"), {QStringLiteral("t4"), 2000}, loCaseInsensitive | loPartialKey));
        QCOMPARE(currentN(t), 20003); // the first n in table order beginning with 2000 whose tag is T4
        t.setFilterText(QStringLiteral("tag='T3'"));
        t.setFiltered(true);
        // The filtered count must equal a direct count on disk.
        QCOMPARE(t.recordCount(), countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM Big WHERE tag='T3'")));
        // Switching the filter on rewinds to the first T3 row in table order, n = 3.
        QCOMPARE(currentN(t), 3);
        t.setFiltered(false);
        // A refresh after the dataset's own post reads nothing again.
        t.last();
        QCOMPARE(currentN(t), rows);
        const qint64 before = t.rowsFetched();
        t.append();
        t.fieldByName(QStringLiteral("n")).setAsInteger(rows + 1);
        // The dataset knows about its own post, so the refresh that follows reads no rows and the
        // fetch counter stays the same.
        t.postAndRefresh();
        QCOMPARE(t.rowsFetched(), before);
        QCOMPARE(t.recordCount(), rows + 1);
        QCOMPARE(currentN(t), rows + 1);
        QCOMPARE(t.recNo(), rows + 1);
        qInfo("rows fetched for a 100,000-row table: %lld", t.rowsFetched());
        // Fewer than 3000 rows may be read over all these moves, far below the table's 100,000.
        QVERIFY2(t.rowsFetched() < 3000, qPrintable(QString::number(t.rowsFetched())));
    }

    // A running sum over a table stays right whatever wrote last: the dataset's own append, its own edit, a
    // rolled-back append, another statement of this program, or another connection.
    void sumFollowsEveryWriter_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<qint64>("expected");
        // Receive_num of the six receipts sums to 16.
        QTest::newRow("own append") << "append" << qint64(16 + 7);
        // The first row's 3 becomes 10, so 16 - 3 + 10 = 23.
        QTest::newRow("own edit") << "edit" << qint64(16 - 3 + 10);
        // The scope ends without commit, so the appended 7 is rolled back and the sum stays 16.
        QTest::newRow("rolled-back append") << "rollback" << qint64(16);
        QTest::newRow("statement of this program") << "exec" << qint64(16 + 100);
        QTest::newRow("another connection") << "other" << qint64(16 + 1000);
    }
    void sumFollowsEveryWriter() {
        QFETCH(QString, writer);
        QFETCH(qint64, expected);
        Table t(kMainAlias, kBagTable);
        t.open();
        // One sum per field named, in the same order; here only Receive_num.
        QCOMPARE(t.sumOf({QStringLiteral("Receive_num")}).value(0), qint64(16));
        if (writer == QLatin1String("append")) {
            t.append();
            t.fieldByName(QStringLiteral("Receive_num")).setAsInteger(7);
            t.post();
        } else if (writer == QLatin1String("edit")) {
            t.first();
            t.edit();
            t.fieldByName(QStringLiteral("Receive_num")).setAsInteger(10);
            t.post();
        } else if (writer == QLatin1String("rollback")) {
            Transaction tx;
            t.append();
            t.fieldByName(QStringLiteral("Receive_num")).setAsInteger(7);
            t.post();
        } else if (writer == QLatin1String("exec")) {
            // min(rowid) picks the first row, the one holding 3.
            Database::exec(kMainAlias, QStringLiteral("UPDATE TbBagRcv SET Receive_num = Receive_num + 100 WHERE "
                                                      "rowid = (SELECT min(rowid) FROM TbBagRcv)"));
        } else {
            const QString name = QStringLiteral("second writer");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(Database::aliasFile(kMainAlias));
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("UPDATE TbBagRcv SET Receive_num = Receive_num + 1000 WHERE rowid = "
                                              "(SELECT min(rowid) FROM TbBagRcv)")));
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        QCOMPARE(t.sumOf({QStringLiteral("Receive_num")}).value(0), expected);
    }

    // Switching a filter to the state it is already in only puts the cursor on the first row let through: the
    // rows it then holds are those on disk, also when someone else wrote since they were read.
    void filterLeftAsItIs_data() {
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("expected"); // rows let through afterwards
        // Big(20): tags cycle T0..T6, so three rows are tagged T3 (n = 3, 10, 17).
        QTest::newRow("on, nothing written") << true << "none" << 3;
        // The inserted row is tagged T3, so one more row passes the filter.
        QTest::newRow("on, a statement of this program") << true << "exec" << 4;
        QTest::newRow("on, another connection") << true << "other" << 4;
        // With the filter off, all 20 rows show, and one more once any writer has inserted.
        QTest::newRow("off, nothing written") << false << "none" << 20;
        QTest::newRow("off, a statement of this program") << false << "exec" << 21;
        QTest::newRow("off, another connection") << false << "other" << 21;
    }
    void filterLeftAsItIs() {
        QFETCH(bool, filtered);
        QFETCH(QString, writer);
        QFETCH(int, expected);
        createBig(20);
        Table t(kMainAlias, QStringLiteral("Big"));
        t.open();
        t.setFilterText(QStringLiteral("tag='T3'"));
        t.setFiltered(filtered);
        // Starting from the last row makes the rewind to row 1 visible.
        t.last();
        QVERIFY(t.recNo() > 1);
        const QString insert = QStringLiteral("INSERT INTO Big VALUES (0, 'T3', 0)");
        if (writer == QLatin1String("exec")) {
            Database::exec(kMainAlias, insert);
        } else if (writer == QLatin1String("other")) {
            const QString name = QStringLiteral("second writer");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(Database::aliasFile(kMainAlias));
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(insert));
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        // Setting the state the filter already has still rewinds and reads the rows on disk again.
        t.setFiltered(filtered);
        QCOMPARE(t.filtered(), filtered);
        QCOMPARE(t.recNo(), 1);
        QVERIFY(t.bof());
        QCOMPARE(t.recordCount(), expected);
        QCOMPARE(t.fieldByName(QStringLiteral("n")).asInteger(), filtered ? 3 : 1);
        // The rows held are the new ones to the end.
        t.last();
        QCOMPARE(t.recNo(), expected);
        // The inserted row, n = 0, comes last in table order. Without it the last row is n = 17
        // filtered or 20 unfiltered.
        QCOMPARE(t.fieldByName(QStringLiteral("n")).asInteger(),
                 writer == QLatin1String("none") ? (filtered ? 17 : 20) : 0);
    }

    // Statements run on SQLite's own handle bind and read values as Qt's SQLite driver does, and a failure is
    // told with SQLite's reason; the statement works again afterwards.
    void keptRowsTypedAsQt_data() {
        QTest::addColumn<QVariant>("bound");
        QTest::addColumn<QString>("stored"); // SQLite's type of the bound value
        // 2 to the power 40 does not fit in 32 bits and must still be stored as an integer.
        QTest::newRow("whole number") << QVariant(qlonglong(1) << 40) << "integer";
        QTest::newRow("int") << QVariant(-7) << "integer";
        QTest::newRow("truth") << QVariant(true) << "integer";
        QTest::newRow("real") << QVariant(2.5) << "real";
        QTest::newRow("text") << QVariant(QStringLiteral("ตลาดสด 7")) << "text";
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << "text";
        QTest::newRow("no value") << QVariant() << "null";
        // A typed null and a null QString must bind as SQL NULL, while an empty QString binds as
        // empty text.
        QTest::newRow("null of a type") << QVariant(QMetaType::fromType<QString>()) << "null";
        QTest::newRow("null text") << QVariant(QString()) << "null";
        QTest::newRow("null bytes") << QVariant(QByteArray()) << "null";
        // Three bytes with a zero in the middle must be stored whole, as a blob.
        QTest::newRow("bytes") << QVariant(QByteArray("a\0b", 3)) << "blob";
    }
    void keptRowsTypedAsQt() {
        QFETCH(QVariant, bound);
        QFETCH(QString, stored);
        Database::exec(kMainAlias, QStringLiteral("CREATE TABLE V (v)"));
        {
            // Writes through kept rows need an open transaction; writeOutsideTransaction shows the
            // refusal otherwise.
            Transaction tx(kMainAlias);
            Database::runKeptRows(kMainAlias, QStringLiteral("INSERT INTO V VALUES (?)"), {bound}, [](KeptRows& q) {
                QCOMPARE(q.numRowsAffected(), 1);
                // The table is new, so the first insert gets rowid 1.
                QCOMPARE(q.lastInsertId(), qint64(1));
            });
            tx.commit();
        }
        // The reference is the same row read through Qt's driver, together with SQLite's typeof.
        QSqlQuery qt(Database::connection(kMainAlias));
        QVERIFY(qt.exec(QStringLiteral("SELECT v, typeof(v) FROM V")));
        QVERIFY(qt.next());
        QCOMPARE(qt.value(1).toString(), stored);
        bool read = false;
        Database::runKeptRows(kMainAlias, QStringLiteral("SELECT v FROM V"), {}, [&](KeptRows& q) {
            QVERIFY(q.next());
            const QVariant v = q.value(0);
            // Type, nullness and value must each equal what Qt's driver returns for the same cell.
            QCOMPARE(v.typeId(), qt.value(0).typeId());
            QCOMPARE(v.isNull(), qt.value(0).isNull());
            QCOMPARE(v, qt.value(0));
            QVERIFY(!q.next());
            read = true;
        });
        QVERIFY(read);
        qt.finish();
    }

    // Every write reaches the file through the commit that checks the file is still the program's: a write that
    // would commit on its own is refused, and a post, a delete or a statement run outside any transaction gets
    // one of its own, so it is refused too once the file at the path is another.
    void writeOutsideTransaction_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("replaced"); // the file at the path replaced by a copy first
        QTest::addColumn<bool>("stored");
        // The kept-rows, kept and plain run calls all refuse a write when no transaction is open.
        QTest::newRow("kept rows statement") << "kept rows" << false << false;
        QTest::newRow("kept statement") << "kept" << false << false;
        QTest::newRow("plain run") << "run" << false << false;
        QTest::newRow("exec") << "exec" << false << true;
        // With the file swapped for a copy, even exec, which opens its own transaction, is refused
        // at commit, because the file at the path is no longer the one the program opened.
        QTest::newRow("exec, file replaced") << "exec" << true << false;
        QTest::newRow("post") << "post" << false << true;
        QTest::newRow("post, file replaced") << "post" << true << false;
        QTest::newRow("delete, file replaced") << "delete" << true << false;
    }
    void writeOutsideTransaction() {
        QFETCH(QString, how);
        QFETCH(bool, replaced);
        QFETCH(bool, stored);
        Table bags(kMainAlias, kBagTable);
        bags.open();
        if (replaced) {
            const QString file = Database::aliasFile(kMainAlias);
            // A TRUNCATE checkpoint first moves everything in the write-ahead log into the main
            // file, so the copy holds all six rows before the file at the path is swapped for it.
            Database::run(kMainAlias, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            QVERIFY(QFile::copy(file, file + QStringLiteral(".copy")));
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(file + QStringLiteral(".copy"), file));
        }
        const QString insert = QStringLiteral("INSERT INTO TbBagRcv (Route_name) VALUES ('R99')");
        QString error;
        try {
            if (how == QLatin1String("kept rows")) {
                Database::runKeptRows(kMainAlias, insert, {}, [](KeptRows&) {});
            } else if (how == QLatin1String("kept")) {
                Database::runKept(kMainAlias, insert, {}, [](QSqlQuery&) {});
            } else if (how == QLatin1String("run")) {
                Database::run(kMainAlias, insert);
            } else if (how == QLatin1String("exec")) {
                Database::exec(kMainAlias, insert);
            } else if (how == QLatin1String("post")) {
                bags.append();
                bags.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("R99"));
                bags.post();
            } else {
                bags.last();
                bags.deleteRecord();
            }
        } catch (const EDatabaseError& e) {
            error = e.message();
        }
        // An error is expected exactly when the row is not stored.
        QCOMPARE(error.isEmpty(), stored);
        if (!stored && !replaced)
            QVERIFY2(error.contains(QStringLiteral("outside a transaction was refused")), qPrintable(error));
        if (replaced)
            QVERIFY2(error.contains(QStringLiteral("was replaced by another file")), qPrintable(error));
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Route_name = 'R99'")),
                 stored ? 1 : 0);
        // Nothing is half done: the table has 7 rows when the insert was stored and still 6
        // otherwise.
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv")), stored ? 7 : 6);
        // Inside a transaction the same statement is stored with it.
        if (!replaced) {
            // Inside a transaction the same kept-rows insert is accepted, adding one more R99 row
            // at the commit.
            Transaction tx(kMainAlias);
            Database::runKeptRows(kMainAlias, insert, {}, [](KeptRows&) {});
            tx.commit();
            QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Route_name = 'R99'")),
                     stored ? 2 : 1);
        }
    }

    void keptRowsFailureThenNext() {
        const QString select = QStringLiteral("SELECT n FROM Later WHERE n > ?");
        try {
            // The message from SQLite names the table that doesn't exist.
            Database::runKeptRows(kMainAlias, select, {0}, [](KeptRows&) {});
            QFAIL("no error for a missing table");
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("no such table: Later")), qPrintable(e.message()));
        }
        try {
            // Two values for one placeholder are refused with the text Qt's driver gives in the
            // same case.
            Database::runKeptRows(kMainAlias, QStringLiteral("SELECT ?"), {1, 2}, [](KeptRows&) {});
            QFAIL("no error for a value too many");
        } catch (const EDatabaseError& e) {
            QCOMPARE(e.message(), QStringLiteral("Parameter count mismatch"));
        }
        // After the earlier failure, the same statement text must run normally once the table
        // exists.
        Database::exec(kMainAlias, QStringLiteral("CREATE TABLE Later (n INTEGER)"));
        Database::exec(kMainAlias, QStringLiteral("INSERT INTO Later VALUES (1), (2), (3)"));
        // The same text, and the same text again while it is being read.
        QList<qlonglong> outer, inner;
        // With n > 1 the outer loop reads 2 and 3. For each of them, the same text with n > 2 runs
        // nested and reads 3, so inner ends as {3, 3}. The nested run must not disturb the outer
        // read.
        Database::runKeptRows(kMainAlias, select, {1}, [&](KeptRows& q) {
            while (q.next()) {
                outer.append(q.value(0).toLongLong());
                Database::runKeptRows(kMainAlias, select, {2}, [&](KeptRows& r) {
                    while (r.next())
                        inner.append(r.value(0).toLongLong());
                });
            }
        });
        QCOMPARE(outer, (QList<qlonglong>{2, 3}));
        QCOMPARE(inner, (QList<qlonglong>{3, 3}));
        // A statement left half-read holds no read snapshot: another connection's commit is seen next.
        Database::runKeptRows(kMainAlias, select, {0}, [](KeptRows& q) { QVERIFY(q.next()); });
        // The previous statement was left after one row. Another connection now commits a fourth
        // row.
        const QString name = QStringLiteral("second writer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(Database::aliasFile(kMainAlias));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Later VALUES (4)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        qlonglong seen = 0;
        Database::runKeptRows(kMainAlias, QStringLiteral("SELECT count(*) FROM Later"), {},
                              [&](KeptRows& q) { seen = q.next() ? q.value(0).toLongLong() : -1; });
        // Three rows plus the other connection's one make 4. The half-read statement held no
        // snapshot that hid the commit.
        QCOMPARE(seen, qlonglong(4));
    }

    // A live query with a "where": a row appended that the "where" does not select stays the current row, last,
    // until a refresh; moving off it, editing and deleting reach the rows the user sees, wherever the window of
    // rows held stands.
    void appendOutsideLiveWhereStaysCurrent_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("fromFirst");
        QTest::newRow("100 rows, cursor last") << 100 << false;
        QTest::newRow("100 rows, cursor first") << 100 << true;
        QTest::newRow("300 rows, cursor last") << 300 << false;
        QTest::newRow("300 rows, cursor first") << 300 << true;
    }
    void appendOutsideLiveWhereStaysCurrent() {
        QFETCH(int, rows);
        QFETCH(bool, fromFirst);
        // Two rows per i, one on each day, with Amount i and -i, interleaved. The rows the where
        // selects therefore lie at every other rowid.
        Database::exec(kMainAlias, QStringLiteral("CREATE TABLE Pay (AmountDay TEXT, Amount INTEGER)"));
        {
            Transaction tx;
            for (int i = 1; i <= rows; ++i) {
                Database::exec(kMainAlias, QStringLiteral("INSERT INTO Pay VALUES ('2024/01/05', ?)"), {i});
                Database::exec(kMainAlias, QStringLiteral("INSERT INTO Pay VALUES ('2024/01/06', ?)"), {-i});
            }
            tx.commit();
        }
        Query q(kMainAlias, QStringLiteral("select * from Pay where AmountDay = :AmountDay"));
        q.setRequestLive(true);
        q.setParam(QStringLiteral("AmountDay"), QStringLiteral("2024/01/05"));
        q.open();
        const auto amount = [&] { return q.fieldByName(QStringLiteral("Amount")).asInteger(); };
        if (fromFirst)
            q.first();
        else
            q.last();
        // The new row's AmountDay is outside the where.
        q.append();
        q.fieldByName(QStringLiteral("AmountDay")).setAsString(QStringLiteral("2024/01/07"));
        q.fieldByName(QStringLiteral("Amount")).setAsInteger(9999);
        q.prior(); // posts the new row, then moves up from it
        QCOMPARE(q.recordCount(), rows + 1);
        // With rows = 100 this gives 101 rows and the cursor on row 100, Amount 100. The new row
        // stays as row 101 until a refresh.
        QCOMPARE(q.recNo(), rows);
        QCOMPARE(amount(), rows);
        q.next();
        QCOMPARE(q.recNo(), rows + 1);
        QCOMPARE(amount(), 9999);
        QCOMPARE(q.value(rows, q.fieldIndex(QStringLiteral("Amount"))).toInt(), 9999);
        q.prior();
        q.edit();
        q.fieldByName(QStringLiteral("Amount")).setAsInteger(rows * 10);
        q.post();
        q.next();
        q.deleteRecord(); // the new row, not an existing one
        // The new row is gone from disk. The edit that set row 100's Amount to 1000 is stored on
        // the last row of the selected day.
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM Pay WHERE Amount = 9999")), 0);
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM Pay")), 2 * rows);
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT Amount FROM Pay WHERE AmountDay = '2024/01/05' ORDER BY "
                                                      "rowid DESC LIMIT 1")),
                 rows * 10);
        QCOMPARE(q.recordCount(), rows);
        QCOMPARE(q.recNo(), rows);
        QCOMPARE(amount(), rows * 10);

        // Once refreshed the query holds what its "where" selects.
        q.append();
        q.fieldByName(QStringLiteral("AmountDay")).setAsString(QStringLiteral("2024/01/07"));
        q.post();
        QCOMPARE(q.recordCount(), rows + 1);
        q.refresh();
        // After the refresh, the second appended row, stored but outside the where, is gone from
        // the dataset: the count is back to rows.
        QCOMPARE(q.recordCount(), rows);
        QCOMPARE(q.recNo(), rows);
        QCOMPARE(amount(), rows * 10);
    }

    // An append that the filter rejects leaves an empty filtered dataset at its end and its beginning.
    void appendRejectedByFilterOfEmptyDataset_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("table") << "table";
        QTest::newRow("live where") << "live where";
        QTest::newRow("read whole") << "ordered";
    }
    void appendRejectedByFilterOfEmptyDataset() {
        QFETCH(QString, kind);
        createBig(10);
        const auto ds = openBig(kind);
        ds->setFilterText(QStringLiteral("tag='none'"));
        ds->setFiltered(true);
        QVERIFY(ds->isEmpty());
        ds->append();
        ds->fieldByName(QStringLiteral("n")).setAsInteger(11);
        ds->fieldByName(QStringLiteral("tag")).setAsString(QStringLiteral("T4"));
        // The row is stored but rejected by the filter. The dataset stays empty, with recNo 0 and
        // both ends set.
        ds->post();
        QCOMPARE(ds->recordCount(), 0);
        QVERIFY(ds->eof());
        QVERIFY(ds->bof());
        QVERIFY(ds->isEmpty());
        QCOMPARE(ds->recNo(), 0);
        int read = 0;
        // The usual read-until-eof loop runs zero times.
        while (!ds->eof()) {
            read += ds->fieldByName(QStringLiteral("n")).asInteger();
            ds->next();
        }
        QCOMPARE(read, 0);
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM Big WHERE n = 11 AND tag = 'T4'")), 1);
        ds->setFiltered(false);
        // With the filter off, the stored row comes last.
        ds->last();
        QCOMPARE(currentN(*ds), 11);
    }

    // A row edited out of a live query's "where" stays in its place until a refresh: positions, the last row and
    // locate agree with the rows shown.
    void rowEditedOutOfLiveWhereKeepsPositions() {
        createBig(1000);
        const auto ds = openBig(QStringLiteral("live where"));
        const int rows = ds->recordCount();
        // 1000 rows minus the 333 multiples of 3 leaves 667.
        QCOMPARE(rows, 667);
        ds->setRecNo(10);
        // Rows 1 to 10 hold n = 1, 2, 4, 5, 7, 8, 10, 11, 13, 14, so edited is 14.
        const int edited = currentN(*ds);
        ds->edit();
        // 3000 is a multiple of 3, so the row no longer meets the where. It stays at position 10
        // until a refresh.
        ds->fieldByName(QStringLiteral("n")).setAsInteger(3000);
        ds->post();
        QCOMPARE(ds->recordCount(), rows);
        QCOMPARE(ds->recNo(), 10);
        QCOMPARE(currentN(*ds), 3000);
        // The rows shown are those the where selects plus the edited row in its old place, in
        // rowid order.
        const QList<int> shown =
            numbersOf(QStringLiteral("SELECT n FROM Big WHERE n % 3 <> 0 OR n = 3000 ORDER BY rowid"));
        QCOMPARE(shown.size(), rows);
        QVERIFY(ds->locate(QStringLiteral("n"), {998}));
        QCOMPARE(ds->recNo(), int(shown.indexOf(998)) + 1);
        ds->last();
        QCOMPARE(currentN(*ds), 1000);
        // value with a zero-based row; column 0 is n.
        QCOMPARE(ds->value(rows - 1, 0).toInt(), 1000);
        ds->setRecNo(rows / 2);
        QCOMPARE(currentN(*ds), shown.at(rows / 2 - 1));
        QVERIFY(ds->locate(QStringLiteral("n"), {3000}));
        QCOMPARE(ds->recNo(), 10);
        ds->refresh();
        QCOMPARE(ds->recordCount(), rows - 1);
        QCOMPARE(ds->recNo(), 10);
        // After the refresh the edited row is gone and position 10 holds the next row. 14 % 3 is
        // 2, so that row is n = 14 + 2 = 16.
        QCOMPARE(currentN(*ds), edited + (edited % 3 == 1 ? 1 : 2));
    }

    // Another program deletes and adds rows: the next move counts the rows afresh and goes on from the row the
    // cursor was on, even when that row itself was deleted.
    void otherWriterSeenByNextMove_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("table") << "table";
        QTest::newRow("select all") << "query";
        QTest::newRow("live where") << "live where";
        QTest::newRow("read whole") << "ordered";
    }
    void otherWriterSeenByNextMove() {
        QFETCH(QString, kind);
        createBig(1000);
        const QString where = kind == QLatin1String("live where") ? QStringLiteral("n % 3 <> 0") : QStringLiteral("1");
        const QString select = QStringLiteral("SELECT n FROM Big WHERE %1 ORDER BY n").arg(where);
        const auto ds = openBig(kind);
        // Table example: row 500 holds n = 500. After n <= 100 is deleted, next lands on n = 501
        // at position 401.
        ds->setRecNo(500);
        const int at = currentN(*ds);
        otherConnection({QStringLiteral("DELETE FROM Big WHERE n <= 100")});
        ds->next();
        QList<int> expected = numbersOf(select);
        QCOMPARE(ds->recordCount(), expected.size());
        QCOMPARE(currentN(*ds), expected.at(expected.indexOf(at) + 1));
        QCOMPARE(ds->recNo(), int(expected.indexOf(at)) + 2);

        // The current row itself goes: the next move lands on the row after it.
        const int gone = currentN(*ds);
        const int after = expected.at(expected.indexOf(gone) + 1);
        // Removes the current row and adds n = 5000 (tag T1) at the end. 5000 is not a multiple of
        // 3, so the live where shows it too.
        otherConnection({QStringLiteral("DELETE FROM Big WHERE n = %1").arg(gone),
                         QStringLiteral("INSERT INTO Big VALUES (5000, 'T1', 1)")});
        // next from a deleted row goes to the row that followed it.
        ds->next();
        expected = numbersOf(select);
        QCOMPARE(ds->recordCount(), expected.size());
        QCOMPARE(currentN(*ds), after);
        QCOMPARE(ds->recNo(), int(expected.indexOf(after)) + 1);
        ds->last();
        QCOMPARE(currentN(*ds), 5000);
        QCOMPARE(ds->recNo(), expected.size());

        // A row deleted under an edit is not written elsewhere: the post says so.
        ds->setRecNo(3);
        const int edited = currentN(*ds);
        ds->edit();
        // Another program deletes the row under the edit before the post.
        otherConnection({QStringLiteral("DELETE FROM Big WHERE n = %1").arg(edited)});
        ds->fieldByName(QStringLiteral("tag")).setAsString(QStringLiteral("lost"));
        // The post raises instead of writing to some other row. The cancel ends the edit, and the
        // dataset then counts one row fewer.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->post());
        ds->cancel();
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM Big WHERE tag = 'lost'")), 0);
        QCOMPARE(ds->recordCount(), expected.size() - 1);
    }

    // A view asking for rows the dataset does not hold after another program wrote gets no row read by an old
    // position: an empty row, then the rows read afresh once control is back in the event loop.
    void viewAfterOtherWriterWaitsForFreshRows() {
        createBig(1000);
        Table t(kMainAlias, QStringLiteral("Big"));
        t.open();
        QSignalSpy reset(&t, &DataSet::dataReset);
        otherConnection({QStringLiteral("DELETE FROM Big WHERE n <= 100")});
        // Zero-based row 899 is asked for after 100 rows went elsewhere. The dataset returns an
        // empty value rather than reading by the old position.
        QVERIFY(t.value(899, 0).isNull());
        QCOMPARE(currentN(t), 1); // the cursor's row as it was read
        // QTRY_VERIFY runs the event loop until the reread's reset arrives or the wait times out.
        QTRY_VERIFY(reset.count() > 0);
        QCOMPARE(t.recordCount(), 900);
        QCOMPARE(t.value(899, 0).toInt(), 1000);
        QCOMPARE(t.recNo(), 1);
        // After the reread, row 1 holds n = 101.
        QCOMPARE(currentN(t), 101);
    }

    // After a rolled-back action a refresh puts the cursor back on the row it was on when the action began.
    void refreshAfterRollbackKeepsRow_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("action");
        // Six rows: two kinds times three actions. The read-whole kind is the ordered live query.
        for (const char* kind : {"table", "read whole"}) {
            for (const char* action : {"edit out of filter", "delete", "append"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(kind, action))) << kind << action;
        }
    }
    void refreshAfterRollbackKeepsRow() {
        QFETCH(QString, kind);
        QFETCH(QString, action);
        // Of 700 rows, 100 are tagged T3, so position 50 exists under the filter.
        createBig(700);
        const auto ds = openBig(kind == QLatin1String("table") ? kind : QStringLiteral("ordered"));
        ds->setFilterText(QStringLiteral("tag='T3'"));
        ds->setFiltered(true);
        const int rows = ds->recordCount();
        ds->setRecNo(50);
        const int at = currentN(*ds);
        {
            Transaction tx;
            if (action == QLatin1String("edit out of filter")) {
                ds->edit();
                ds->fieldByName(QStringLiteral("tag")).setAsString(QStringLiteral("T4"));
                ds->post();
            } else if (action == QLatin1String("delete")) {
                ds->deleteRecord();
            } else {
                ds->append();
                ds->fieldByName(QStringLiteral("n")).setAsInteger(9999);
                ds->fieldByName(QStringLiteral("tag")).setAsString(QStringLiteral("T3"));
                ds->post();
            }
            // Each action moves the cursor off the row. An edit out of the filter or a delete
            // brings up the next row; an append makes the new row current.
            QVERIFY(currentN(*ds) != at);
        } // the action fails: rolled back
        // After the rollback, refresh must restore both the row count and the cursor on the
        // original row.
        ds->refresh();
        QCOMPARE(ds->recordCount(), rows);
        QCOMPARE(currentN(*ds), at);
        QCOMPARE(ds->recNo(), 50);
        // The next action works on that row.
        ds->edit();
        ds->fieldByName(QStringLiteral("flag")).setAsBoolean(true);
        ds->post();
        // Position 50 holds n = 3 + 49 * 7 = 346, which is even, so its flag was 0. Reading 1
        // shows the edit reached that row.
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT flag FROM Big WHERE n = ?"), {at}), 1);
    }

    // Integer fields hold 32-bit values: a wider value is refused before anything is written, and a wider value
    // already stored reads as stored.
    void wideValuesInIntegerFields_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("3,000,000,000") << QVariant(qint64(3000000000LL));
        QTest::newRow("-3,000,000,000") << QVariant(qint64(-3000000000LL));
        QTest::newRow("2^31") << QVariant(qint64(2147483648LL));
        QTest::newRow("unsigned 2^64-1") << QVariant(quint64(~0ULL));
        QTest::newRow("4,294,967,301") << QVariant(qint64(4294967301LL));
    }
    void wideValuesInIntegerFields() {
        QFETCH(QVariant, value);
        Table t(kMainAlias, kBagTable);
        t.open();
        t.edit();
        t.fieldByName(QStringLiteral("Count_num")).setAsInteger(9);
        try {
            // setValue on an integer field checks the range before storing anything. The
            // two-language message gives the value, the field and the range.
            t.fieldByName(QStringLiteral("Receive_num")).setValue(value);
            QFAIL("a value that does not fit was taken");
        } catch (const EConvertError& e) {
            QCOMPARE(e.message(), QStringLiteral("ค่า %1 เกินขอบเขตของช่อง Receive_num (-2147483648 ถึง 2147483647)\r\n"
                                                 "The value %1 does not fit the field Receive_num "
                                                 "(-2147483648 to 2147483647)")
                                      .arg(value.toString()));
        }
        // Receive_num keeps the first row's 3.
        QCOMPARE(t.fieldByName(QStringLiteral("Receive_num")).asInteger(), 3);
        t.cancel();
        // The cancel also drops Count_num 9: Receive_num sums 16 and Count_num 3, for a total of
        // 19.
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT sum(Receive_num) + sum(Count_num) FROM TbBagRcv")), 19);
        // The next value that fits is stored.
        t.edit();
        // 2147483647 is the largest value that fits, and it is stored.
        t.fieldByName(QStringLiteral("Receive_num")).setValue(qint64(2147483647));
        t.post();
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Receive_num = 2147483647")),
                 1);

        // Stored by another program: read as stored; as a 32-bit integer it is a conversion error.
        if (value.typeId() == QMetaType::ULongLong)
            return; // SQLite holds no such number
        // Written through exec, which bypasses the field's range check.
        Database::exec(kMainAlias, QStringLiteral("UPDATE TbBagRcv SET Receive_num = ? WHERE Route_name = 'R010'"),
                       {value});
        // Both a table read a page at a time and a query read whole must show the stored wide
        // value.
        for (bool paged : {true, false}) {
            std::unique_ptr<DataSet> ds;
            if (paged)
                ds = std::make_unique<Table>(kMainAlias, kBagTable);
            else
                ds = std::make_unique<Query>(kMainAlias, QStringLiteral("select * from TbBagRcv order by Route_name"));
            ds->open();
            QVERIFY(ds->locate(QStringLiteral("Route_name"), {QStringLiteral("R010")}));
            const Field f = ds->fieldByName(QStringLiteral("Receive_num"));
            // The string and value reads give the number as stored; only the 32-bit read raises.
            QCOMPARE(f.asString(), value.toString());
            QCOMPARE(f.value().toLongLong(), value.toLongLong());
            QVERIFY_THROWS_EXCEPTION(EConvertError, f.asInteger());
        }
    }

    // Case-insensitive locate finds the same row on a table read a page at a time as on a query read whole,
    // letters outside ASCII included.
    void caseInsensitiveLocateIsOneComparison_data() {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("recNo");
        // Long s folds to s, so SAM matches row 2, ahead of sam on row 4.
        QTest::newRow("long s") << "SAM" << int(loCaseInsensitive) << 2;
        // kelvin matches the name spelled with the Kelvin sign, on row 3.
        QTest::newRow("Kelvin sign") << "kelvin" << int(loCaseInsensitive) << 3;
        QTest::newRow("Kelvin sign, partial") << "KEL" << int(loCaseInsensitive | loPartialKey) << 3;
        QTest::newRow("long s wanted") << QString::fromUtf8("ſAM") << int(loCaseInsensitive) << 2;
        QTest::newRow("Thai, partial") << QString::fromUtf8("สม") << int(loCaseInsensitive | loPartialKey) << 5;
        // Compared with case, sam skips the long-s row and finds row 4.
        QTest::newRow("case-sensitive finds ASCII only") << "sam" << 0 << 4;
        // The percent sign is matched as a character, so 100 does not start with 1%.
        QTest::newRow("percent is literal") << "1%" << int(loCaseInsensitive | loPartialKey) << 0;
    }
    void caseInsensitiveLocateIsOneComparison() {
        QFETCH(QString, wanted);
        QFETCH(int, options);
        QFETCH(int, recNo);
        Database::exec(kMainAlias, QStringLiteral("CREATE TABLE Names (name TEXT)"));
        // Rows in table order: abc, long-s sam, Kelvin-sign elvin, sam, a Thai name, 100.
        for (const char* name : {"abc", "ſam", "\u212Aelvin", "sam", "สมชาย", "100"})
            Database::exec(kMainAlias, QStringLiteral("INSERT INTO Names VALUES (?)"), {QString::fromUtf8(name)});
        Table paged(kMainAlias, QStringLiteral("Names"));
        Query whole(kMainAlias, QStringLiteral("select * from Names order by rowid"));
        for (DataSet* ds : {static_cast<DataSet*>(&paged), static_cast<DataSet*>(&whole)}) {
            ds->open();
            ds->last();
            QCOMPARE(ds->locate(QStringLiteral("name"), {wanted}, options), recNo != 0);
            // Each dataset starts from its last row, so a miss leaves it on row 6.
            QCOMPARE(ds->recNo(), recNo != 0 ? recNo : 6);
        }
    }

    // No value set into a field reads as no value at once, as it is stored.
    void nullSetIntoFieldReadsNull_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("null");
        QTest::newRow("text, null string") << "Status" << QVariant(QString()) << true;
        QTest::newRow("text, no value") << "Status" << QVariant() << true;
        // Empty text is a value, not null.
        QTest::newRow("text, empty text") << "Status" << QVariant(QStringLiteral("")) << false;
        // A null string set into an integer field gives null, not a conversion error.
        QTest::newRow("integer, null string") << "Receive_num" << QVariant(QString()) << true;
        QTest::newRow("logical, no value") << "Bag_equ" << QVariant() << true;
    }
    void nullSetIntoFieldReadsNull() {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, null);
        Table t(kMainAlias, kBagTable);
        t.open();
        t.setRecNo(2);
        t.edit();
        // Nullness is checked right after the set, after the post, in an appended row, and after a
        // refresh.
        t.fieldByName(field).setValue(value);
        QCOMPARE(t.fieldByName(field).isNull(), null);
        t.post();
        QCOMPARE(t.fieldByName(field).isNull(), null);
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE %1 IS NULL").arg(field)),
                 null ? 1 : 0);
        t.append();
        t.fieldByName(field).setValue(value);
        t.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("NEW"));
        t.post();
        QCOMPARE(t.fieldByName(field).isNull(), null);
        t.refresh();
        QCOMPARE(t.fieldByName(field).isNull(), null);
    }

    // Opening a dataset of 150,000 rows and going to its last row reads a few pages, whichever kind it is.
    void bigDatasetReachesLastRowReadingFewRows_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("table") << "";
        QTest::newRow("select all") << "select * from Big";
        QTest::newRow("where") << "select * from Big where tag <> 'T5'";
    }
    void bigDatasetReachesLastRowReadingFewRows() {
        QFETCH(QString, sql);
        const int rows = 150000;
        createBig(rows);
        std::unique_ptr<DataSet> ds;
        if (sql.isEmpty())
            ds = std::make_unique<Table>(kMainAlias, QStringLiteral("Big"));
        else
            ds = std::make_unique<Query>(kMainAlias, sql);
        ds->open();
        ds->last();
        QCOMPARE(currentN(*ds), rows);
        // The count must equal a direct count of the same select.
        QCOMPARE(ds->recordCount(),
                 countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM (%1)")
                                           .arg(sql.isEmpty() ? QStringLiteral("select * from Big") : sql)));
        // A view of the last rows, then back to the first.
        for (int r = ds->recordCount() - 30; r < ds->recordCount(); ++r)
            QVERIFY(!ds->value(r, 0).isNull());
        ds->first();
        QCOMPARE(currentN(*ds), 1);
        // Fewer than 1000 of the 150,000 rows may be read for the last row, the count, the last 30
        // values and the return to the first row.
        QVERIFY2(ds->rowsFetched() < 1000, qPrintable(QString::number(ds->rowsFetched())));
    }

    void transactionScopes() {
        {
            Transaction outer;
            Database::exec(kMainAlias, QStringLiteral("DELETE FROM TbBagRcv WHERE Route_name='R02'"));
            {
                Transaction inner;
                Database::exec(kMainAlias, QStringLiteral("DELETE FROM TbBagRcv WHERE Route_name='R010'"));
                inner.commit();
            }
            // No commit of the outer scope: both deletions are gone.
        }
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv")), 6);
        {
            Transaction outer;
            Database::exec(kMainAlias, QStringLiteral("DELETE FROM TbBagRcv WHERE Route_name='R02'"));
            {
                Transaction inner; // abandoned: the whole action fails
                Database::exec(kMainAlias, QStringLiteral("DELETE FROM TbBagRcv WHERE Route_name='R010'"));
            }
            // Because an inner scope was abandoned, the outer commit raises and the whole action
            // rolls back.
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, outer.commit());
        }
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv")), 6);
        {
            Transaction outer;
            Database::exec(kMainAlias, QStringLiteral("DELETE FROM TbBagRcv WHERE Route_name='R02'"));
            outer.commit();
        }
        // The committed deletion of R02 leaves 6 - 1 = 5.
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv")), 5);
    }

    // A writer killed at random moments loses no post that had returned and never leaves half a group.
    void killedWriterKeepsReturnedPosts() {
        const QString file = m_dir->filePath(QStringLiteral("crash.sqlite"));
        Database::registerAlias(QStringLiteral("Crash"), file);
        // Created here. All connections are then closed, so the child is the only one with the
        // file open while it writes.
        Database::exec(QStringLiteral("Crash"),
                       QStringLiteral("CREATE TABLE Journal (kind TEXT, n INTEGER, k INTEGER DEFAULT 0)"));
        Database::closeAll();
        for (int round = 0; round < 5; ++round) {
            QProcess child;
            // The test binary starts itself in writer mode. Each round's base keeps its n values
            // apart from earlier rounds in the same file.
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--writer"), file, QString::number(round * 1000000)});
            QVERIFY(child.waitForStarted());
            QByteArray out;
            // Wait for a few reports, then kill at a random moment.
            while (out.count('\n') < 3 && child.state() == QProcess::Running) {
                // Waits for at least three reports, or for the child to end, before killing it.
                child.waitForReadyRead(2000);
                out += child.readAllStandardOutput();
            }
            // A random wait of 10 to 199 ms, so the kill lands at varying points inside posts and
            // groups.
            QTest::qWait(int(QRandomGenerator::global()->bounded(10, 200)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(5000));
            out += child.readAllStandardOutput();
            // SIGKILL must end the child as a crash. A writer that stopped on its own would exit
            // normally and fail this check.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            QSet<int> singles, groups;
            // Only reports that reached the pipe are counted; each one names a post or group that
            // had returned.
            for (const QByteArray& line : out.split('\n')) {
                if (line.startsWith("S "))
                    singles.insert(line.mid(2).toInt());
                else if (line.startsWith("G "))
                    groups.insert(line.mid(2).toInt());
            }
            QVERIFY(!singles.isEmpty());
            // Re-registered after closeAll, so the parent opens the file the child left behind.
            Database::registerAlias(QStringLiteral("Crash"), file);
            // Every reported single post must be on disk.
            for (int n : std::as_const(singles))
                QVERIFY2(countRows(QStringLiteral("Crash"),
                                   QStringLiteral("SELECT count(*) FROM Journal WHERE "
                                                  "kind='S' AND n=?"),
                                   {n}) >= 1,
                         qPrintable(QStringLiteral("returned post %1 lost").arg(n)));
            QSqlQuery q(Database::connection(QStringLiteral("Crash")));
            // For each n with G rows there must be exactly three, with k summing to 6 (3 + 2 + 1),
            // so no half group survived. Every reported group must be among them.
            QVERIFY(q.exec(QStringLiteral("SELECT n, count(*), sum(k) FROM Journal WHERE kind='G' GROUP BY n")));
            while (q.next()) {
                const int n = q.value(0).toInt();
                QVERIFY2(q.value(1).toInt() == 3 && q.value(2).toInt() == 6,
                         qPrintable(QStringLiteral("group %1 is partial").arg(n)));
                groups.remove(n);
            }
            QVERIFY2(groups.isEmpty(), "a committed group is missing");
            // Releases the query before closeAll, ready for the next round.
            q = QSqlQuery();
            Database::closeAll();
        }
    }
};

// Runs the tests, or the crash test's writer when the first argument is --writer followed by a
// file and a base number.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc >= 4 && QByteArray(argv[1]) == "--writer") {
        try {
            // Any platform Exception ends the writer with code 2 and prints its text on stderr.
            // The parent then sees a normal exit where it expects a crash.
            return runWriter(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
        } catch (const Exception& e) {
            fprintf(stderr, "%s\n", e.what());
            return 2;
        }
    }
    TstDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database.moc"
