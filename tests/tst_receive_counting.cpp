// The receive edition's counting: the per-route count file of the day, the save that finds a route's receipt by
// route alone, the pipeline that ignores the receive date and removes and archives a finished route, and the
// banknote dialog that Escape does not close.
#include "core/CountOutputs.h"
#include "core/CountSlip.h"
#include "core/Edition.h"
#include "core/Q740Frame.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/PlatformSettings.h"
#include "platform/Report.h"
#include "platform/Sound.h"
#include "platform/Timer.h"
#include "receive_edition/ReceiveEdition.h"
#include "receive_edition/RouteCountFile.h"
#include "shell/uDataQ740.h"
#include "shell/uInsert_BN.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kPickup = QStringLiteral("2024/01/04");
const QString kReceive = QStringLiteral("2024/01/05");
const QDateTime kNow(QDate(2024, 1, 5), QTime(9, 5, 7));
const QString kNoReceiptWarning = QStringLiteral("Route หรือวันที่จัดเก็บของตู้ที่กำลังจะนับ\r\nไม่ตรงกับรายการรับถุงเหรียญโปรดตรวจสอบ");

RouteCountRecord exampleCount() {
    RouteCountRecord c;
    c.countDate = QStringLiteral("2024/01/05");
    c.receiveDate = kReceive;
    c.serviceDate = kPickup;
    c.routeName = QStringLiteral("R01");
    c.boothId = QStringLiteral("B0001");
    c.operatorCaption = QStringLiteral("ID: 17");
    c.counts.n[ovex::kCoin1] = 120;
    c.counts.n[ovex::kCoin2] = 35;
    c.counts.n[ovex::kCoin5] = 40;
    c.counts.n[ovex::kCoin10] = 12;
    c.counts.n[ovex::kBN20] = 3;
    c.counts.n[ovex::kBN100] = 2;
    return c;
}

const QByteArray kExampleLine = ":2024/01/05|09:05:07|2024/01/05|2024/01/04|R01|B0001|17|C1:120|C2:35|C5:40|C10:12|"
                                "BN20:3|BN50:0|BN100:2|BN500:0|BN1000:0|@\r\n";

QString body(int c1, int c2, int c5, int c10) {
    QString a = QString::number(c1), b = QString::number(c2), c = QString::number(c5), d = QString::number(c10);
    return q740::frameBody(buildTestFrame(a, b, c, d));
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

QString dayFile(const QString& route) {
    return routeCountFilePath(plat::PlatformSettings::dataFolder(), kNow.date(), route);
}

QStringList bagRoutes() {
    QStringList routes;
    for (const QVariantMap& r : Installation::rows(QStringLiteral("TbBagRcv")))
        routes << r.value(QStringLiteral("Route_name")).toString() + QLatin1Char('/') +
                      r.value(QStringLiteral("Status")).toString();
    return routes;
}

QStringList errors() {
    return plat::MessageHook::texts(plat::MsgKind::Error);
}

QStringList warnings() {
    QStringList texts;
    for (const plat::RecordedMessage& m : plat::MessageHook::messages())
        if (m.kind == plat::MsgKind::Warning)
            texts.append(m.text);
    return texts;
}

} // namespace

class TestReceiveCounting : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lineLayout_data();
    void lineLayout();
    void fileFreshOrAppended();
    void fileErrors_data();
    void fileErrors();

    void saveFindsReceiptByRoute_data();
    void saveFindsReceiptByRoute();
    void editModeWritesNoLine();
    void jobStartEmptiesRouteFile();
    void mainEditionWritesNoFile();
    void countLineFollowsCommit_data();
    void countLineFollowsCommit();
    void startWritesLinesACrashLeftOut_data();
    void startWritesLinesACrashLeftOut();

    void receiveDateNotCompared();
    void rejectKeepsBagList();
    void countNotCompletingKeepsBagList();
    void lastBagRemovesAndArchives();

    void escapeKeepsBanknoteDialog_data();
    void escapeKeepsBanknoteDialog();

private:
    void start();
    void countBooth(const QString& booth, const QString& route, int c1);

    std::unique_ptr<Installation> m_inst;
    int m_previews = 0;
};

void TestReceiveCounting::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::PlatformSettings::load(m_inst->folder());
    QVERIFY(QDir().mkpath(plat::PlatformSettings::dataFolder()));
    m_inst->insertRow(QStringLiteral("TbMapeBoothType"), {{QStringLiteral("BoothType"), QStringLiteral("CAN")},
                                                          {QStringLiteral("MapeName"), QStringLiteral("ตู้กระป๋อง")}});
    plat::MessageHook::install();
    plat::MessageHook::clear();
    plat::Sound::setRecording(true);
    plat::Clock::setNow(kNow);
    m_previews = 0;
    plat::setPreviewHook([this](const plat::ReportDocument&) { ++m_previews; });
    ModalDriver::clearFailures();
    ovex::installEdition(receive::makeEdition());
}

void TestReceiveCounting::cleanup() {
    ModalDriver::cancelAll();
    endJobState();
    ovex::installEdition(nullptr);
    m_inst.reset();
    plat::MessageHook::uninstall();
    plat::Sound::setRecording(false);
    plat::Clock::reset();
    plat::clearPreviewHook();
}

void TestReceiveCounting::start() {
    startJobState(kPickup, kReceive, QStringLiteral("ID: 17"), QStringLiteral("วันที่จัดเก็บ:"));
    frmMain->FRouteInBagList = true;
}

// One count through the pipeline, the banknote dialog confirmed with one 100-baht note.
void TestReceiveCounting::countBooth(const QString& booth, const QString& route, int c1) {
    // The booth fields of the count before are emptied first (100 ms after it), as the room waits for them;
    // otherwise that clearing could fall into this count's dialog on a slow machine.
    QVERIFY(ModalDriver::waitFor([] { return !DmQ740->Timer4->enabled(); }, 20000));
    frmMain->Edt_BoothType->setText(QStringLiteral("CAN"));
    frmMain->Edt_LOCATION_->setText(QStringLiteral("ตลาดสด"));
    frmMain->edt_RouteName->setText(route);
    frmMain->edt_RouteOpt->setText(QStringLiteral("สมชาย"));
    frmMain->Edt_BoothID->setText(booth);
    DmQ740->takeBooth(booth);
    frmMain->Timer1->setEnabled(false);
    ModalDriver::onNext([](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("EdtBN100"), QStringLiteral("1"));
        ModalDriver::clickButton(w, QStringLiteral("Btnsave"));
    });
    DmQ740->process_data(body(c1, 0, 0, 0));
    QVERIFY(ModalDriver::failures().isEmpty());
}

// ---- The route count file ----

void TestReceiveCounting::lineLayout_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("coin1");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("counted booth") << "ID: 17" << 120 << kExampleLine;
    QTest::newRow("operator caption trimmed") << "ID:\t 17 \r" << 120 << kExampleLine;
    QByteArray zero = kExampleLine;
    zero.replace("C1:120|", "C1:0|");
    QTest::newRow("zero written as 0") << "ID: 17" << 0 << zero;
    QByteArray negative = kExampleLine;
    negative.replace("C1:120|", "C1:-5|");
    QTest::newRow("negative count") << "ID: 17" << -5 << negative;
}

void TestReceiveCounting::lineLayout() {
    QFETCH(QString, caption);
    QFETCH(int, coin1);
    QFETCH(QByteArray, expected);
    RouteCountRecord c = exampleCount();
    c.operatorCaption = caption;
    c.counts.n[ovex::kCoin1] = coin1;
    QCOMPARE(plat::toCp874(routeCountLine(c, QTime(9, 5, 7))), expected);
}

void TestReceiveCounting::fileFreshOrAppended() {
    const QString data = plat::PlatformSettings::dataFolder();
    const QString path = QDir(data).filePath(QStringLiteral("5_1_2024/C_R01.txt"));
    QCOMPARE(routeCountFilePath(data, kNow.date(), QStringLiteral("R01")), path);

    // The day folder is made on the first line; a missing file is created even when appending.
    writeRouteCountLine(data, kNow, exampleCount(), false);
    QCOMPARE(fileBytes(path), kExampleLine);
    writeRouteCountLine(data, kNow, exampleCount(), false);
    QCOMPARE(fileBytes(path), kExampleLine + kExampleLine);
    // A fresh start drops the earlier lines.
    writeRouteCountLine(data, kNow, exampleCount(), true);
    QCOMPARE(fileBytes(path), kExampleLine);

    // Thai text goes out in the Thai code page, without a byte-order mark.
    RouteCountRecord thai = exampleCount();
    thai.routeName = QStringLiteral("สาย1");
    writeRouteCountLine(data, kNow, thai, true);
    const QByteArray bytes = fileBytes(routeCountFilePath(data, kNow.date(), thai.routeName));
    QVERIFY(bytes.contains(plat::toCp874(QStringLiteral("|สาย1|B0001|"))));
    QVERIFY(bytes.startsWith(":2024/01/05|"));

    // A route imported with a right-to-left mark and an emoji names its file with its printable characters only.
    QCOMPARE(routeCountFilePath(data, kNow.date(), QStringLiteral("\u200FR0\U0001F6002")),
             QDir(data).filePath(QStringLiteral("5_1_2024/C_R02.txt")));
}

void TestReceiveCounting::fileErrors_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("dataFolderExists");
    QTest::newRow("route with a path separator") << "../R01" << true;
    QTest::newRow("route with a colon") << "R:01" << true;
    QTest::newRow("data folder missing") << "R01" << false;
}

void TestReceiveCounting::fileErrors() {
    QFETCH(QString, route);
    QFETCH(bool, dataFolderExists);
    QTemporaryDir root;
    const QString data = dataFolderExists ? root.path() : QDir(root.path()).filePath(QStringLiteral("gone"));
    RouteCountRecord c = exampleCount();
    c.routeName = route;
    QVERIFY_THROWS_EXCEPTION(plat::EInOutError, writeRouteCountLine(data, kNow, c, false));
    // Nothing lands outside the day folder, and the data folder itself is never made.
    QVERIFY(!QFile::exists(QDir(root.path()).filePath(QStringLiteral("R01.txt"))));
    QCOMPARE(QFileInfo(data).isDir(), dataFolderExists);
}

// ---- The save ----

void TestReceiveCounting::saveFindsReceiptByRoute_data() {
    QTest::addColumn<QStringList>("receipts"); // route:service date:status:picker
    QTest::addColumn<QString>("storedRoute");
    QTest::addColumn<QString>("picker");
    QTest::newRow("no receipt of the route") << QStringList{"R02:2024/01/04:not finish:ก"} << "-"
                                             << "";
    QTest::newRow("only receipt finished, other service date") << QStringList{"R01:2024/01/01:finish:ข"} << "R01"
                                                               << "ข";
    QTest::newRow("two receipts: first in table order")
        << QStringList{"R01:2024/01/02:not finish:ค", "R01:2024/01/04:not finish:ง"} << "R01"
        << "ค";
}

void TestReceiveCounting::saveFindsReceiptByRoute() {
    QFETCH(QStringList, receipts);
    QFETCH(QString, storedRoute);
    QFETCH(QString, picker);
    for (const QString& r : receipts) {
        const QStringList p = r.split(QLatin1Char(':'));
        m_inst->insertRow(QStringLiteral("TbBagRcv"), {{QStringLiteral("Route_name"), p[0]},
                                                       {QStringLiteral("Pickup_date"), p[1]},
                                                       {QStringLiteral("Receive_date"), kReceive},
                                                       {QStringLiteral("Receive_num"), 3},
                                                       {QStringLiteral("Count_num"), 0},
                                                       {QStringLiteral("Status"), p[2]},
                                                       {QStringLiteral("Picker_name"), p[3]}});
    }
    start();
    // A filter the bag list has does not hide the route's receipts from the save, and the list keeps it.
    DmQ740->TbBag->setFilterConditions({{QStringLiteral("Route_name"), QStringLiteral("nothing")}});
    DmQ740->TbBag->setFiltered(true);
    DmQ740->SaveData_To_Database(QStringLiteral("B0001"), QStringLiteral("CAN"), QStringLiteral("ตู้กระป๋อง"),
                                 QStringLiteral("R01"), QStringLiteral("สมชาย"), QStringLiteral("ตลาดสด"),
                                 ovex::BoothCounts{{120, 35, 40, 12, 3, 0, 2, 0, 0}}, QStringLiteral("-"),
                                 QStringLiteral("สมศรี"), QStringLiteral("R01"), kPickup, QStringLiteral("2024/01/05"),
                                 QStringLiteral("ID: 17"), QStringLiteral("Name: สมศรี"), kReceive);

    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].value("Index").toInt(), 1);
    QCOMPARE(stored[0].value("Route_Name").toString(), storedRoute);
    QCOMPARE(stored[0].value("Branch_Name").toString(), QStringLiteral("R01"));
    QCOMPARE(stored[0].value("Picker_name").toString(), picker);
    QCOMPARE(listedReceiptRoutes(), QStringList());

    QByteArray expected = kExampleLine;
    expected.replace("|R01|", "|" + storedRoute.toLatin1() + "|");
    QCOMPARE(fileBytes(dayFile(storedRoute)), expected);
    if (storedRoute != QLatin1String("R01"))
        QVERIFY(!QFile::exists(dayFile(QStringLiteral("R01"))));
}

void TestReceiveCounting::editModeWritesNoLine() {
    // The route's receipts are gone since the row was counted: the corrected row keeps its Index, gets "-".
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("B1"), QStringLiteral("R01"), kPickup, kReceive, 5));
    m_inst->addCountRow(Installation::countRow(2, QStringLiteral("B2"), QStringLiteral("R01"), kPickup, kReceive, 6));
    start();
    QVERIFY(DmQ740->QrCount->locate(QStringLiteral("Index"), {1}));
    DmQ740->setEditMode(true);
    DmQ740->startNewTextFile();
    DmQ740->SaveData_To_Database(
        QStringLiteral("B1"), QStringLiteral("CAN"), QStringLiteral("CAN"), QStringLiteral("R01"), QString(), QString(),
        ovex::BoothCounts{{7, 0, 0, 0, 0, 0, 0, 0, 0}}, QStringLiteral("-"), QString(), QStringLiteral("R01"), kPickup,
        kReceive, QStringLiteral("ID: 17"), QString(), kReceive);
    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0].value("Index").toInt(), 1);
    QCOMPARE(stored[0].value("Coin1").toInt(), 7);
    QCOMPARE(stored[0].value("Route_Name").toString(), QStringLiteral("-"));
    QVERIFY(!DmQ740->editMode());
    // No line, and the job start's fresh file still waits for the next appended row.
    QVERIFY(!QFile::exists(dayFile(QStringLiteral("-"))));
    QVERIFY(!QFile::exists(dayFile(QStringLiteral("R01"))));
    QVERIFY(DmQ740->job().newTextFile);
}

void TestReceiveCounting::jobStartEmptiesRouteFile() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, 5);
    start();
    QVERIFY(QDir().mkpath(QFileInfo(dayFile(QStringLiteral("R01"))).path()));
    for (const QString& route : {QStringLiteral("R01"), QStringLiteral("R02")}) {
        QFile old(dayFile(route));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier line\r\n");
    }
    QVERIFY(!DmQ740->job().newTextFile); // clear after the program starts

    DmQ740->startNewTextFile(); // as an accepted job start leaves it
    countBooth(QStringLiteral("1234"), QStringLiteral("R01"), 4);
    countBooth(QStringLiteral("5678"), QStringLiteral("R01"), 6);
    countBooth(QStringLiteral("9999"), QStringLiteral("R02"), 8);
    QVERIFY(!DmQ740->job().newTextFile);

    const QList<QByteArray> r01 = fileBytes(dayFile(QStringLiteral("R01"))).split('\n');
    QCOMPARE(r01.size(), 3); // two lines and the empty rest after the last line ending
    QVERIFY(r01[0].startsWith(":2024/01/05|09:05:07|2024/01/05|2024/01/04|R01|1234|17|C1:4|"));
    QVERIFY(r01[0].endsWith("BN100:1|BN500:0|BN1000:0|@\r"));
    QVERIFY(r01[1].contains("|R01|5678|17|C1:6|"));
    // Only the first line after the job start starts afresh.
    const QByteArray r02 = fileBytes(dayFile(QStringLiteral("R02")));
    QVERIFY(r02.startsWith("earlier line\r\n:2024/01/05|"));
    QVERIFY(r02.contains("|R02|9999|17|C1:8|"));
}

void TestReceiveCounting::mainEditionWritesNoFile() {
    ovex::installEdition(nullptr);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    start();
    DmQ740->startNewTextFile();
    countBooth(QStringLiteral("1234"), QStringLiteral("R01"), 4);
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 1);
    QVERIFY(!QFile::exists(dayFile(QStringLiteral("R01"))));
}

// Each row: the route counted and the stage at which the count fails (none: it is stored). The route's line is
// written only once the count is committed: a count that is not stored leaves no line, and a line that cannot be
// written is told while the count stays stored.
void TestReceiveCounting::countLineFollowsCommit_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("failAt");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("lineWritten");
    QTest::newRow("stored count") << "R01"
                                  << "" << true << true;
    QTest::newRow("count failing after its row was saved") << "R01"
                                                           << "stock" << false << false;
    QTest::newRow("count failing at its bag progress") << "R01"
                                                       << "bag progress" << false << false;
    QTest::newRow("route no file name may hold") << "R/1"
                                                 << "" << true << false;
}

void TestReceiveCounting::countLineFollowsCommit() {
    QFETCH(QString, route);
    QFETCH(QString, failAt);
    QFETCH(bool, stored);
    QFETCH(bool, lineWritten);
    m_inst->addBagReceipt(route, kPickup, kReceive, 5);
    start();
    const int stockC1 = Installation::stock().value(QStringLiteral("C1")).toInt();
    TDmQ740::setCountStageHook([failAt](const QString& reached) {
        if (reached == failAt)
            throw plat::EDatabaseError(QStringLiteral("disk gone at ") + reached);
    });
    bool threw = false;
    try {
        countBooth(QStringLiteral("1234"), route, 4);
    } catch (const plat::Exception&) {
        threw = true;
    }
    TDmQ740::setCountStageHook({});

    // A failed count is told in its own error box, not thrown on.
    QVERIFY(!threw);
    const QList<QVariantMap> rows = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(rows.size(), stored ? 1 : 0);
    QCOMPARE(Installation::stock().value(QStringLiteral("C1")).toInt(), stockC1 + (stored ? 4 : 0));
    if (lineWritten)
        QVERIFY(fileBytes(dayFile(route)).startsWith(":2024/01/05|09:05:07|2024/01/05|2024/01/04|R01|1234|17|C1:4|"));
    else
        QVERIFY(QDir(QFileInfo(dayFile(QStringLiteral("R01"))).path()).entryList(QDir::Files).isEmpty());
    // The box names the file the line was meant for; the count itself went through.
    if (stored && !lineWritten) {
        QCOMPARE(errors().size(), 1);
        QVERIFY2(errors().first().contains(QStringLiteral("C_R/1.txt")), qPrintable(errors().first()));
        QCOMPARE(rows.first().value("Route_Name").toString(), route);
    } else if (!stored) {
        QCOMPARE(errors().size(), 1);
        QVERIFY2(errors().first().contains(QStringLiteral("was not stored")), qPrintable(errors().first()));
    } else {
        QVERIFY(errors().isEmpty());
    }

    // The next count is stored and written as usual.
    if (route == QLatin1String("R01")) {
        countBooth(QStringLiteral("5678"), route, 6);
        QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), stored ? 2 : 1);
        QVERIFY(fileBytes(dayFile(route)).contains("|R01|5678|17|C1:6|"));
    }
}

void TestReceiveCounting::startWritesLinesACrashLeftOut_data() {
    QTest::addColumn<QString>("stopAt");
    QTest::addColumn<bool>("lineBeforeStart");
    QTest::newRow("stopped between the commit and the line") << "committed" << false;
    QTest::newRow("stopped between the slip and its record") << "slip sent" << true;
}

// The program stops after a count's commit, before its line, slip and record are done (here by an exception at
// that stage; a kill leaves the same files). The next start writes what is missing of the route file, once, and
// names the stored count whose slip may be missing; a count done whole before it is not named.
void TestReceiveCounting::startWritesLinesACrashLeftOut() {
    QFETCH(QString, stopAt);
    QFETCH(bool, lineBeforeStart);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    start();
    countBooth(QStringLiteral("1111"), QStringLiteral("R01"), 3);
    TDmQ740::setCountStageHook([stopAt](const QString& reached) {
        if (reached == stopAt)
            throw plat::EDatabaseError(QStringLiteral("stopped at ") + reached);
    });
    try {
        countBooth(QStringLiteral("1234"), QStringLiteral("R01"), 4);
    } catch (const plat::Exception&) {
    }
    TDmQ740::setCountStageHook({});
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 2);
    QCOMPARE(fileBytes(dayFile(QStringLiteral("R01"))).count("|R01|1234|17|C1:4|"), lineBeforeStart ? 1 : 0);

    const QString told = ovex::finishCountOutputs();
    const QByteArray file = fileBytes(dayFile(QStringLiteral("R01")));
    QCOMPARE(file.count("\r\n"), 2);
    QCOMPARE(file.count("|R01|1111|17|C1:3|"), 1);
    QVERIFY(file.endsWith("|R01|1234|17|C1:4|C2:0|C5:0|C10:0|BN20:0|BN50:0|BN100:1|BN500:0|BN1000:0|@\r\n"));
    QVERIFY2(told.startsWith(QStringLiteral("สลิปของการนับที่บันทึกแล้วเหล่านี้อาจยังไม่ได้พิมพ์")), qPrintable(told));
    QVERIFY(told.contains(QStringLiteral("before it was printed): booth 1234 (R01)")));
    QVERIFY(!told.contains(QStringLiteral("1111")));
    // Told once: the next start finds nothing left to do.
    QCOMPARE(ovex::finishCountOutputs(), QString());
    QCOMPARE(fileBytes(dayFile(QStringLiteral("R01"))), file);
}

// ---- The pipeline ----

void TestReceiveCounting::receiveDateNotCompared() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, QStringLiteral("2024/01/09"), 5);
    start();
    countBooth(QStringLiteral("1234"), QStringLiteral("R01"), 4);
    QVERIFY(warnings().isEmpty());
    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].value("Route_Name").toString(), QStringLiteral("R01"));
    QCOMPARE(Installation::rows(QStringLiteral("TbBagRcv")).value(0).value("Count_num").toInt(), 1);
}

void TestReceiveCounting::rejectKeepsBagList() {
    m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, 5);
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/03"), kReceive, 5);
    start();
    countBooth(QStringLiteral("1234"), QStringLiteral("R01"), 4);
    QCOMPARE(warnings(), QStringList{kNoReceiptWarning});
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    // The bag list still shows every receipt, on the first.
    QCOMPARE(listedReceiptRoutes(), (QStringList{"R02", "R01"}));
    QCOMPARE(currentReceiptRoute(), QStringLiteral("R02"));
}

void TestReceiveCounting::countNotCompletingKeepsBagList() {
    m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, 5);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    start();
    countBooth(QStringLiteral("1234"), QStringLiteral("R01"), 4);
    QCOMPARE(listedReceiptRoutes(), (QStringList{"R02", "R01"}));
    QCOMPARE(currentReceiptRoute(), QStringLiteral("R02"));
    QCOMPARE(m_previews, 0);
    QCOMPARE(bagRoutes(), (QStringList{"R02/not finish", "R01/not finish"}));

    // The money-receive window's call of the bag progress: a list showing the route's receipt keeps showing it,
    // with the bags counted as stored.
    DmQ740->TbBag->setFilterConditions({{QStringLiteral("Route_name"), QStringLiteral("R01")}});
    DmQ740->TbBag->setFiltered(true);
    m_inst->exec(QStringLiteral("update TbBagRcv set Count_num = 0"));
    DmQ740->update_table_bagrcv_field_bagcount();
    QCOMPARE(listedReceiptRoutes(), QStringList{"R01"});
    QCOMPARE(DmQ740->TbBag->fieldByName(QStringLiteral("Count_num")).asInteger(), 1);
}

void TestReceiveCounting::lastBagRemovesAndArchives() {
    m_inst->addBagReceipt(QStringLiteral("R09"), QStringLiteral("2024/01/01"), kReceive, 1, 1,
                          QStringLiteral("finish"));
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 1);
    // Bag progress counts the route's rows: R02 is complete with its second row.
    m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, 2);
    m_inst->addBagReceipt(QStringLiteral("R03"), kPickup, kReceive, 9);
    start();

    // A bag of a route that stays open is counted first.
    countBooth(QStringLiteral("9001"), QStringLiteral("R03"), 2);
    countBooth(QStringLiteral("1234"), QStringLiteral("R01"), 4);
    QCOMPARE(m_previews, 1);
    // Every finished receipt is gone, the one just finished included.
    QCOMPARE(bagRoutes(), (QStringList{"R02/not finish", "R03/not finish"}));
    QList<QVariantMap> sums = Installation::rows(QStringLiteral("TbRoute_Sum"));
    QCOMPARE(sums.size(), 1);
    QCOMPARE(sums[0].value("route_name").toString(), QStringLiteral("R01"));
    const QString first = sums[0].value("File").toString();
    QVERIFY(!first.isEmpty());
    QCOMPARE(listedReceiptRoutes(), (QStringList{"R02", "R03"}));

    // Each route's archive holds that route's rows only.
    QCOMPARE(Installation::archiveBooths(first), QStringList{QStringLiteral("1234")});
    countBooth(QStringLiteral("5678"), QStringLiteral("R02"), 6);
    QCOMPARE(m_previews, 1);
    countBooth(QStringLiteral("5679"), QStringLiteral("R02"), 7);
    QCOMPARE(m_previews, 2);
    QCOMPARE(bagRoutes(), QStringList{"R03/not finish"});
    sums = Installation::rows(QStringLiteral("TbRoute_Sum"));
    QCOMPARE(sums.size(), 2);
    const QString second = sums[1].value("File").toString();
    QVERIFY(!second.isEmpty());
    QVERIFY(second != first);
    const QList<QVariantMap> index = Installation::rows(QStringLiteral("OldReport"));
    QCOMPARE(index.size(), 2);
    QCOMPARE(Installation::archiveBooths(second), (QStringList{QStringLiteral("5678"), QStringLiteral("5679")}));
    QCOMPARE(Installation::archiveBooths(first), QStringList{QStringLiteral("1234")});
    QCOMPARE(listedReceiptRoutes(), QStringList{"R03"});

    // The open route's row stayed in the count table; "Clear" archives it, and only it, before it goes.
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 4);
    frmMain->Clear1Click();
    QCOMPARE(errors(), QStringList());
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    QCOMPARE(Installation::archiveIndex().size(), 3);
    QVERIFY(Installation::archiveIndex().last().startsWith(QStringLiteral("3|R03|")));
    QCOMPARE(Installation::archiveBooths(QStringLiteral("3")), QStringList{QStringLiteral("9001")});
}

// ---- The banknote dialog ----

// Each row: the control that has the focus when Escape is pressed.
void TestReceiveCounting::escapeKeepsBanknoteDialog_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("in a count edit") << "EdtBN20";
    QTest::newRow("on the OK button") << "Btnsave";
}

void TestReceiveCounting::escapeKeepsBanknoteDialog() {
    QFETCH(QString, focus);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    start();
    DmQ740->takeBooth(QStringLiteral("1234"));
    bool stillOpen = false;
    QString bn20;
    ModalDriver::onNext([&](QWidget* w) {
        auto* e = w->findChild<QLineEdit*>(QStringLiteral("EdtBN20"));
        e->setText(QStringLiteral("4"));
        auto* target = w->findChild<QWidget*>(focus);
        target->setFocus();
        ModalDriver::pressKey(target, Qt::Key_Escape);
        QCoreApplication::processEvents();
        stillOpen = w->isVisible();
        bn20 = e->text();
        ModalDriver::clickButton(w, QStringLiteral("Btnsave"));
    });
    TInsert_BN dialog(frmMain);
    dialog.exec();
    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY(stillOpen);
    QCOMPARE(bn20, QStringLiteral("4"));
    QCOMPARE(DmQ740->counts().n[ovex::kBN20], 4);
}

QTEST_MAIN(TestReceiveCounting)
#include "tst_receive_counting.moc"
