// The booth lookup of the main window on prepared installations: the booth fields, the working route and the bag
// count it fills, the warnings it shows and the reject signal it sends to the keypad (played on a pseudo-terminal),
// and its timing after keypad input and typing.
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/PlatformSettings.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobDates.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"
#include "support/Pty.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString& kService = kPickup;
const QString kNoJob = QStringLiteral("ท่านยังไม่ได้สั่งให้มีการเริ่มงาน");
const QString kNotFound = QStringLiteral("ไม่พบหมายเลขตู้ในฐานข้อมูล");
const QString kNoReceipt = QStringLiteral("ไม่พบชื่อ Route ในรายการนำเข้าถุงเหรียญ\r\nโปรดทำรายการนำเข้าถุงเหรียญก่อนทำการ\r\n"
                                          "นับหรือตรวจสอบว่าหมายเลขตู้ดังกล่าวถูกย้าย Route หรือไม่ ");

QString otherRoute(const QString& id) {
    return QStringLiteral("หมายเลขตู้ ID ") + id + QStringLiteral("ไม่ได้อยู่ใน route ที่กำลังนับโปรดตรวจสอบ\r\n1.ID ") + id +
           QStringLiteral(" อาจโดนเปลี่ยน route\r\n2.ID ") + id + QStringLiteral(" อาจถูกจัดเก็บสลับ route");
}

QStringList boothFields() {
    return {frmMain->Edt_BoothID->text(), frmMain->Edt_BoothType->text(), frmMain->Edt_LOCATION_->text(),
            frmMain->edt_RouteName->text(), frmMain->edt_RouteOpt->text()};
}

QList<QStringList> workingRouteRows() {
    QSqlQuery q(plat::Database::connection(plat::kMainAlias));
    q.exec(QStringLiteral("select Working_date, working_route from Tbworking_route order by rowid"));
    QList<QStringList> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

} // namespace

class TstLookup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lookup_data();
    void lookup();
    void firstBoothWritesTheStampedRow();
    void keypadBoothWithoutJob();
    void typingSlowly();
    void lookupDuringOtherRouteWarning();
    void unknownKeypadBoothWarnsOnce();
    void unknownBoothAnsweredAtOnceIsRefusedOnce();

private:
    void start();
    // Opens the keypad's link on the pseudo-terminal.
    void openKeypad(Pty& pty);
    void startJob();
    std::unique_ptr<Installation> m_inst;
};

void TstLookup::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::MessageHook::install();
    plat::Clock::setNow(QDateTime(QDate(2024, 1, 6), QTime(9, 0)));
    // The lookup, keypad parse and field clearing delays run on the test's clock: nothing fires by itself while
    // a test looks at the fields or waits on the keypad's line.
    plat::Timer::setManualClock(true);

    const auto booth = [this](const QString& id, const QString& route, const QString& type) {
        m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("BoothID"), id},
                                                            {QStringLiteral("Route_Name"), route},
                                                            {QStringLiteral("BoothType"), type},
                                                            {QStringLiteral("Location"), QStringLiteral("ตลาดสด")},
                                                            {QStringLiteral("Route_opt"), QStringLiteral("สมชาย")}});
    };
    booth(QStringLiteral("1001"), QStringLiteral("R01"), QStringLiteral("CAN "));
    booth(QStringLiteral("1002"), QStringLiteral("R01"), QStringLiteral("top-up"));
    booth(QStringLiteral("12'34"), QStringLiteral("R01"), QStringLiteral("CAN"));
    booth(QStringLiteral("2001"), QStringLiteral("R02"), QStringLiteral("CAN"));
    booth(QStringLiteral("3001"), QStringLiteral("R03"), QStringLiteral("CAN"));
    booth(QStringLiteral("4001"), QStringLiteral("R04"), QStringLiteral("CAN"));
    booth(QStringLiteral("5001"), QStringLiteral("R05"), QStringLiteral("CAN"));
    booth(QStringLiteral("7001"), QStringLiteral("R'7"), QStringLiteral("CAN"));
    m_inst->insertRow(QStringLiteral("TbMapeBoothType"),
                      {{QStringLiteral("BoothType"), QStringLiteral("can")}, {QStringLiteral("MapeName"), "กระป๋อง"}});
    m_inst->insertRow(QStringLiteral("TbMapeBoothType"),
                      {{QStringLiteral("BoothType"), QStringLiteral("Topup")}, {QStringLiteral("MapeName"), "เติมเงิน"}});

    m_inst->addBagReceipt(QStringLiteral("R01"), kService, kReceive, 12);
    m_inst->addBagReceipt(QStringLiteral("R02"), kService, kReceive, 5);
    m_inst->addBagReceipt(QStringLiteral("R04"), QStringLiteral("2024/01/04"), kReceive, 7);
    m_inst->addBagReceipt(QStringLiteral("R05"), QStringLiteral("2024/01/04"), kReceive, 6);
    m_inst->addBagReceipt(QStringLiteral("R'7"), kService, kReceive, 8);
}

void TstLookup::cleanup() {
    ModalDriver::cancelAll();
    endJobState();
    m_inst.reset();
    plat::Clock::reset();
    plat::MessageHook::uninstall();
    plat::Timer::setManualClock(false);
}

void TstLookup::start() {
    makeMainWindowAndDataModule();
}

void TstLookup::openKeypad(Pty& pty) {
    QVERIFY(pty.isValid());
    plat::IniFile ovex(QDir(m_inst->folder()).filePath(QStringLiteral("ovex.ini")));
    ovex.writeString(QStringLiteral("Ports"), QStringLiteral("COM2"), pty.devicePath());
    plat::PlatformSettings::load(m_inst->folder());
    DmQ740->VaComm2->setPortNumber(2);
    QVERIFY(DmQ740->VaComm2->open());
}

void TstLookup::startJob() {
    frmMain->disp_receive_date->setCaption(QStringLiteral("วันที่Service:") + kService);
    frmMain->FServiceDate = kService;
    frmMain->FRouteInBagList = true; // as start-up leaves it
}

// ---- One lookup ----

// Each row: the job state (job running or not, route of the count rows, stored working route), the booth ID in
// the field, and what the lookup leaves: the five booth fields (ID, type, location, route, route option), the
// warnings, whether "E" reached the keypad, FBagReceived (3 before), the working route, the data module's booth
// ID (emptied for a refused booth, which nothing may count) and booth type ("prev" before; emptying the type field
// empties it too), and whether the shared receipt cursor stays filtered.
void TstLookup::lookup_data() {
    QTest::addColumn<bool>("job");
    QTest::addColumn<QString>("countRoute");
    QTest::addColumn<QString>("working");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<bool>("reject");
    QTest::addColumn<QString>("bagReceived");
    QTest::addColumn<QString>("workingAfter");
    QTest::addColumn<QString>("boothId");
    QTest::addColumn<QString>("boothType");
    QTest::addColumn<bool>("bagFiltered");

    const QString loc = QStringLiteral("ตลาดสด");
    const QString opt = QStringLiteral("สมชาย");
    const QStringList empty{"", "", "", "", ""};
    const QString prev = QStringLiteral("prev");

    QTest::newRow("first booth of the job")
        << true << ""
        << ""
        << "1001" << QStringList{"1001", "CAN ", loc, "R01", opt} << QStringList{} << false << "12"
        << "R01"
        << "1001"
        << "กระป๋อง" << false;
    QTest::newRow("blanks kept for the count")
        << true << ""
        << ""
        << " 1001 " << QStringList{" 1001 ", "CAN ", loc, "R01", opt} << QStringList{} << false << "12"
        << "R01"
        << " 1001 "
        << "กระป๋อง" << false;
    QTest::newRow("booth of the working route")
        << true << "R01"
        << "R01"
        << "1002" << QStringList{"1002", "Topup", loc, "R01", opt} << QStringList{} << false << "12"
        << "R01"
        << "1002"
        << "เติมเงิน" << false;
    QTest::newRow("other route: no reject") << true << "R01"
                                            << "R01"
                                            << "2001" << empty << QStringList{otherRoute("2001")} << false << "3"
                                            << "R01"
                                            << ""
                                            << "" << false;
    QTest::newRow("route without receipt")
        << true << ""
        << ""
        << "3001" << QStringList{"", "CAN", loc, "R03", opt} << QStringList{kNoReceipt} << true << "3"
        << ""
        << ""
        << "กระป๋อง" << false;
    // A refused booth is one box: the other-route warning does not follow the route warning.
    QTest::newRow("route without receipt while counting another")
        << true << "R01"
        << "R01"
        << "3001" << QStringList{"", "CAN", loc, "R03", opt} << QStringList{kNoReceipt} << true << "3"
        << "R01"
        << ""
        << "กระป๋อง" << false;
    QTest::newRow("receipt only for another service date")
        << true << ""
        << ""
        << "4001" << QStringList{"4001", "CAN", loc, "R04", opt} << QStringList{} << false << "3"
        << "R04"
        << "4001"
        << "กระป๋อง" << false;
    // The working route's receipt is not of the job's service date: the bag panel is left listing none.
    QTest::newRow("working route without receipt of the service date")
        << true << "R05"
        << "R05"
        << "5001" << QStringList{"5001", "CAN", loc, "R05", opt} << QStringList{} << false << "3"
        << "R05"
        << "5001"
        << "กระป๋อง" << true;
    QTest::newRow("route with a quote") << true << ""
                                        << ""
                                        << "7001" << QStringList{"7001", "CAN", loc, "R'7", opt} << QStringList{}
                                        << false << "8"
                                        << "R'7"
                                        << "7001"
                                        << "กระป๋อง" << false;
    QTest::newRow("booth not found") << true << ""
                                     << ""
                                     << "9999" << QStringList{"9999", "-", "-", "-", "-"} << QStringList{kNotFound}
                                     << true << "3"
                                     << ""
                                     << ""
                                     << "-" << false;
    QTest::newRow("booth not found while counting")
        << true << "R01"
        << "R01"
        << "9999" << QStringList{"9999", "-", "-", "-", "-"} << QStringList{kNotFound} << true << "3"
        << "R01"
        << ""
        << "-" << false;
    QTest::newRow("quote in the ID matched literally")
        << true << ""
        << ""
        << "12'34" << QStringList{"12'34", "CAN", loc, "R01", opt} << QStringList{} << false << "12"
        << "R01"
        << "12'34"
        << "กระป๋อง" << false;
    QTest::newRow("quoted condition finds nothing")
        << true << ""
        << ""
        << "x' or '1'='1" << QStringList{"x' or '1'='1", "-", "-", "-", "-"} << QStringList{kNotFound} << true << "3"
        << ""
        << ""
        << "-" << false;
    QTest::newRow("booth 0 ignored") << true << "R01"
                                     << "R01"
                                     << "0" << QStringList{"0", "", "", "", ""} << QStringList{} << false << "3"
                                     << "R01" << prev << prev << false;
    QTest::newRow("booth 0 with blanks ignored")
        << true << ""
        << ""
        << " 0 " << QStringList{" 0 ", "", "", "", ""} << QStringList{} << false << "3"
        << "" << prev << prev << false;
    QTest::newRow("no job") << false << ""
                            << ""
                            << "1001" << empty << QStringList{kNoJob} << true << "3"
                            << ""
                            << "" << prev << false;
}

void TstLookup::lookup() {
    QFETCH(bool, job);
    QFETCH(QString, countRoute);
    QFETCH(QString, working);
    QFETCH(QString, typed);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, warnings);
    QFETCH(bool, reject);
    QFETCH(QString, bagReceived);
    QFETCH(QString, workingAfter);
    QFETCH(QString, boothId);
    QFETCH(QString, boothType);
    QFETCH(bool, bagFiltered);

    if (!countRoute.isEmpty())
        m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1000"), countRoute, kService, kReceive, 10));
    if (!working.isEmpty())
        m_inst->insertRow(QStringLiteral("Tbworking_route"),
                          {{QStringLiteral("Working_date"), kReceive}, {QStringLiteral("working_route"), working}});
    start();
    Pty pty;
    openKeypad(pty);
    if (job)
        startJob();
    frmMain->FRouteInBagList = true;
    frmMain->FBagReceived = QStringLiteral("3");
    DmQ740->takeBooth(QStringLiteral("prev"));
    frmMain->Edt_BoothID->setText(typed);
    DmQ740->setBoothType(QStringLiteral("prev"));

    frmMain->Timer1Timer();

    QCOMPARE(boothFields(), fields);
    QCOMPARE(plat::MessageHook::texts(), warnings);
    for (const plat::RecordedMessage& m : plat::MessageHook::messages())
        QCOMPARE(m.kind, plat::MsgKind::Warning);
    QCOMPARE(pty.readAvailable(300), reject ? QByteArray("E") : QByteArray());
    QCOMPARE(frmMain->FBagReceived, bagReceived);
    QCOMPARE(DmQ740->booth().boothId, boothId);
    QCOMPARE(DmQ740->booth().boothType, boothType);
    QVERIFY(frmMain->FRouteInBagList);
    QCOMPARE(DmQ740->TbBag->filtered(), bagFiltered);
    if (bagFiltered)
        QVERIFY(DmQ740->TbBag->isEmpty());
    const QList<QStringList> rows = workingRouteRows();
    QCOMPARE(rows.size(), workingAfter.isEmpty() ? 0 : 1);
    if (!rows.isEmpty())
        QCOMPARE(rows.first().at(1), workingAfter);
}

// Start-up stamps the working date through the window's own cursor after the data module opened its one: the
// first booth's route goes into that same row.
void TstLookup::firstBoothWritesTheStampedRow() {
    start();
    frmMain->Tbworking_date->append();
    frmMain->Tbworking_date->fieldByName(QStringLiteral("Working_date")).setAsString(kReceive);
    frmMain->Tbworking_date->postAndRefresh();
    startJob();
    frmMain->Edt_BoothID->setText(QStringLiteral("1001"));
    frmMain->Timer1Timer();
    QCOMPARE(plat::MessageHook::texts(), QStringList());
    QCOMPARE(workingRouteRows(), (QList<QStringList>{{kReceive, QStringLiteral("R01")}}));
    QCOMPARE(frmMain->FBagReceived, QStringLiteral("12"));
}

// ---- Timing ----

// The keypad sends a booth while no job runs: one second after its first bytes the fields are emptied, "E" goes
// back and the warning is shown.
void TstLookup::keypadBoothWithoutJob() {
    start();
    Pty pty;
    openKeypad(pty);
    frmMain->Edt_BoothID->setText(QStringLiteral("5555")); // the booth of the last count
    frmMain->Timer1->stop();
    frmMain->Edt_LOCATION_->setText(QStringLiteral("ตลาดสด"));
    frmMain->Timer1->stop();

    const QByteArray message("ID:1234|BN20:0|BN50:0|BN100:0|BN500:0|BN1000:0|");
    QVERIFY(pty.write(message));
    // The whole message is taken from the line (it may come in pieces); the delays run from its first bytes.
    QVERIFY(ModalDriver::waitFor([&] { return DmQ740->FKeyPadMessage == QString::fromLatin1(message); }, 10000));
    QVERIFY(frmMain->Edt_BoothID->text().isEmpty());
    plat::Timer::advance(499);
    QVERIFY(frmMain->Edt_BoothID->text().isEmpty());
    plat::Timer::advance(1);
    QCOMPARE(frmMain->Edt_BoothID->text(), QStringLiteral("1234"));
    plat::Timer::advance(499);
    QVERIFY(plat::MessageHook::texts().isEmpty());
    QCOMPARE(frmMain->Edt_BoothID->text(), QStringLiteral("1234"));
    plat::Timer::advance(1);
    QCOMPARE(plat::MessageHook::texts(), QStringList{kNoJob});
    QCOMPARE(boothFields(), (QStringList{"", "", "", "", ""}));
    QCOMPARE(pty.readAvailable(5000), QByteArray("E"));
    // The emptied fields start no second warning and send nothing more.
    plat::Timer::advance(1200);
    QCOMPARE(plat::MessageHook::texts(), QStringList{kNoJob});
    QCOMPARE(pty.readAvailable(200), QByteArray());
}

// Keys 400 ms apart: the lookup runs one second after the first key with what is typed by then ("100", unknown).
// Its own writes start no second lookup (one refusal, one box); the refused ID is selected, so the whole ID typed
// next replaces it, and that is looked up a second after its first key.
void TstLookup::typingSlowly() {
    start();
    startJob();
    ModalDriver::typeText(frmMain->Edt_BoothID, QStringLiteral("1"));
    plat::Timer::advance(400);
    ModalDriver::typeText(frmMain->Edt_BoothID, QStringLiteral("0"));
    plat::Timer::advance(400);
    ModalDriver::typeText(frmMain->Edt_BoothID, QStringLiteral("0"));
    plat::Timer::advance(199);
    QVERIFY(plat::MessageHook::texts().isEmpty());
    plat::Timer::advance(1); // one second after the first key
    QCOMPARE(plat::MessageHook::texts(), QStringList{kNotFound});
    QCOMPARE(frmMain->Edt_BoothID->text(), QStringLiteral("100"));
    QCOMPARE(frmMain->Edt_BoothID->selectedText(), QStringLiteral("100"));
    plat::Timer::advance(1500);
    QVERIFY(!frmMain->Timer1->enabled());
    ModalDriver::typeText(frmMain->Edt_BoothID, QStringLiteral("1001"));
    QCOMPARE(frmMain->Edt_BoothID->text(), QStringLiteral("1001"));
    plat::Timer::advance(999);
    QCOMPARE(frmMain->edt_RouteName->text(), QStringLiteral("-"));
    plat::Timer::advance(1);
    QCOMPARE(boothFields(), (QStringList{"1001", "CAN ", "ตลาดสด", "R01", "สมชาย"}));
    QCOMPARE(DmQ740->booth().boothId, QStringLiteral("1001"));
    QCOMPARE(plat::MessageHook::texts(), QStringList{kNotFound});
}

// The other-route warning is still open when the next lookup comes: that lookup shows no second box. The booth
// was emptied before the warning showed, so nothing counts it while the warning is open.
void TstLookup::lookupDuringOtherRouteWarning() {
    m_inst->addCountRow(
        Installation::countRow(1, QStringLiteral("1000"), QStringLiteral("R01"), kService, kReceive, 10));
    start();
    startJob();
    plat::MessageHook::uninstall(); // real boxes: the second lookup runs inside the first one's modal loop
    frmMain->Edt_BoothID->setText(QStringLiteral("2001"));

    QStringList firstBox, duringSecond;
    int boxesDuringSecond = 0;
    QStringList fieldsAfterSecond;
    ModalDriver::onNext([&](QWidget* box) {
        firstBox << box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        // Any further box is counted and answered.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != box) {
                ++boxesDuringSecond;
                ModalDriver::clickButton(modal, QStringLiteral("OK"));
            }
        });
        closer.start(10);
        QVERIFY(DmQ740->booth().boothId.isEmpty());
        QVERIFY(frmMain->boothLookupDue()); // a frame waits until the warning is answered
        frmMain->Timer1Timer();
        closer.stop();
        fieldsAfterSecond = boothFields();
        ModalDriver::clickButton(box, QStringLiteral("OK"));
    });
    frmMain->Timer1Timer();
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(firstBox,
             QStringList{otherRoute(QStringLiteral("2001")).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))});
    QCOMPARE(boxesDuringSecond, 0);
    QCOMPARE(fieldsAfterSecond, (QStringList{"", "", "", "", ""}));
    QCOMPARE(boothFields(), (QStringList{"", "", "", "", ""}));
    QVERIFY(DmQ740->booth().boothId.isEmpty());
}

// The keypad sends a booth that is not in the route details. The lookup's own write of "-" into the route field
// brings the next lookup while the warning is still open: it neither shows a second box nor sends a second "E".
// The next booth from the keypad is looked up as usual.
void TstLookup::unknownKeypadBoothWarnsOnce() {
    start();
    startJob();
    Pty pty;
    openKeypad(pty);
    plat::MessageHook::uninstall(); // real boxes: the next lookup falls due inside the first one's modal loop

    const auto sendBooth = [&](const QByteArray& id) {
        const QByteArray message = "ID:" + id + "|BN20:0|BN50:0|BN100:0|BN500:0|BN1000:0|";
        QVERIFY(pty.write(message));
        QVERIFY(ModalDriver::waitFor([&] { return DmQ740->FKeyPadMessage == QString::fromLatin1(message); }, 10000));
        plat::Timer::advance(500); // the keypad message is complete
        QCOMPARE(frmMain->Edt_BoothID->text(), QString::fromLatin1(id));
    };
    sendBooth("9999");

    QStringList texts;
    int boxesInside = 0;
    bool lookupDue = false;
    ModalDriver::onNext([&](QWidget* box) {
        texts << box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != box) {
                ++boxesInside;
                ModalDriver::clickButton(modal, QStringLiteral("OK"));
            }
        });
        closer.start(10);
        lookupDue = frmMain->Timer1->enabled();
        plat::Timer::advance(1000);
        QTest::qWait(50);
        closer.stop();
        ModalDriver::clickButton(box, QStringLiteral("OK"));
    });
    plat::Timer::advance(1000);
    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY(!lookupDue); // the lookup's own writes start no next one
    QCOMPARE(texts, QStringList{kNotFound});
    QCOMPARE(boxesInside, 0);
    QCOMPARE(pty.readAvailable(500), QByteArray("E"));
    QCOMPARE(boothFields(), (QStringList{"9999", "-", "-", "-", "-"}));
    // Nothing more falls due once the box is answered.
    plat::Timer::advance(2000);
    QCOMPARE(pty.readAvailable(200), QByteArray());

    plat::MessageHook::install();
    sendBooth("1001");
    plat::Timer::advance(1000);
    QCOMPARE(plat::MessageHook::texts(), QStringList());
    QCOMPARE(boothFields(), (QStringList{"1001", "CAN ", "ตลาดสด", "R01", "สมชาย"}));
    QCOMPARE(DmQ740->booth().boothId, QStringLiteral("1001"));
    QCOMPARE(pty.readAvailable(200), QByteArray());
}

// The first unknown booth after the start, its box answered at once: one box and one "E", however long the line
// stays quiet afterwards. The refused ID stays selected, so the corrected ID typed next replaces it.
void TstLookup::unknownBoothAnsweredAtOnceIsRefusedOnce() {
    start();
    startJob();
    Pty pty;
    openKeypad(pty);
    const QByteArray message("ID:9999|BN20:0|BN50:0|BN100:0|BN500:0|BN1000:0|");
    QVERIFY(pty.write(message));
    QVERIFY(ModalDriver::waitFor([&] { return DmQ740->FKeyPadMessage == QString::fromLatin1(message); }, 10000));
    plat::Timer::advance(500);  // the message is parsed
    plat::Timer::advance(1000); // the booth is looked up
    QCOMPARE(plat::MessageHook::texts(), QStringList{kNotFound});
    QCOMPARE(pty.readAvailable(500), QByteArray("E"));
    plat::Timer::advance(3000);
    QCOMPARE(plat::MessageHook::texts(), QStringList{kNotFound});
    QCOMPARE(pty.readAvailable(300), QByteArray());

    QCOMPARE(frmMain->Edt_BoothID->selectedText(), QStringLiteral("9999"));
    QVERIFY(DmQ740->booth().boothId.isEmpty());
    ModalDriver::typeText(frmMain->Edt_BoothID, QStringLiteral("1001"));
    QCOMPARE(frmMain->Edt_BoothID->text(), QStringLiteral("1001"));
    plat::Timer::advance(1000);
    QCOMPARE(boothFields(), (QStringList{"1001", "CAN ", "ตลาดสด", "R01", "สมชาย"}));
    QCOMPARE(DmQ740->booth().boothId, QStringLiteral("1001"));
    QCOMPARE(plat::MessageHook::texts(), QStringList{kNotFound});
}

QTEST_MAIN(TstLookup)
#include "tst_lookup.moc"
