// Route close from the main window: the report command only for a complete route, the archive once per job and
// program run with its numbering by route and day, route sums with their archive number, a failed archive, and
// the completion check after a bag count was edited.
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Report.h"
#include "platform/Timer.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobDates.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

const QString kToday = QStringLiteral("2024/01/08");
const QDateTime kNow(QDate(2024, 1, 8), QTime(16, 0, 0));

QList<QVariantMap> archive(const QString& number) {
    return rowsOf(plat::kArchiveAlias, number);
}

QStringList boothsOf(const QList<QVariantMap>& countRows) {
    QStringList booths;
    for (const QVariantMap& r : countRows)
        booths.append(r.value(QStringLiteral("BoothID")).toString());
    return booths;
}

QVariantMap receipt(const QString& route) {
    for (const QVariantMap& r : Installation::rows(QStringLiteral("TbBagRcv")))
        if (r.value(QStringLiteral("Route_name")).toString() == route)
            return r;
    return {};
}

QStringList routeSumFiles() {
    QStringList files;
    for (const QVariantMap& r : Installation::rows(QStringLiteral("TbRoute_Sum")))
        files.append(r.value(QStringLiteral("File")).toString());
    return files;
}

// A query over a copy of a database file alone, without its write-ahead log: what a plain copy of the file, made
// as a backup while the program runs, holds. Each row's values joined by "|".
QStringList rowsOfCopy(const QString& file, const QString& sql) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
    if (!QFile::copy(file, copy))
        return {QStringLiteral("no copy")};
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup-copy"));
        db.setDatabaseName(copy);
        if (!db.open())
            return {QStringLiteral("not opened")};
        QSqlQuery q(db);
        if (!q.exec(sql))
            rows.append(QStringLiteral("ERROR: ") + q.lastError().text());
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells.append(q.value(i).toString());
            rows.append(cells.join(QLatin1Char('|')));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("backup-copy"));
    return rows;
}

} // namespace

class TestRouteClose : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void incompleteRouteDoesNothing_data();
    void incompleteRouteDoesNothing();
    void firstArchive();
    void archiveNumbering_data();
    void archiveNumbering();
    void archiveOncePerJob();
    void newJobArchivesAgain();
    void noCountRows();
    void failedArchiveKeepsNothingAndRetries();
    void failedCloseTold();
    void jobStartMakesDueArchive();
    void badArchiveNumber();
    void routeSumAfterChangedCounts_data();
    void routeSumAfterChangedCounts();
    void completionCheck_data();
    void completionCheck();
    void closedRouteReachesTheDatabaseFile();
    void idleMinuteReachesTheDatabaseFile();

private:
    void start();
    void stop();
    // The job's count rows: booths 1111 and 2222 of the route, a receipt of two bags of which countNum counted.
    void prepareJob(const QString& route, int receiveNum, int countNum);

    std::unique_ptr<Installation> m_inst;
    QList<plat::ReportDocument> m_previews;
};

void TestRouteClose::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::MessageHook::install();
    plat::MessageHook::clear();
    plat::Clock::setNow(kNow);
    m_previews.clear();
    plat::setPreviewHook([this](const plat::ReportDocument& doc) { m_previews.append(doc); });
}

void TestRouteClose::cleanup() {
    stop();
    m_inst.reset();
    plat::MessageHook::uninstall();
    plat::Clock::reset();
    plat::clearPreviewHook();
    plat::Timer::setManualClock(false);
}

void TestRouteClose::start() {
    makeMainWindowAndDataModule();
    DmQ740->setCountDates(kPickup, kReceive);
}

void TestRouteClose::stop() {
    endJobState();
}

void TestRouteClose::prepareJob(const QString& route, int receiveNum, int countNum) {
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1111"), route, kPickup, kReceive, 10, 0, 0, 2));
    m_inst->addCountRow(
        Installation::countRow(2, QStringLiteral("2222"), route, kPickup, kReceive, 0, 3, 0, 0, 0, 0, 1));
    m_inst->addBagReceipt(route, kPickup, kReceive, receiveNum, countNum);
}

void TestRouteClose::incompleteRouteDoesNothing_data() {
    QTest::addColumn<QString>("receiptRoute");
    QTest::addColumn<QString>("receiptReceiveDate");
    QTest::addColumn<int>("receiveNum");
    QTest::addColumn<int>("countNum");
    QTest::newRow("bags still to count") << "R01" << kReceive << 3 << 2;
    QTest::newRow("no receipt of the route") << "R02" << kReceive << 2 << 2;
    QTest::newRow("receipt of another receive date") << "R01"
                                                     << "2024/01/07" << 2 << 2;
    QTest::newRow("route name differs in letter case") << "r01" << kReceive << 2 << 2;
}

// The report command shows nothing and changes nothing unless every received bag of the job's route is counted.
void TestRouteClose::incompleteRouteDoesNothing() {
    QFETCH(QString, receiptRoute);
    QFETCH(QString, receiptReceiveDate);
    QFETCH(int, receiveNum);
    QFETCH(int, countNum);
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"), kPickup, kReceive));
    m_inst->addCountRow(Installation::countRow(2, QStringLiteral("2222"), QStringLiteral("R01"), kPickup, kReceive));
    m_inst->addBagReceipt(receiptRoute, kPickup, receiptReceiveDate, receiveNum, countNum);
    start();
    frmMain->btn_print->click();

    QVERIFY(m_previews.isEmpty());
    QVERIFY(plat::MessageHook::messages().isEmpty());
    QVERIFY(Installation::rows(QStringLiteral("TbRoute_Sum")).isEmpty());
    QVERIFY(Installation::archiveIndex().isEmpty());
    QVERIFY(frmMain->FReportSaved.isEmpty());
    const QVariantMap r = receipt(receiptRoute);
    QCOMPARE(r.value("Status").toString(), QStringLiteral("not finish"));
    QVERIFY(!r.value("Bag_equ").toBool());
}

// The first archive ever: entry 1 with the route and today, archive table 1 holding the job's rows, the route
// sum with its values and File 1, the receipt finished, and the sheet of the job previewed.
void TestRouteClose::firstArchive() {
    prepareJob(QStringLiteral("R01"), 2, 2);
    m_inst->addBagReceipt(QStringLiteral("R07"), kPickup, kReceive, 4, 0); // another route stays open
    start();
    frmMain->btn_print->click();

    const QVariantMap r = receipt(QStringLiteral("R01"));
    QCOMPARE(r.value("Status").toString(), QStringLiteral("finish"));
    QVERIFY(r.value("Bag_equ").toBool());
    QCOMPARE(receipt(QStringLiteral("R07")).value("Status").toString(), QStringLiteral("not finish"));

    QCOMPARE(m_previews.size(), 1);
    const QStringList texts = m_previews.first().texts();
    QVERIFY(texts.contains(QStringLiteral("1111")));
    QVERIFY(texts.contains(QStringLiteral("2222")));

    QCOMPARE(Installation::archiveIndex(), QStringList{QStringLiteral("1|R01|2024/01/08")});
    QCOMPARE(archive(QStringLiteral("1")), Installation::rows(QStringLiteral("Tbcount")));
    QCOMPARE(frmMain->FReportFileNo, 1);
    QCOMPARE(frmMain->FReportSaved, QSet<QString>{QStringLiteral("R01")});

    const QList<QVariantMap> sums = Installation::rows(QStringLiteral("TbRoute_Sum"));
    QCOMPARE(sums.size(), 1);
    QCOMPARE(sums.first().value("route_name").toString(), QStringLiteral("R01"));
    QCOMPARE(sums.first().value("coin1").toInt(), 10);
    QCOMPARE(sums.first().value("coin2").toInt(), 6);
    QCOMPARE(sums.first().value("coin10").toInt(), 20);
    QCOMPARE(sums.first().value("BN100").toInt(), 100);
    QCOMPARE(sums.first().value("Gran_total").toInt(), 136);
    QCOMPARE(sums.first().value("File").toString(), QStringLiteral("1"));

    // The bag list shows every receipt, on the first.
    QCOMPARE(listedReceiptRoutes().size(), Installation::rows(QStringLiteral("TbBagRcv")).size());
    QCOMPARE(DmQ740->TbBag->recNo(), 1);
}

void TestRouteClose::archiveNumbering_data() {
    QTest::addColumn<QStringList>("entries"); // existing index entries "Filename|Routename|Countdate"
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("newEntry");
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine.append(QStringLiteral("%1|R01|2024/01/0%1").arg(i));
    QTest::newRow("tenth archive, first close of R02 today") << nine << "R02" << 10 << true;
    QTest::newRow("route archived today before a restart")
        << QStringList{"1|R05|2024/01/07", "2|R01|2024/01/08", "3|R02|2024/01/08"} << "R01" << 2 << false;
    QTest::newRow("R1 on a day R10 was archived") << QStringList{"1|R10|2024/01/08"} << "R1" << 2 << true;
    QTest::newRow("same route on another day") << QStringList{"1|R01|2024/01/07"} << "R01" << 2 << true;
    QTest::newRow("number follows the last entry")
        << QStringList{"7|R03|2024/01/02", "12|R04|2024/01/03"} << "R01" << 13 << true;
}

// Archive numbers: a new route or day takes the last entry's number plus one; the same route on the same day
// reuses its entry and rewrites its table with the current rows.
void TestRouteClose::archiveNumbering() {
    QFETCH(QStringList, entries);
    QFETCH(QString, route);
    QFETCH(int, number);
    QFETCH(bool, newEntry);
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        m_inst->insertRow(QStringLiteral("OldReport"), {{QStringLiteral("Filename"), parts.at(0)},
                                                        {QStringLiteral("Routename"), parts.at(1)},
                                                        {QStringLiteral("Countdate"), parts.at(2)}});
    }
    // A stale archive table of the number in question, with one row only.
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("9999"), route, kPickup, kReceive));
    plat::batchCopyTable(plat::kMainAlias, QStringLiteral("Tbcount"), plat::kArchiveAlias, QString::number(number));
    m_inst->exec(QStringLiteral("delete from Tbcount"));
    prepareJob(route, 2, 2);
    start();
    frmMain->btn_print->click();

    QStringList expected = entries;
    if (newEntry)
        expected.append(QStringLiteral("%1|%2|%3").arg(number).arg(route, kToday));
    QCOMPARE(Installation::archiveIndex(), expected);
    QCOMPARE(boothsOf(archive(QString::number(number))), (QStringList{"1111", "2222"}));
    QCOMPARE(frmMain->FReportFileNo, number);
    QCOMPARE(routeSumFiles(), QStringList{QString::number(number)});

    // The window's own tables read after the close see the archive just made, never the rows from before it:
    // the close's route sum where the cursor stood, with its number; the index; the archive table's rows.
    QCOMPARE(DmQ740->TbRoute_Sum->fieldByName(QStringLiteral("File")).asString(), QString::number(number));
    QCOMPARE(DmQ740->TbRoute_Sum->recordCount(), 1);
    frmMain->TbRoute_sum->last();
    QCOMPARE(frmMain->TbRoute_sum->fieldByName(QStringLiteral("File")).asString(), QString::number(number));
    QCOMPARE(frmMain->TbOld_report->recordCount(), int(expected.size()));
    plat::Table* archived = frmMain->oldReportTable();
    QCOMPARE(archived->tableName(), QString::number(number));
    QCOMPARE(archived->recordCount(), 2);
    archived->last();
    QCOMPARE(archived->fieldByName(QStringLiteral("BoothID")).asString(), QStringLiteral("2222"));
}

// Two closes in one job: the sheet twice and one archive; the table is not rewritten. The route and day keep one
// route sum, with the second close's amount and the archive the first one made.
void TestRouteClose::archiveOncePerJob() {
    prepareJob(QStringLiteral("R01"), 2, 2);
    start();
    frmMain->btn_print->click();
    m_inst->addCountRow(Installation::countRow(3, QStringLiteral("3333"), QStringLiteral("R01"), kPickup, kReceive));
    DmQ740->QrCount->refresh();
    frmMain->btn_print->click();

    QCOMPARE(m_previews.size(), 2);
    QVERIFY(m_previews.last().texts().contains(QStringLiteral("3333")));
    QCOMPARE(Installation::archiveIndex().size(), 1);
    QCOMPARE(boothsOf(archive(QStringLiteral("1"))), (QStringList{"1111", "2222"}));
    QCOMPARE(routeSumFiles(), QStringList{"1"});
}

// After a new job (or a restart) the next close archives again; the same route on the same day reuses its table.
void TestRouteClose::newJobArchivesAgain() {
    prepareJob(QStringLiteral("R01"), 2, 2);
    start();
    frmMain->btn_print->click();
    m_inst->addCountRow(Installation::countRow(3, QStringLiteral("3333"), QStringLiteral("R01"), kPickup, kReceive));
    DmQ740->QrCount->refresh();
    frmMain->FReportSaved.clear(); // what a new job or a restart leaves
    frmMain->btn_print->click();

    QCOMPARE(Installation::archiveIndex(), QStringList{QStringLiteral("1|R01|2024/01/08")});
    QCOMPARE(boothsOf(archive(QStringLiteral("1"))), (QStringList{"1111", "2222", "3333"}));
    QCOMPARE(routeSumFiles(), QStringList{"1"});
}

// Without count rows the command stops with the conversion error and changes nothing.
void TestRouteClose::noCountRows() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 0, 0);
    start();
    QVERIFY_THROWS_EXCEPTION(plat::EConvertError, frmMain->btn_printClick());
    QVERIFY(m_previews.isEmpty());
    QVERIFY(Installation::rows(QStringLiteral("TbRoute_Sum")).isEmpty());
    QVERIFY(Installation::archiveIndex().isEmpty());
    QCOMPARE(receipt(QStringLiteral("R01")).value("Status").toString(), QStringLiteral("not finish"));
}

// An archive folder that cannot be written: the error reaches the caller, no index entry names a table that does
// not exist, the route sum stays without File, and the next close of the job makes the first close's archive,
// naming it in that close's route sum, as one archive per job does without the fault.
void TestRouteClose::failedArchiveKeepsNothingAndRetries() {
    prepareJob(QStringLiteral("R01"), 2, 2);
    start();
    const QString archiveFile = plat::Database::aliasFile(plat::kArchiveAlias);
    plat::Database::closeAll();
    plat::Database::registerAlias(plat::kArchiveAlias, QDir(m_inst->folder()).filePath("missing/folder/old.db"));
    QString told;
    try {
        frmMain->btn_printClick();
    } catch (const plat::EDatabaseError& e) {
        told = e.message();
    }
    plat::Database::registerAlias(plat::kArchiveAlias, archiveFile);
    // The room reads that the route is closed and when its archive is made.
    QVERIFY2(told.startsWith(QStringLiteral("ปิด Route R01 แล้ว แต่ยังเก็บรายการนับเข้าประวัติไม่ได้")) &&
                 told.contains(QStringLiteral("\r\nRoute R01 is closed, but its counts could not be archived yet")),
             qPrintable(told));

    QCOMPARE(m_previews.size(), 1);
    QVERIFY(Installation::archiveIndex().isEmpty());
    QCOMPARE(routeSumFiles(), QStringList{QString()});
    QCOMPARE(receipt(QStringLiteral("R01")).value("Status").toString(), QStringLiteral("finish"));

    frmMain->btn_print->click();
    QCOMPARE(Installation::archiveIndex(), QStringList{QStringLiteral("1|R01|2024/01/08")});
    QCOMPARE(boothsOf(archive(QStringLiteral("1"))), (QStringList{"1111", "2222"}));
    QCOMPARE(routeSumFiles(), QStringList{"1"});
}

// The disk fails as the close commits: the route stays open, nothing is shown, and the room is told in Thai, then
// English, that the route was not closed.
void TestRouteClose::failedCloseTold() {
    prepareJob(QStringLiteral("R01"), 2, 2);
    start();
    m_inst->exec(QStringLiteral("create trigger disk_fails before insert on TbRoute_Sum begin select raise(abort, "
                                "'disk I/O error'); end"));
    QString told;
    try {
        frmMain->btn_printClick();
    } catch (const plat::EDatabaseError& e) {
        told = e.message();
    }
    QVERIFY2(told.startsWith(QStringLiteral("ยังไม่ได้ปิด Route R01 ไม่มีสิ่งใดถูกบันทึก\r\nสาเหตุ: "
                                            "เขียนข้อมูลลงดิสก์ไม่ได้")),
             qPrintable(told));
    QCOMPARE(m_previews.size(), 0);
    QCOMPARE(receipt(QStringLiteral("R01")).value("Status").toString(), QStringLiteral("not finish"));
    QVERIFY(Installation::archiveIndex().isEmpty());
}

// A close whose archive could not be made: the job start after it makes the archive before it empties the count
// table, and keeps the rows while the archive still cannot be made.
void TestRouteClose::jobStartMakesDueArchive() {
    prepareJob(QStringLiteral("R01"), 2, 2);
    start();
    const QString archiveFile = plat::Database::aliasFile(plat::kArchiveAlias);
    plat::Database::closeAll();
    plat::Database::registerAlias(plat::kArchiveAlias, QDir(m_inst->folder()).filePath("missing/folder/old.db"));
    QVERIFY_THROWS_EXCEPTION(plat::EDatabaseError, frmMain->btn_printClick());

    QVERIFY_THROWS_EXCEPTION(plat::EDatabaseError, frmMain->empty_tbcount());
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 2);
    QVERIFY(Installation::archiveIndex().isEmpty());

    plat::Database::registerAlias(plat::kArchiveAlias, archiveFile);
    frmMain->empty_tbcount();
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    QCOMPARE(Installation::archiveIndex(), QStringList{QStringLiteral("1|R01|2024/01/08")});
    QCOMPARE(boothsOf(archive(QStringLiteral("1"))), (QStringList{"1111", "2222"}));
    QCOMPARE(routeSumFiles(), QStringList{QStringLiteral("1")});
}

// A last index entry whose number is no whole number: the conversion error, no entry and no copy.
void TestRouteClose::badArchiveNumber() {
    m_inst->insertRow(QStringLiteral("OldReport"), {{QStringLiteral("Filename"), QStringLiteral("x1")},
                                                    {QStringLiteral("Routename"), QStringLiteral("R09")},
                                                    {QStringLiteral("Countdate"), kToday}});
    prepareJob(QStringLiteral("R01"), 2, 2);
    start();
    QVERIFY_THROWS_EXCEPTION(plat::EConvertError, frmMain->btn_printClick());
    QCOMPARE(Installation::archiveIndex(), QStringList{QStringLiteral("x1|R09|2024/01/08")});
    QVERIFY(plat::Database::resolveTable(plat::kArchiveAlias, QStringLiteral("1")).isEmpty());
    QCOMPARE(routeSumFiles(), QStringList{QString()});
}

void TestRouteClose::routeSumAfterChangedCounts_data() {
    QTest::addColumn<bool>("otherProgram");
    QTest::newRow("count corrected by another program") << true;
    QTest::newRow("count corrected by a statement of this program") << false;
}

// The route sum holds the stored counts of the job even when they changed after the grand total was shown, by
// this program or by another one on the same file.
void TestRouteClose::routeSumAfterChangedCounts() {
    QFETCH(bool, otherProgram);
    prepareJob(QStringLiteral("R01"), 2, 2);
    start();
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("136"));
    const QString sql = QStringLiteral("update Tbcount set Coin1 = 40, Total = 60 where BoothID = '1111'");
    if (otherProgram) {
        const QString name = QStringLiteral("other program");
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(plat::Database::aliasFile(plat::kMainAlias));
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(name);
    } else {
        m_inst->exec(sql);
    }
    frmMain->btn_print->click();

    const QList<QVariantMap> sums = Installation::rows(QStringLiteral("TbRoute_Sum"));
    QCOMPARE(sums.size(), 1);
    QCOMPARE(sums.first().value("coin1").toInt(), 40);
    QCOMPARE(sums.first().value("coin10").toInt(), 20);
    QCOMPARE(sums.first().value("Gran_total").toInt(), 166);
    // The next count's grand total starts from the stored rows too.
    DmQ740->current_grantotal();
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("166"));
}

void TestRouteClose::completionCheck_data() {
    QTest::addColumn<int>("receiveNum");
    QTest::addColumn<bool>("finished");
    QTest::newRow("edited to the counted bags") << 5 << true;
    QTest::newRow("still bags to count") << 6 << false;
}

// 1000 ms after a bag count was saved in the bag panel: a receipt whose bags are all counted is finished and the
// sheet of the current job previewed with a route sum, even for a receipt of another route; no archive is made.
void TestRouteClose::completionCheck() {
    QFETCH(int, receiveNum);
    QFETCH(bool, finished);
    prepareJob(QStringLiteral("R01"), 2, 1);
    m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, receiveNum, 5);
    start();
    plat::Table* shared = DmQ740->TbBag;
    shared->setFilterConditions({{QStringLiteral("Route_name"), QStringLiteral("R02")}});
    shared->setFiltered(true);
    QCOMPARE(shared->recordCount(), 1);
    plat::Timer::setManualClock(true);

    frmMain->Timer2->start();
    plat::Timer::advance(999);
    QVERIFY(m_previews.isEmpty());
    QCOMPARE(receipt(QStringLiteral("R02")).value("Status").toString(), QStringLiteral("not finish"));
    plat::Timer::advance(1);
    QCOMPARE(m_previews.size(), finished ? 1 : 0);
    QVERIFY(!frmMain->Timer2->enabled());
    // The bag list shows what it showed, as now stored.
    QCOMPARE(listedReceiptRoutes(), QStringList{"R02"});
    QCOMPARE(shared->fieldByName(QStringLiteral("Status")).asString(),
             finished ? QStringLiteral("finish") : QStringLiteral("not finish"));

    const QVariantMap r = receipt(QStringLiteral("R02"));
    QCOMPARE(r.value("Status").toString(), finished ? QStringLiteral("finish") : QStringLiteral("not finish"));
    QCOMPARE(r.value("Bag_equ").toBool(), finished);
    QCOMPARE(receipt(QStringLiteral("R01")).value("Status").toString(), QStringLiteral("not finish"));
    QCOMPARE(Installation::rows(QStringLiteral("TbRoute_Sum")).size(), finished ? 1 : 0);
    if (finished) {
        QVERIFY(m_previews.first().texts().contains(QStringLiteral("1111")));
        QCOMPARE(Installation::rows(QStringLiteral("TbRoute_Sum")).first().value("route_name").toString(),
                 QStringLiteral("R01"));
    }
    QVERIFY(Installation::archiveIndex().isEmpty());
    QVERIFY(frmMain->FReportSaved.isEmpty());
    QVERIFY(plat::MessageHook::messages().isEmpty());
}

OVEX_APP_TEST_MAIN(TestRouteClose)
// Soon after a route close the database files themselves hold it: a copy of each file alone (a backup made while
// the program runs) has the finished receipt, the route sum, the archive entry and the archive table.
void TestRouteClose::closedRouteReachesTheDatabaseFile() {
    prepareJob(QStringLiteral("R01"), 2, 2);
    start();
    frmMain->btn_print->click();
    QCOMPARE(m_previews.size(), 1);
    const QString main = plat::Database::aliasFile(plat::kMainAlias);
    const QString archiveFile = plat::Database::aliasFile(plat::kArchiveAlias);
    QTRY_COMPARE(rowsOfCopy(main, QStringLiteral("select Route_name, Status from TbBagRcv")),
                 QStringList{QStringLiteral("R01|finish")});
    QCOMPARE(rowsOfCopy(main, QStringLiteral("select route_name, Gran_total, File from TbRoute_Sum")),
             QStringList{QStringLiteral("R01|136|1")});
    QCOMPARE(rowsOfCopy(main, QStringLiteral("select Filename, Routename from OldReport")),
             QStringList{QStringLiteral("1|R01")});
    QCOMPARE(rowsOfCopy(archiveFile, QStringLiteral("select BoothID from \"1\" order by rowid")),
             (QStringList{QStringLiteral("1111"), QStringLiteral("2222")}));
}

// Whatever is committed reaches the database file itself within a minute, though never while a transaction is
// open (a count's writes are not held up by the copy).
void TestRouteClose::idleMinuteReachesTheDatabaseFile() {
    plat::Timer::setManualClock(true);
    start();
    const QString main = plat::Database::aliasFile(plat::kMainAlias);
    const QString booths = QStringLiteral("select BoothID from Tbcount order by rowid");
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"), kPickup, kReceive));
    QCOMPARE(rowsOfCopy(main, booths), QStringList());
    {
        plat::Transaction transaction;
        plat::Database::exec(plat::kMainAlias, QStringLiteral("update Tbcount set Coin1 = 5"));
        plat::Timer::advance(60000);
        QCOMPARE(rowsOfCopy(main, booths), QStringList());
        transaction.commit();
    }
    plat::Timer::advance(59999);
    QCOMPARE(rowsOfCopy(main, booths), QStringList());
    plat::Timer::advance(1);
    QCOMPARE(rowsOfCopy(main, QStringLiteral("select BoothID, Coin1 from Tbcount")),
             QStringList{QStringLiteral("1111|5")});
}

#include "tst_routeclose.moc"
