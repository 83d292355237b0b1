#include "platform/Database.h"
#include "platform/Errors.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>
#include <utility>

using namespace plat;

namespace {

const QString kBagTable = QStringLiteral("TbBagRcv");

// Bag receipts as the counting room keeps them; rowids deliberately not in route order.
void createBags(const QString& alias = kMainAlias) {
    Database::exec(alias, QStringLiteral("CREATE TABLE TbBagRcv (Route_name TEXT, Pickup_date TEXT, Receive_date "
                                         "TEXT, Receive_num INTEGER, Count_num INTEGER, Status TEXT, Bag_equ "
                                         "BOOLEAN, Picker_name TEXT, PICK_Time TEXT)"));
    const QList<QVariantList> rows = {
        {"R02", "2024/01/05", "2024/01/06", 3, 0, "not finish", 0, "Somchai", "08-00-00"},
        {"R01", "2024/01/05", "2024/01/06", 2, 2, "finish", 1, "Anan", "08-10-00"},
        {"r01", "2024/01/05", "2024/01/06", 5, 1, "not finish", 0, "Anan", "08-20-00"},
        {"R01", "2024/01/04", "2024/01/06", 4, 0, "not finish", 0, "O'Neil \"Jo\"", "08-30-00"},
        {"R010", "2024/01/05", "2024/01/07", 1, 0, "not finish", 0, "Anan", "08-40-00"},
        {"O'Hara", "2024/01/05", "2024/01/07", 1, 0, "not finish", 0, "Anan", "08-50-00"},
    };
    for (const QVariantList& r : rows)
        Database::exec(alias, QStringLiteral("INSERT INTO TbBagRcv VALUES (?,?,?,?,?,?,?,?,?)"), r);
}

QStringList column(DataSet& ds, const QString& name) {
    QStringList out;
    ds.first();
    while (!ds.eof()) {
        out.append(ds.fieldByName(name).asString());
        ds.next();
    }
    return out;
}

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
    Transaction tx;
    QSqlQuery q(Database::connection(kMainAlias));
    q.prepare(QStringLiteral("INSERT INTO Big VALUES (?, ?, ?)"));
    for (int i = 1; i <= rows; ++i) {
        q.bindValue(0, i);
        q.bindValue(1, QStringLiteral("T%1").arg(i % 7));
        q.bindValue(2, i % 2);
        q.exec();
    }
    q.finish();
    tx.commit();
}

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

// The writer of the crash test: posts single rows and grouped scopes in a loop and reports each one on
// stdout only after it returned. The parent kills it at a random moment.
int runWriter(const QString& file, int base) {
    Database::registerAlias(kMainAlias, file);
    Table t(kMainAlias, QStringLiteral("Journal.DB"));
    t.open();
    auto say = [](const QByteArray& line) {
        const QByteArray l = line + '\n';
        if (::write(1, l.constData(), size_t(l.size())) != l.size())
            _exit(3);
    };
    for (int i = base + 1; i < base + 1000000; ++i) {
        t.append();
        t.fieldByName(QStringLiteral("kind")).setAsString(QStringLiteral("S"));
        t.fieldByName(QStringLiteral("n")).setAsInteger(i);
        t.post();
        say("S " + QByteArray::number(i));
        {
            Transaction tx;
            for (int k = 0; k < 3; ++k) {
                t.append();
                t.fieldByName(QStringLiteral("kind")).setAsString(QStringLiteral("G"));
                t.fieldByName(QStringLiteral("n")).setAsInteger(i);
                t.post();
                Transaction inner; // a nested scope joins the outer one
                Database::exec(kMainAlias, QStringLiteral("UPDATE Journal SET k = k + 1 WHERE kind='G' AND n=?"), {i});
                inner.commit();
            }
            tx.commit();
        }
        say("G " + QByteArray::number(i));
    }
    return 0;
}

} // namespace

class TstDatabase : public QObject {
    Q_OBJECT

private:
    QTemporaryDir* m_dir = nullptr;

private slots:
    void init() {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        Database::registerAlias(kMainAlias, m_dir->filePath(QStringLiteral("main.sqlite")));
        Database::registerAlias(kArchiveAlias, m_dir->filePath(QStringLiteral("archive.sqlite")));
        createBags();
    }
    void cleanup() {
        Database::closeAll();
        delete m_dir;
        m_dir = nullptr;
    }

    void tableNamesResolveWithoutCaseAndEnding_data() {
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
        QVERIFY(Database::resolveTable(kMainAlias, QStringLiteral("TbBag")).isEmpty());
    }

    // Table and column lookups follow every change of the file's tables, whoever makes it: this program, another
    // connection, or a rolled-back creation.
    void tableLookupsFollowSchemaChanges() {
        QCOMPARE(Database::tableColumns(kMainAlias, kBagTable).size(), 9);
        QVERIFY(!Database::tableExists(kMainAlias, QStringLiteral("Later")));
        {
            Transaction tx;
            Database::exec(kMainAlias, QStringLiteral("CREATE TABLE Later (a TEXT)"));
            QCOMPARE(Database::resolveTable(kMainAlias, QStringLiteral("later.db")), QStringLiteral("Later"));
        } // rolled back
        QVERIFY(!Database::tableExists(kMainAlias, QStringLiteral("Later")));

        const QString name = QStringLiteral("schema writer");
        {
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
        QCOMPARE(columns.size(), 10);
        QCOMPARE(columns.last().first, QStringLiteral("Note"));

        // Another file under the same alias has its own tables.
        Database::closeAll();
        QTemporaryDir other;
        Database::registerAlias(kMainAlias, other.filePath(QStringLiteral("other.sqlite")));
        QVERIFY(!Database::tableExists(kMainAlias, kBagTable));
        Database::closeAll();
    }

    void missingTableRaises() {
        Table t(kMainAlias, QStringLiteral("NoSuch.DB"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.open());
        QVERIFY(!t.active());
    }

    void tableOrderIsAppendOrder() {
        Table t(kMainAlias, QStringLiteral("TbBagRcv.db"));
        t.open();
        QCOMPARE(column(t, QStringLiteral("Route_name")), QStringList({"R02", "R01", "r01", "R01", "R010", "O'Hara"}));
        // A deleted row in the middle does not change the order of the others; a new row goes last.
        t.setRecNo(2);
        t.deleteRecord();
        t.append();
        t.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("A00"));
        t.post();
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("A00"));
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
        t.prior();
        QVERIFY(t.bof());
        QCOMPARE(t.recNo(), 1);
        t.last();
        QCOMPARE(t.recNo(), 6);
        t.next();
        QVERIFY(t.eof());
        QCOMPARE(t.recNo(), 6);
        // Positional records: first, then moved by n, as the room stock is addressed.
        t.first();
        QCOMPARE(t.moveBy(3), 3);
        QCOMPARE(t.recNo(), 4);
        QCOMPARE(t.fieldByName(QStringLiteral("Picker_name")).asString(), QStringLiteral("O'Neil \"Jo\""));
        QCOMPARE(t.moveBy(10), 2);
        QVERIFY(t.eof());
        QCOMPARE(t.moveBy(-10), -5);
        QVERIFY(t.bof());
        t.setRecNo(5);
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R010"));

        t.emptyTable();
        QVERIFY(t.isEmpty());
        QVERIFY(t.eof() && t.bof());
        QCOMPARE(t.recNo(), 0);
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QString());
    }

    void filterLetsThroughEqualTextOnly_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("pickers");
        QTest::newRow("case-sensitive route") << "Route_name='R01'" << QStringList({"Anan", "O'Neil \"Jo\""});
        QTest::newRow("lower-case value") << "Route_name='r01'" << QStringList({"Anan"});
        QTest::newRow("not a prefix") << "Route_name='R0'" << QStringList();
        QTest::newRow("two conditions, no blank")
            << "Route_name='R01'and Pickup_date='2024/01/05'" << QStringList({"Anan"});
        QTest::newRow("blanks around and, field case")
            << "route_name = 'R01' AND pickup_DATE='2024/01/04'" << QStringList({"O'Neil \"Jo\""});
        QTest::newRow("doubled quote") << "Route_name='O''Hara'" << QStringList({"Anan"});
        QTest::newRow("quotes inside value") << "Picker_name='O''Neil \"Jo\"'" << QStringList({"O'Neil \"Jo\""});
        QTest::newRow("integer as text") << "Receive_num='5'" << QStringList({"Anan"});
        QTest::newRow("logical as text") << "Bag_equ='True'and Status='finish'" << QStringList({"Anan"});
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
        t.setFilterConditions({{QStringLiteral("Picker_name"), QStringLiteral("O'Neil \"Jo\"")}});
        t.setFiltered(true);
        QCOMPARE(t.recordCount(), 1);
        t.setFilterConditions({{QStringLiteral("Route_name"), QStringLiteral("' or '1'='1")}});
        QCOMPARE(t.recordCount(), 0);
        QVERIFY(t.eof() && t.bof());
    }

    void badFilterRaises_data() {
        QTest::addColumn<QString>("filter");
        QTest::newRow("unknown field") << "Nofield='x'";
        QTest::newRow("unclosed quote") << "Route_name='R01";
        QTest::newRow("no quotes") << "Route_name=R01";
    }
    void badFilterRaises() {
        QFETCH(QString, filter);
        Table t(kMainAlias, kBagTable);
        t.open();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, {
            t.setFilterText(filter);
            t.setFiltered(true);
        });
    }

    void filterOnOffRewinds() {
        Table t(kMainAlias, kBagTable);
        t.open();
        t.setFilterText(QStringLiteral("Status='not finish'"));
        t.last();
        t.setFiltered(true);
        QCOMPARE(t.recNo(), 1);
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R02"));
        t.next();
        t.next();
        // Changing the conditions while on rewinds too.
        t.setFilterText(QStringLiteral("Route_name='R01'"));
        QCOMPARE(t.recNo(), 1);
        QCOMPARE(t.fieldByName(QStringLiteral("Status")).asString(), QStringLiteral("finish"));
        t.next();
        QCOMPARE(t.fieldByName(QStringLiteral("Pickup_date")).asString(), QStringLiteral("2024/01/04"));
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
        QTest::newRow("exact, first in table order") << ""
                                                     << "Route_name" << QVariantList{"R01"} << 0 << 2;
        QTest::newRow("exact is case-sensitive") << ""
                                                 << "Route_name" << QVariantList{"r010"} << 0 << 0;
        QTest::newRow("case-insensitive") << ""
                                          << "Route_name" << QVariantList{"r010"} << int(loCaseInsensitive) << 5;
        QTest::newRow("case-insensitive first") << ""
                                                << "route_name" << QVariantList{"r01"} << int(loCaseInsensitive) << 2;
        QTest::newRow("partial key") << ""
                                     << "Route_name" << QVariantList{"R0"} << int(loPartialKey) << 1;
        QTest::newRow("partial key case-sensitive")
            << ""
            << "Route_name;Pickup_date" << QVariantList{"r", "2024/01"} << int(loPartialKey) << 3;
        QTest::newRow("two fields") << ""
                                    << "Route_name;Pickup_date" << QVariantList{"R01", "2024/01/04"} << 0 << 4;
        QTest::newRow("quotes literal") << ""
                                        << "Picker_name" << QVariantList{"O'Neil \"Jo\""} << 0 << 4;
        QTest::newRow("integer value") << ""
                                       << "Receive_num" << QVariantList{5} << 0 << 3;
        QTest::newRow("within filter") << "Status='not finish'"
                                       << "Route_name" << QVariantList{"R01"} << 0 << 3;
        QTest::newRow("outside filter not found") << "Route_name='R02'"
                                                  << "Route_name" << QVariantList{"R01"} << 0 << 0;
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
        QVERIFY(t.fieldByName(QStringLiteral("n")).isNull());
        QCOMPARE(t.fieldByName(QStringLiteral("n")).asString(), QString());
        QCOMPARE(t.fieldByName(QStringLiteral("t")).asString(), QString());
        QCOMPARE(t.fieldByName(QStringLiteral("b")).asBoolean(), false);
        try {
            t.fieldByName(QStringLiteral("n")).asInteger();
            QFAIL("no error for an empty number");
        } catch (const EConvertError& e) {
            QCOMPARE(e.message(), QStringLiteral("'' is not a valid integer value"));
        }
        t.next();
        QCOMPARE(t.fieldByName(QStringLiteral("n")).asInteger(), 7);
        QCOMPARE(t.fieldByName(QStringLiteral("b")).asBoolean(), true);
        QCOMPARE(t.fieldByName(QStringLiteral("b")).asString(), QStringLiteral("True"));
        try {
            t.fieldByName(QStringLiteral("t")).asInteger();
            QFAIL("no error for a text");
        } catch (const EConvertError& e) {
            QCOMPARE(e.message(), QStringLiteral("'abc' is not a valid integer value"));
        }
        t.next();
        QCOMPARE(t.fieldByName(QStringLiteral("t")).asInteger(), 42);
        QCOMPARE(t.fieldByName(QStringLiteral("b")).asString(), QStringLiteral("False"));
        // A non-number set into an integer field is refused before anything is written.
        t.edit();
        QVERIFY_THROWS_EXCEPTION(EConvertError, t.fieldByName(QStringLiteral("n")).setAsString(QStringLiteral("x1")));
        t.cancel();
        // Reading a row that is not there: the empty table.
        t.emptyTable();
        QVERIFY_THROWS_EXCEPTION(EConvertError, t.fieldByName(QStringLiteral("n")).asInteger());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.fieldByName(QStringLiteral("nofield")));
    }

    void editPostCancelDelete() {
        Table t(kMainAlias, kBagTable);
        t.open();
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
        QCOMPARE(posted.count(), 1);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 t.fieldByName(QStringLiteral("Status")).setAsString(QStringLiteral("x")));
        // Moving away posts a modified row.
        t.edit();
        t.fieldByName(QStringLiteral("Picker_name")).setAsString(QStringLiteral("Moved"));
        t.next();
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Picker_name='Moved'")), 1);
        // Cancelled append goes back to where the cursor was.
        t.setRecNo(2);
        t.append();
        QCOMPARE(t.state(), DataSetState::Insert);
        t.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("R99"));
        t.cancel();
        QCOMPARE(t.recNo(), 2);
        QCOMPARE(t.recordCount(), 6);
        // Delete: the cursor goes to the next row.
        t.deleteRecord();
        QCOMPARE(t.recordCount(), 5);
        QCOMPARE(t.recNo(), 2);
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("r01"));
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv")), 5);
        t.last();
        t.deleteRecord();
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R010"));
    }

    void editOfEmptyTableAppendsFirstRow() {
        Database::exec(kMainAlias,
                       QStringLiteral("CREATE TABLE TbComStatus (Q740 BOOLEAN, KEYPAD BOOLEAN, PRINTER BOOLEAN)"));
        Table t(kMainAlias, QStringLiteral("TbComStatus.db"));
        t.open();
        QVERIFY(t.isEmpty());
        t.edit();
        QCOMPARE(t.state(), DataSetState::Insert);
        t.fieldByName(QStringLiteral("KEYPAD")).setAsBoolean(true);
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
        QCOMPARE(again.fieldByName(QStringLiteral("PRINTER")).asBoolean(), false);
    }

    void editedRowLeavesFilter() {
        Table t(kMainAlias, kBagTable);
        t.open();
        t.setFilterText(QStringLiteral("Status='not finish'"));
        t.setFiltered(true);
        t.locate(QStringLiteral("Route_name"), {QStringLiteral("r01")});
        QCOMPARE(t.recNo(), 2);
        t.edit();
        t.fieldByName(QStringLiteral("Status")).setAsString(QStringLiteral("finish"));
        t.post();
        QCOMPARE(t.recordCount(), 4);
        QCOMPARE(t.recNo(), 2);
        QCOMPARE(t.fieldByName(QStringLiteral("Pickup_date")).asString(), QStringLiteral("2024/01/04"));
        // An appended row that the filter lets through becomes current at the end.
        t.append();
        t.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("R03"));
        t.fieldByName(QStringLiteral("Status")).setAsString(QStringLiteral("not finish"));
        t.post();
        QCOMPARE(t.recNo(), 5);
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R03"));
    }

    void refreshKeepsRowAndSeesOtherWriters() {
        Table t(kMainAlias, kBagTable);
        t.open();
        t.setRecNo(4);
        Table other(kMainAlias, kBagTable);
        other.open();
        other.first();
        other.deleteRecord();
        other.append();
        other.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("NEW"));
        other.post();
        t.refresh();
        QCOMPARE(t.recordCount(), 6);
        QCOMPARE(t.recNo(), 3);
        QCOMPARE(t.fieldByName(QStringLiteral("Pickup_date")).asString(), QStringLiteral("2024/01/04"));
        t.last();
        QCOMPARE(t.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("NEW"));
    }

    void failedWriteRaisesAndKeepsEdit() {
        Database::exec(kMainAlias, QStringLiteral("CREATE TABLE Strict (Name TEXT NOT NULL, Qty INTEGER)"));
        Table t(kMainAlias, QStringLiteral("Strict"));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("Qty")).setAsInteger(1);
        try {
            t.post();
            QFAIL("no error");
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("NOT NULL")), qPrintable(e.message()));
        }
        QCOMPARE(t.state(), DataSetState::Insert);
        t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("ok"));
        t.post();
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM Strict")), 1);
    }

    void queryParametersAreBoundLiterally_data() {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<int>("count");
        QTest::newRow("quotes") << "O'Neil \"Jo\"" << 1;
        QTest::newRow("injection") << "x' or '1'='1" << 0;
        QTest::newRow("plain") << "Anan" << 4;
    }
    void queryParametersAreBoundLiterally() {
        QFETCH(QString, picker);
        QFETCH(int, count);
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
        QCOMPARE(column(sorted, QStringLiteral("Route_name")), QStringList({"r01", "R02", "R010", "R01", "O'Hara"}));
        QCOMPARE(sorted.fieldByName(QStringLiteral("n")).asInteger(), 1); // last row: "O'Hara"
        sorted.last();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, sorted.edit());

        Query live(kMainAlias, QStringLiteral("select * from tbBagRcv where Route_name = :r"));
        live.setRequestLive(true);
        live.setParam(QStringLiteral("r"), QStringLiteral("R01"));
        live.open();
        QCOMPARE(column(live, QStringLiteral("Pickup_date")), QStringList({"2024/01/05", "2024/01/04"}));
        live.last();
        live.edit();
        live.fieldByName(QStringLiteral("Count_num")).setAsInteger(3);
        live.post();
        live.append();
        live.fieldByName(QStringLiteral("Route_name")).setAsString(QStringLiteral("R01"));
        live.post();
        QCOMPARE(live.recNo(), 3);
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv WHERE Route_name='R01'")), 3);
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT Count_num FROM TbBagRcv WHERE Pickup_date='2024/01/04'")),
                 3);

        Query notLive(kMainAlias, QStringLiteral("select * from TbBagRcv"));
        notLive.open();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, notLive.edit());

        Query del(kMainAlias, QStringLiteral("delete from TbBagRcv.DB where Route_name = :r"));
        del.setParam(QStringLiteral(":R"), QStringLiteral("R01"));
        del.execSql();
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv")), 4);
    }

    void batchCopyCreatesAndReplaces() {
        Table src(kMainAlias, QStringLiteral("TbBagRcv.DB"));
        src.open();
        batchCopyTable(kMainAlias, QStringLiteral("TbBagRcv.DB"), kArchiveAlias, QStringLiteral("1"));
        const auto columns = Database::tableColumns(kArchiveAlias, QStringLiteral("1"));
        QCOMPARE(columns, Database::tableColumns(kMainAlias, kBagTable));
        Table copy(kArchiveAlias, QStringLiteral("1"));
        copy.open();
        QCOMPARE(column(copy, QStringLiteral("Picker_name")), column(src, QStringLiteral("Picker_name")));
        copy.first();
        QCOMPARE(copy.fieldByName(QStringLiteral("Receive_num")).asInteger(), 3);
        copy.next();
        QCOMPARE(copy.fieldByName(QStringLiteral("Bag_equ")).asBoolean(), true);
        copy.close();

        // A second copy replaces the table with the rows as they are now.
        src.first();
        src.deleteRecord();
        batchCopyTable(kMainAlias, kBagTable, kArchiveAlias, QStringLiteral("1.db"));
        copy.open();
        QCOMPARE(copy.recordCount(), 5);
        QCOMPARE(copy.fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R01"));

        // An archive alias whose folder is missing: the copy raises the engine's error.
        Database::registerAlias(QStringLiteral("Gone"), m_dir->filePath(QStringLiteral("no/such/dir/x.sqlite")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 batchCopyTable(kMainAlias, kBagTable, QStringLiteral("Gone"), QStringLiteral("1")));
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
        createBig(5000);
        Database::exec(kMainAlias, QStringLiteral("DELETE FROM Big WHERE n % 5 = 0"));
        Table t(kMainAlias, QStringLiteral("Big"));
        t.open();
        if (!filter.isEmpty()) {
            t.setFilterText(filter);
            t.setFiltered(true);
        }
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
            backward.prepend(currentN(t));
            if (t.recNo() == 1)
                break;
            t.prior();
        }
        QCOMPARE(backward, expected);
        const int n = int(expected.size());
        for (int recNo : {n, 1, n / 2, 3, n - 250, 1 + 777 % n}) {
            t.setRecNo(recNo);
            QCOMPARE(currentN(t), expected.at(recNo - 1));
            QCOMPARE(t.value(recNo - 1, t.fieldIndex(QStringLiteral("n"))).toInt(), expected.at(recNo - 1));
        }
        const int k = expected.size() * 2 / 3;
        QVERIFY(t.locate(QStringLiteral("n"), {expected.at(k)}));
        QCOMPARE(t.recNo(), k + 1);

        // An edit in the middle that leaves the filter (or not), then a deletion: the cursor goes to the next row.
        t.edit();
        t.fieldByName(QStringLiteral("tag")).setAsString(QStringLiteral("moved"));
        t.post();
        if (!filter.isEmpty())
            expected.removeAt(k);
        QCOMPARE(t.recordCount(), expected.size());
        QCOMPARE(t.recNo(), k + 1);
        if (!filter.isEmpty())
            QCOMPARE(currentN(t), expected.at(k));
        t.setRecNo(k + 2);
        t.deleteRecord();
        expected.removeAt(k + 1);
        QCOMPARE(currentN(t), expected.at(k + 1));
        QCOMPARE(t.recordCount(), expected.size());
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
        QCOMPARE(t.moveBy(60000), 60000);
        QCOMPARE(currentN(t), 60001);
        QCOMPARE(t.value(99990, t.fieldIndex(QStringLiteral("n"))).toInt(), 99991);
        QVERIFY(t.locate(QStringLiteral("n"), {99999}));
        QCOMPARE(t.recNo(), 99999);
        QVERIFY(t.locate(QStringLiteral("tag;n"), {QStringLiteral("t4"), 2000}, loCaseInsensitive | loPartialKey));
        QCOMPARE(currentN(t), 20003); // the first n in table order beginning with 2000 whose tag is T4
        t.setFilterText(QStringLiteral("tag='T3'"));
        t.setFiltered(true);
        QCOMPARE(t.recordCount(), countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM Big WHERE tag='T3'")));
        QCOMPARE(currentN(t), 3);
        t.setFiltered(false);
        // A refresh after the dataset's own post reads nothing again.
        t.last();
        QCOMPARE(currentN(t), rows);
        const qint64 before = t.rowsFetched();
        t.append();
        t.fieldByName(QStringLiteral("n")).setAsInteger(rows + 1);
        t.postAndRefresh();
        QCOMPARE(t.rowsFetched(), before);
        QCOMPARE(t.recordCount(), rows + 1);
        QCOMPARE(currentN(t), rows + 1);
        QCOMPARE(t.recNo(), rows + 1);
        qInfo("rows fetched for a 100,000-row table: %lld", t.rowsFetched());
        QVERIFY2(t.rowsFetched() < 3000, qPrintable(QString::number(t.rowsFetched())));
    }

    // A running sum over a table stays right whatever wrote last: the dataset's own append, its own edit, a
    // rolled-back append, another statement of this program, or another connection.
    void sumFollowsEveryWriter_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<qint64>("expected");
        // Receive_num of the six receipts sums to 16.
        QTest::newRow("own append") << "append" << qint64(16 + 7);
        QTest::newRow("own edit") << "edit" << qint64(16 - 3 + 10);
        QTest::newRow("rolled-back append") << "rollback" << qint64(16);
        QTest::newRow("statement of this program") << "exec" << qint64(16 + 100);
        QTest::newRow("another connection") << "other" << qint64(16 + 1000);
    }
    void sumFollowsEveryWriter() {
        QFETCH(QString, writer);
        QFETCH(qint64, expected);
        Table t(kMainAlias, kBagTable);
        t.open();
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
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, outer.commit());
        }
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv")), 6);
        {
            Transaction outer;
            Database::exec(kMainAlias, QStringLiteral("DELETE FROM TbBagRcv WHERE Route_name='R02'"));
            outer.commit();
        }
        QCOMPARE(countRows(kMainAlias, QStringLiteral("SELECT count(*) FROM TbBagRcv")), 5);
    }

    // A writer killed at random moments loses no post that had returned and never leaves half a group.
    void killedWriterKeepsReturnedPosts() {
        const QString file = m_dir->filePath(QStringLiteral("crash.sqlite"));
        Database::registerAlias(QStringLiteral("Crash"), file);
        Database::exec(QStringLiteral("Crash"),
                       QStringLiteral("CREATE TABLE Journal (kind TEXT, n INTEGER, k INTEGER DEFAULT 0)"));
        Database::closeAll();
        for (int round = 0; round < 5; ++round) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--writer"), file, QString::number(round * 1000000)});
            QVERIFY(child.waitForStarted());
            QByteArray out;
            // Wait for a few reports, then kill at a random moment.
            while (out.count('\n') < 3 && child.state() == QProcess::Running) {
                child.waitForReadyRead(2000);
                out += child.readAllStandardOutput();
            }
            QTest::qWait(int(QRandomGenerator::global()->bounded(10, 200)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(5000));
            out += child.readAllStandardOutput();
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            QSet<int> singles, groups;
            for (const QByteArray& line : out.split('\n')) {
                if (line.startsWith("S "))
                    singles.insert(line.mid(2).toInt());
                else if (line.startsWith("G "))
                    groups.insert(line.mid(2).toInt());
            }
            QVERIFY(!singles.isEmpty());
            Database::registerAlias(QStringLiteral("Crash"), file);
            for (int n : std::as_const(singles))
                QVERIFY2(countRows(QStringLiteral("Crash"),
                                   QStringLiteral("SELECT count(*) FROM Journal WHERE "
                                                  "kind='S' AND n=?"),
                                   {n}) >= 1,
                         qPrintable(QStringLiteral("returned post %1 lost").arg(n)));
            QSqlQuery q(Database::connection(QStringLiteral("Crash")));
            QVERIFY(q.exec(QStringLiteral("SELECT n, count(*), sum(k) FROM Journal WHERE kind='G' GROUP BY n")));
            while (q.next()) {
                const int n = q.value(0).toInt();
                QVERIFY2(q.value(1).toInt() == 3 && q.value(2).toInt() == 6,
                         qPrintable(QStringLiteral("group %1 is partial").arg(n)));
                groups.remove(n);
            }
            QVERIFY2(groups.isEmpty(), "a committed group is missing");
            q = QSqlQuery();
            Database::closeAll();
        }
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc >= 4 && QByteArray(argv[1]) == "--writer") {
        try {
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
