/*
 * Checks that the main database file ends up with every index in mainIndexes(), both when
 * upgradeSchema() brings an older index-free file up to kSchemaVersion and when
 * createInstallation() builds a new folder. Each test points the alias kAlias at its own file, so
 * indexNames() and planOf() query whichever file was registered last. cleanup() closes every
 * connection after each test, so the next registration starts from a closed connection. planOf()
 * lets a test check which index SQLite chooses for a lookup, not only that the index exists.
 */
#include "core/Schema.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

using namespace ovex;

namespace {

// Connection alias shared by the helpers and both tests; each test binds it to its own file with
// registerAlias before calling them.
const QString kAlias = QStringLiteral("IndexCheck");

// Names of the indexes the schema made in the file behind kAlias, sorted by name. The NOT LIKE
// filter drops SQLite's automatic sqlite_ indexes, which no schema list names.
QStringList indexNames() {
    QStringList out;
    QSqlQuery q(plat::Database::connection(kAlias));
    q.exec(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

// Sorted the same way as indexNames(), so the two lists compare element by element.
QStringList expectedIndexNames() {
    QStringList out;
    for (const IndexDef& ix : mainIndexes())
        out.append(ix.name);
    out.sort();
    return out;
}

// How SQLite means to run a query: the text of its plan.
QString planOf(const QString& sql) {
    QSqlQuery q(plat::Database::connection(kAlias));
    q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    QStringList steps;
    while (q.next())
        steps.append(q.value(3).toString());
    return steps.join(QLatin1Char('\n'));
}

} // namespace

class TstIndexes : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function; closing every connection lets the next test register kAlias
    // against a different file.
    void cleanup() { plat::Database::closeAll(); }

    // A main file of the first layout (every table, no index, version 1) gets every index from the upgrade,
    // keeps its rows, and the lookups then use the indexes.
    void upgradeAddsIndexesToAnOlderFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("old.sqlite"));
        plat::Database::registerAlias(kAlias, file);
        for (const TableDef& t : mainTables())
            plat::Database::exec(kAlias, createTableSql(t));
        // Marks the file as version 1 in OvexSchema, the table where storedSchemaVersion finds the
        // layout's version.
        plat::Database::exec(kAlias, QStringLiteral("CREATE TABLE OvexSchema (version INTEGER)"));
        plat::Database::exec(kAlias, QStringLiteral("INSERT INTO OvexSchema VALUES (1)"));
        // One row whose survival is checked after the upgrade.
        plat::Database::exec(kAlias, QStringLiteral("INSERT INTO TbRouteDetail (Route_Name, BoothID) VALUES (?, ?)"),
                             {QStringLiteral("R01"), QStringLiteral("B0001")});
        QVERIFY(indexNames().isEmpty());
        // Connections are closed before upgradeSchema works on the file by its path.
        plat::Database::closeAll();

        QString error;
        QVERIFY2(upgradeSchema(file, mainTables(), &error), qPrintable(error));
        QCOMPARE(storedSchemaVersion(file), kSchemaVersion);
        QCOMPARE(indexNames(), expectedIndexNames());
        QSqlQuery q(plat::Database::connection(kAlias));
        QVERIFY(q.exec(QStringLiteral("SELECT Route_Name FROM TbRouteDetail WHERE BoothID='B0001'")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("R01"));
        // Releases the statement's result before more queries run on the connection.
        q.finish();

        // IxRouteDetail_BoothID is a prefix of the _NoCase name, so this check also passes when
        // the plan uses the NOCASE index.
        QVERIFY(planOf(QStringLiteral("SELECT * FROM TbRouteDetail WHERE BoothID = 'x'"))
                    .contains(QStringLiteral("IxRouteDetail_BoothID")));
        // A NOCASE comparison cannot use an index built with the default collation, so this lookup
        // needs the separate _NoCase index.
        QVERIFY(planOf(QStringLiteral("SELECT * FROM TbRouteDetail WHERE BoothID = 'x' COLLATE NOCASE"))
                    .contains(QStringLiteral("IxRouteDetail_BoothID_NoCase")));
        QVERIFY(planOf(QStringLiteral("SELECT * FROM Tbcount WHERE \"Index\" = 3"))
                    .contains(QStringLiteral("IxCount_Index")));
        // Only the prefix is checked, so any TbBagRcv index that serves this lookup passes.
        QVERIFY(planOf(QStringLiteral("SELECT * FROM TbBagRcv WHERE Route_name = 'R01' AND Pickup_date = 'd'"))
                    .contains(QStringLiteral("IxBagRcv_")));
        QVERIFY(planOf(QStringLiteral("SELECT * FROM OldReport WHERE Routename = 'R01' AND Countdate = 'd'"))
                    .contains(QStringLiteral("IxOldReport_Route")));
        // The route totals' last sum per route and day, and the archive of each: not a scan of every sum per row.
        QVERIFY(planOf(QStringLiteral("SELECT File FROM TbRoute_Sum WHERE route_name = 'R01' AND pick_date = 'd' "
                                      "ORDER BY rowid DESC LIMIT 1"))
                    .contains(QStringLiteral("IxRouteSum_RouteDay")));

        // A second upgrade finds nothing to add.
        plat::Database::closeAll();
        // Run again on the now-current file: it must still succeed and leave exactly the same
        // index names.
        QVERIFY2(upgradeSchema(file, mainTables(), &error), qPrintable(error));
        QCOMPARE(indexNames(), expectedIndexNames());
    }

    // A new installation gets the indexes at creation, without a separate upgrade; the alias is
    // pointed at its main file through mainDatabaseFile.
    void newInstallationHasTheIndexes() {
        QTemporaryDir dir;
        QString error;
        QVERIFY2(createInstallation(dir.path(), QStringLiteral("admin"), QStringLiteral("admin-pass"), &error),
                 qPrintable(error));
        plat::Database::registerAlias(kAlias, mainDatabaseFile(dir.path()));
        QCOMPARE(indexNames(), expectedIndexNames());
    }
};

// Provides main() with a non-GUI application object and runs the private slots as tests.
QTEST_GUILESS_MAIN(TstIndexes)
#include "tst_indexes.moc"
