// The count pipeline on prepared installations: stored row, room stock, bag progress, route sums, the rejects,
// the banknote-count dialog, input held while a count runs, the ports end to end, the test input, and a count
// killed at every stage.
#include "core/CountSlip.h"
#include "core/CountSummary.h"
#include "core/Q740Frame.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/PlatformSettings.h"
#include "platform/Report.h"
#include "platform/SerialLink.h"
#include "platform/Sound.h"
#include "platform/Timer.h"
#include "shell/uDataQ740.h"
#include "shell/uInsert_BN.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobDates.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"
#include "support/Pty.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Fixed time installed as the clock by init and by the child process. The stored Count_date and
// Count_time, and the slip's date and time, are all taken from it, so the expected rows can name
// them exactly.
const QDateTime kNow(QDate(2024, 1, 6), QTime(10, 20, 30));
// The exact warning a frame with no booth ID raises. It is compared whole against the recorded
// warnings, so any change to the program's text must be made here too.
const QString kNoBoothWarning = QStringLiteral("ใส่หมายเลขตู้ก่อน แล้วกดลส่งข้อมูลจากเครื่องนับ");
// The exact warning for a booth whose route, service date or receive date matches no bag receipt.
// The \r\n inside it is part of the compared text.
const QString kNoReceiptWarning = QStringLiteral("Route หรือวันที่จัดเก็บของตู้ที่กำลังจะนับ\r\nไม่ตรงกับรายการรับถุงเหรียญโปรดตรวจสอบ");

// Builds a whole machine frame from four coin counts, in 1-, 2-, 5- and 10-baht order, by passing
// their decimal text to buildTestFrame. The frame the test-input window builds is compared against
// this one.
QString frameText(int c1, int c2, int c5, int c10) {
    QString a = QString::number(c1), b = QString::number(c2), c = QString::number(c5), d = QString::number(c10);
    return buildTestFrame(a, b, c, d);
}

// Cuts a built frame down to the body that process_data and decode_frame take. Tests that write to
// the machine's port send the whole frameText instead.
QString body(int c1, int c2, int c5, int c10) {
    return q740::frameBody(frameText(c1, c2, c5, c10));
}

// Returns the first TbBagRcv row whose Route_name equals route exactly, letter case included. With
// no match it returns an empty map, whose Count_num reads as 0 and Status as empty text.
QVariantMap receipt(const QString& route) {
    for (const QVariantMap& r : Installation::rows(QStringLiteral("TbBagRcv")))
        if (r.value(QStringLiteral("Route_name")).toString() == route)
            return r;
    return {};
}

// Overwrites the coin, banknote and tarnished-coin fields of the first tbMoney_in_room row only,
// the one with the lowest rowid, which is the record a count adds to. Money_in_room and Amount
// keep their stored values, so the tests of refused counts find them unchanged.
void setStock(Installation& inst, int c1, int c2, int c5, int c10, int totalBN, int c1Black) {
    inst.exec(QStringLiteral("update tbMoney_in_room set C1 = ?, C2 = ?, C5 = ?, C10 = ?, Total_BN = ?, C1_Black = ? "
                             "where rowid = (select min(rowid) from tbMoney_in_room)"),
              {c1, c2, c5, c10, totalBN, c1Black});
}

// The job and the booth as the job start and the booth lookup leave them.
// The coin counts the last frame left, 1-baht first.
QList<qint64> coins() {
    // Reads the counts the last decoded frame left in the data module. n is indexed by the ovex
    // coin constants, so the list is always in 1-, 2-, 5-, 10-baht order, whatever the order of
    // the item table.
    const ovex::BoothCounts counts = DmQ740->counts();
    return {counts.n[ovex::kCoin1], counts.n[ovex::kCoin2], counts.n[ovex::kCoin5], counts.n[ovex::kCoin10]};
}

// Fills the window's booth fields as the booth lookup would and hands the ID to the data module,
// so a count can start without the keypad or a lookup. An empty boothId gives the no-booth case
// that the tests of refused counts use.
void setBooth(const QString& boothId, const QString& route) {
    frmMain->Edt_BoothType->setText(QStringLiteral("CAN"));
    frmMain->Edt_LOCATION_->setText(QStringLiteral("ตลาดสด"));
    frmMain->edt_RouteName->setText(route);
    frmMain->edt_RouteOpt->setText(QStringLiteral("สมชาย"));
    frmMain->Edt_BoothID->setText(boothId);
    // takeBooth makes this ID the data module's current booth. The dialog's bag label shows this
    // ID, while its route label shows edt_RouteName, as dialogLayoutFollowsTexts relies on.
    DmQ740->takeBooth(boothId);
    // The fields stand as the lookup leaves them: no second lookup is due.
    frmMain->Timer1->setEnabled(false);
}

// Starts the job on the fixed pickup and receive dates, sets FRouteInBagList and names booth 1234
// on R01, the booth init stores. Each test's count then runs against this state.
void startProgramState() {
    startJobState(kPickup, kReceive);
    frmMain->FRouteInBagList = true;
    setBooth(QStringLiteral("1234"), QStringLiteral("R01"));
}

// Clears the count-stage hook before the job ends, so a callback left by runCountChild or by a
// test cannot fire during teardown.
void stopProgramState() {
    TDmQ740::setCountStageHook({});
    endJobState();
}

// Finds a dialog's line edit by object name. It returns null when no child has that name.
QLineEdit* edit(QWidget* w, const char* name) {
    return w->findChild<QLineEdit*>(QLatin1String(name));
}

// Returns the texts of recorded warnings only, in the order they were shown. Questions and errors
// are kept apart, so a test can check that nothing else was warned about.
QStringList warnings() {
    QStringList texts;
    for (const plat::RecordedMessage& m : plat::MessageHook::messages())
        if (m.kind == plat::MsgKind::Warning)
            texts.append(m.text);
    return texts;
}

QStringList questions() {
    return plat::MessageHook::texts(plat::MsgKind::Question);
}

// Adds one booth to TbRouteDetail with the same operator, type and location as booth 1234. The
// booth-routing tests use it to place a booth on a route that does or does not have a receipt.
void addBooth(Installation& inst, const QString& id, const QString& route) {
    inst.insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("BoothID"), id},
                                                     {QStringLiteral("Route_Name"), route},
                                                     {QStringLiteral("Route_opt"), QStringLiteral("สมชาย")},
                                                     {QStringLiteral("BoothType"), QStringLiteral("CAN")},
                                                     {QStringLiteral("Location"), QStringLiteral("ตลาดสด")}});
}

QStringList errors() {
    return plat::MessageHook::texts(plat::MsgKind::Error);
}

// The count of a child process: run with OVEX_COUNT_CHILD = the installation folder and OVEX_KILL_AT = the stage
// at which the process kills itself (it stands for a power cut at that point).
int runCountChild() {
    // The child reads its installation folder and the stage to kill itself at from the environment
    // that killedCountIsWholeOrAbsent sets.
    const QString folder = qEnvironmentVariable("OVEX_COUNT_CHILD");
    const QString stage = qEnvironmentVariable("OVEX_KILL_AT");
    // The working folder and the settings point at the parent's installation, so the child's count
    // writes the same database files the parent reads afterwards.
    QDir::setCurrent(folder);
    plat::PlatformSettings::load(folder);
    plat::MessageHook::install();
    plat::Sound::setRecording(true);
    // Uses the same clock as the parent, so a row that survives matches the parent's expected
    // total and dates.
    plat::Clock::setNow(kNow);
    // SIGKILL cannot be caught or handled, so no destructor or handler runs in the process. The
    // files hold exactly what the count had written up to that instant.
    const auto die = [] { ::kill(::getpid(), SIGKILL); };
    // The preview hook fires when a route's sheet is previewed. In this child that happens only
    // when the count finishes the route, so the preview stage appears only in the last-bag rows.
    plat::setPreviewHook([&](const plat::ReportDocument&) {
        if (stage == QLatin1String("preview"))
            die();
    });
    startProgramState();
    // The data module reports each other named stage through this hook as the count passes it.
    // Dying on the match cuts the count off exactly there.
    TDmQ740::setCountStageHook([&](const QString& reached) {
        if (reached == stage)
            die();
    });
    // Polls every 10 ms because the banknote dialog is modal. process_data blocks in the dialog's
    // own loop, where timers still fire, so this is how the child answers it. At the dialog stage
    // it dies before typing. Otherwise it enters one 100-baht note and saves, giving the total of
    // 152 the parent expects: coins 3 + 4 + 5 + 40 = 52, plus 100.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (!Insert_BN || !Insert_BN->isVisible())
            return;
        if (stage == QLatin1String("dialog"))
            die();
        Insert_BN->EdtBN100->setText(QStringLiteral("1"));
        Insert_BN->Btnsave->click();
    });
    answer.start();
    // process_data runs the whole count synchronously. A thrown exception ends the child with code
    // 2 and a normal end with code 0, and both are normal exits rather than the crash exit the
    // parent expects.
    try {
        DmQ740->process_data(body(3, 2, 1, 4));
    } catch (...) {
        return 2;
    }
    // Reached only if no stage killed the child. The connections are then closed so the files are
    // left complete.
    stopProgramState();
    plat::Database::closeAll();
    return 0;
}

} // namespace

// Qt Test case for the count pipeline. Each slot runs between init and cleanup, which build a new
// installation and tear it down again, so no test sees another test's rows, ports or hooks.
class TestPipeline : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void storesCountRowAndStock();
    void summaryAfterCount_data();
    void summaryAfterCount();
    void numberingAndBagProgress_data();
    void numberingAndBagProgress();
    void lastBagFinishesRoute();
    void routeMatchedWhole_data();
    void routeMatchedWhole();
    void editModeKeepsIndex();
    void noBoothIdStoresNothing();
    void noBagReceiptRejects_data();
    void noBagReceiptRejects();
    void dialogAnswers_data();
    void dialogAnswers();
    void dialogBadCountStaysOpen();
    void keypadNotesInDialog_data();
    void keypadNotesInDialog();
    void dialogLayoutFollowsTexts_data();
    void dialogLayoutFollowsTexts();
    void dialogEditsStartAfresh_data();
    void dialogEditsStartAfresh();
    void undecodableFrameStopsCount();
    void coinItemEditsTakeEffectAtNextFrame_data();
    void coinItemEditsTakeEffectAtNextFrame();
    void coinItemEditInTheProgramTakesEffectAtNextFrame();
    void boothTypeNames_data();
    void boothTypeNames();
    void endToEndThroughPorts();
    void inputDuringCountWaitsItsTurn();
    void testInputFrameIsCounted();
    void killedCountIsWholeOrAbsent_data();
    void killedCountIsWholeOrAbsent();
    void keypadNotesOnlyForTheirBooth_data();
    void keypadNotesOnlyForTheirBooth();
    void boothUnderWarningIsNotCounted();
    void secondCountOfBoothAsks_data();
    void secondCountOfBoothAsks();
    void routeCountsOnlyItsOwnRows();
    void routeCloseArchivesOnlyItsRows();

private:
    // start() is passed to startPastPortDelay by openPorts, so with ports open the job begins only
    // after the program's port delay.
    void start() { startProgramState(); }
    // Opens the three devices on pseudo-terminals (COM1 machine, COM2 keypad, COM3 printer).
    void openPorts();
    // Answers the banknote-count dialog of the next count.
    void answerDialog(const std::function<void(QWidget*)>& action) { ModalDriver::onNext(action); }
    // Esc goes to the 20-baht edit and closes the dialog, keeping the counts as they stand;
    // dialogAnswers shows they are stored unchanged.
    static void pressEsc(QWidget* dialog) { ModalDriver::pressKey(edit(dialog, "EdtBN20"), Qt::Key_Escape); }

    // The prepared installation folder and database. cleanup resets it last, after the job has
    // ended and the ports have closed.
    std::unique_ptr<Installation> m_inst;
    // Pseudo-terminal pairs standing in for the counting machine, the keypad and the printer. Only
    // openPorts creates them, so they are null in tests that never call it.
    std::unique_ptr<Pty> m_machine, m_keypad, m_printer;
    // Every report document previewed since init, in order. The count tests check its size to see
    // whether a route was finished.
    QList<plat::ReportDocument> m_previews;
    // Optional extra step that the preview hook runs after recording the document, while the count
    // is still paused in the preview. lastBagFinishesRoute probes the database there.
    std::function<void()> m_onPreview;
};

// Each test starts with the CAN booth-type mapping and two booths, 1234 and 5678, both on route
// R01. Tests add their own receipts and count rows on top of these.
void TestPipeline::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    m_inst->insertRow(QStringLiteral("TbMapeBoothType"), {{QStringLiteral("BoothType"), QStringLiteral("CAN")},
                                                          {QStringLiteral("MapeName"), QStringLiteral("ตู้กระป๋อง")}});
    m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("BoothID"), QStringLiteral("1234")},
                                                        {QStringLiteral("Route_Name"), QStringLiteral("R01")},
                                                        {QStringLiteral("Route_opt"), QStringLiteral("สมชาย")},
                                                        {QStringLiteral("BoothType"), QStringLiteral("CAN")},
                                                        {QStringLiteral("Location"), QStringLiteral("ตลาดสด")}});
    m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("BoothID"), QStringLiteral("5678")},
                                                        {QStringLiteral("Route_Name"), QStringLiteral("R01")},
                                                        {QStringLiteral("Route_opt"), QStringLiteral("สมชาย")},
                                                        {QStringLiteral("BoothType"), QStringLiteral("CAN")},
                                                        {QStringLiteral("Location"), QStringLiteral("หน้าโรงเรียน")}});
    // Messages and sounds are recorded instead of shown or played, and the records are cleared, so
    // each test's checks see only its own messages and sounds.
    plat::MessageHook::install();
    plat::MessageHook::clear();
    plat::Sound::setRecording(true);
    plat::Sound::clearPlayed();
    plat::Clock::setNow(kNow);
    m_previews.clear();
    m_onPreview = nullptr;
    // The preview hook records each document instead of showing a sheet, then runs m_onPreview if
    // the test has set one.
    plat::setPreviewHook([this](const plat::ReportDocument& doc) {
        m_previews.append(doc);
        if (m_onPreview)
            m_onPreview();
    });
    // ModalDriver keeps failures from earlier dialog callbacks. Clearing them lets each test
    // assert an empty list after its own dialogs.
    ModalDriver::clearFailures();
}

void TestPipeline::cleanup() {
    // Pending dialog answers are dropped first, so a leftover callback cannot answer a dialog
    // opened during teardown. The job ends before the ports and the installation go.
    ModalDriver::cancelAll();
    stopProgramState();
    m_machine.reset();
    m_keypad.reset();
    m_printer.reset();
    m_inst.reset();
    plat::MessageHook::uninstall();
    plat::Sound::setRecording(false);
    plat::Clock::reset();
    plat::Timer::setManualClock(false);
    plat::clearPreviewHook();
}

// Creates three pseudo-terminals and points COM1, COM2 and COM3 in ovex.ini at their device paths.
// It gives Q740.ini's three sections device numbers 0, 1 and 2 with the serial settings noted
// beside them, and only then loads the settings and starts the program.
void TestPipeline::openPorts() {
    m_machine = std::make_unique<Pty>();
    m_keypad = std::make_unique<Pty>();
    m_printer = std::make_unique<Pty>();
    QVERIFY(m_machine->isValid() && m_keypad->isValid() && m_printer->isValid());
    {
        // The braces end both IniFile objects before PlatformSettings::load reads the folder.
        plat::IniFile ovex(QDir(m_inst->folder()).filePath(QStringLiteral("ovex.ini")));
        ovex.writeString(QStringLiteral("Ports"), QStringLiteral("COM1"), m_machine->devicePath());
        ovex.writeString(QStringLiteral("Ports"), QStringLiteral("COM2"), m_keypad->devicePath());
        ovex.writeString(QStringLiteral("Ports"), QStringLiteral("COM3"), m_printer->devicePath());
        plat::IniFile ini(QDir(m_inst->folder()).filePath(QStringLiteral("Q740.ini")));
        const QStringList sections = {QStringLiteral("Q740"), QStringLiteral("KEYPAD"), QStringLiteral("PRINTER")};
        for (int i = 0; i < sections.size(); ++i) {
            ini.writeInteger(sections[i], QStringLiteral("No"), i);
            ini.writeInteger(sections[i], QStringLiteral("Baudrate"), 7); // 9600
            ini.writeInteger(sections[i], QStringLiteral("Data"), 4);     // 8 bits
            ini.writeInteger(sections[i], QStringLiteral("StopBit"), 0);
            ini.writeInteger(sections[i], QStringLiteral("Parity"), 0);
        }
    }
    plat::PlatformSettings::load(m_inst->folder());
    // Sets all three device flags in TbComStatus to true. startPastPortDelay then lets the
    // program's port delay pass before it runs start.
    m_inst->exec(QStringLiteral("update TbComStatus set Q740 = ?, KEYPAD = ?, PRINTER = ?"), {true, true, true});
    startPastPortDelay([this] { start(); });
    // Waits up to 4 seconds for all three links to open. Without them, reads from the
    // pseudo-terminals would find nothing.
    QVERIFY(ModalDriver::waitFor(
        [] { return DmQ740->VaComm1->isOpen() && DmQ740->VaComm2->isOpen() && DmQ740->VaComm3->isOpen(); }, 4000));
}

// ---- Stored count ----

void TestPipeline::storesCountRowAndStock() {
    // Starting stock: 10, 20, 50 and 100 in the coin fields, 1000 in notes and 7 tarnished 1-baht
    // coins. The receipt expects 3 bags, so one count leaves the route unfinished.
    setStock(*m_inst, 10, 20, 50, 100, 1000, 7);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 3);
    start();
    // Answers with one 100-baht note, so the booth holds coins of 3 × 1 + 2 × 2 + 1 × 5 + 4 × 10 =
    // 52 and notes of 100, a total of 152.
    answerDialog([](QWidget* w) {
        // The dialog names the booth it asks about.
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("Label13"))->text(), QStringLiteral("R01"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("Label14"))->text(), QStringLiteral("1234"));
        ModalDriver::setText(w, QStringLiteral("EdtBN100"), QStringLiteral("1"));
        ModalDriver::clickButton(w, QStringLiteral("ตกลง"));
    });
    DmQ740->process_data(body(3, 2, 1, 4));
    QVERIFY(ModalDriver::failures().isEmpty());

    // Exactly one row lands in Tbcount. Every field below is compared as text, so numbers and
    // strings are checked the same way.
    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), 1);
    const QVariantMap r = stored.first();
    const QVariantMap expected = {{"Index", 1},
                                  {"BoothID", "1234"},
                                  {"BoothType", "CAN"},
                                  {"MapeBoothType", "CAN"},
                                  {"Route_Name", "R01"},
                                  {"Route_OptName", "สมชาย"},
                                  {"Location", "ตลาดสด"},
                                  {"Coin1", 3},
                                  {"Coin2", 2},
                                  {"Coin5", 1},
                                  {"Coin10", 4},
                                  {"BN20", 0},
                                  {"BN50", 0},
                                  {"BN100", 1},
                                  {"BN500", 0},
                                  {"BN1000", 0},
                                  {"MCTYPE", "-"},
                                  {"Operator_Name", " สมศรี"},
                                  {"Branch_Name", "R01"},
                                  {"Pickup_Date", kPickup},
                                  {"Count_Date", "2024/01/06"},
                                  {"AmountCoin", 52},
                                  {"AmountBN", 100},
                                  {"Total", 152},
                                  {"Adj", 0},
                                  {"Picker_name", "สมปอง"},
                                  {"Count_time", "10:20:30"},
                                  {"O_id", "ID: 007"},
                                  {"O_name", "Name: สมศรี"},
                                  {"RCV_DATE", kReceive}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(r.value(it.key()).toString(), it.value().toString());

    // Record 0 grows by the booth's money; tarnished coins stay out of the totals.
    const QVariantMap s = Installation::stock();
    // The coin fields hold baht values, not coin counts: C2 = 20 + 2 coins × 2 = 24, C5 = 50 + 5
    // and C10 = 100 + 40. Money_in_room is 13 + 24 + 55 + 140 + 1100 = 1332.
    QCOMPARE(s.value("C1").toInt(), 13);
    QCOMPARE(s.value("C2").toInt(), 24);
    QCOMPARE(s.value("C5").toInt(), 55);
    QCOMPARE(s.value("C10").toInt(), 140);
    QCOMPARE(s.value("Total_BN").toInt(), 1100);
    QCOMPARE(s.value("Money_in_room").toInt(), 1332);
    QCOMPARE(s.value("Amount").toInt(), 1332);
    QCOMPARE(s.value("C1_Black").toInt(), 7);
    // Only the first stock row moves; C1 stays 0 in every later row.
    for (const QVariantMap& other : Installation::rows(QStringLiteral("tbMoney_in_room")).mid(1))
        QCOMPARE(other.value("C1").toInt(), 0);

    // One of 3 bags is counted: the receipt's Count_num rises to 1, the status stays not finish,
    // and no sheet or route sum is made.
    QCOMPARE(receipt("R01").value("Count_num").toInt(), 1);
    QCOMPARE(receipt("R01").value("Status").toString(), QStringLiteral("not finish"));
    QVERIFY(m_previews.isEmpty());
    QVERIFY(Installation::rows(QStringLiteral("TbRoute_Sum")).isEmpty());
    // Label9 shows the total of the job's rows, which here is just this count's 152, and the
    // success sound is the only one played.
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("152"));
    QCOMPARE(plat::Sound::played(), QStringList{plat::PlatformSettings::soundFile(QStringLiteral("Success"))});
    QVERIFY(warnings().isEmpty());

    // The booth is cleared at once, the main window's booth fields 100 ms later.
    QCOMPARE(DmQ740->booth().boothId, QString());
    QCOMPARE(DmQ740->counts().n[ovex::kBN100], 0);
    QCOMPARE(DmQ740->counts().n[ovex::kCoin1], 0);
    // The bag list shows every receipt again after the count.
    QCOMPARE(listedReceiptRoutes().size(), Installation::rows(QStringLiteral("TbBagRcv")).size());
    QTRY_COMPARE_WITH_TIMEOUT(frmMain->Edt_BoothID->text(), QString(), 1000);
    QCOMPARE(frmMain->edt_RouteName->text(), QString());
    QCOMPARE(frmMain->Edt_LOCATION_->text(), QString());
}

// The summary shows the counted row once control is back in the event loop, and the counters the route's
// receipt and the job's rows at once; a memo written before then keeps what it was given.
void TestPipeline::summaryAfterCount_data() {
    QTest::addColumn<bool>("memoWritten");
    QTest::newRow("shown after the count") << false;
    QTest::newRow("memo written meanwhile") << true;
}

void TestPipeline::summaryAfterCount() {
    QFETCH(bool, memoWritten);
    // One R01 row worth 1 baht is already counted, and an R02 receipt is added, so the counters
    // must pick R01's receipt: 5 bags received, 1 counted.
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"), kPickup, kReceive, 1));
    m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, 9);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5, 1);
    start();
    // show_updatedata writes the existing row into the memo first, so the summary has something to
    // replace.
    DmQ740->show_updatedata();
    QVERIFY(frmMain->Memo1->toPlainText().contains(QStringLiteral(" ID = 1111\n")));
    answerDialog([](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("EdtBN100"), QStringLiteral("2"));
        ModalDriver::clickButton(w, QStringLiteral("Btnsave"));
    });
    // Coins of 52 plus two 100-baht notes make 252. With the earlier row's 1, the job total in
    // Label9 is 253, Label5 shows the 5 bags received and Label7 the 2 counted.
    DmQ740->process_data(body(3, 2, 1, 4));
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 2);
    QCOMPARE(frmMain->Label4->text(), QStringLiteral("R01"));
    QCOMPARE(frmMain->Label5->text(), QStringLiteral("5"));
    QCOMPARE(frmMain->Label7->text(), QStringLiteral("2"));
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("253"));
    // Writing the memo here, before the event loop runs, checks that the summary posted during the
    // count does not overwrite it.
    if (memoWritten)
        frmMain->Memo1->setPlainText(QStringLiteral("written meanwhile"));
    // Whatever was posted during the count has run once a turn posted after it has.
    bool turned = false;
    // A zero-time single shot runs only after everything posted before it, so once it has fired
    // the summary's posted update has also run.
    QTimer::singleShot(0, [&turned] { turned = true; });
    QTRY_VERIFY(turned);
    if (memoWritten) {
        QCOMPARE(frmMain->Memo1->toPlainText(), QStringLiteral("written meanwhile"));
    } else {
        // The expected memo is the summary lines of booth 1234, with coins 3, 2, 1 and 4 and two
        // 100-baht notes, joined with newlines and ending in one.
        const CountSummaryInput counted =
            countSummaryInput(QStringLiteral("1234"), {"3", "2", "1", "4", "0", "0", "2", "0", "0"});
        QCOMPARE(frmMain->Memo1->toPlainText(), countSummaryLines(counted).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
}

void TestPipeline::numberingAndBagProgress_data() {
    QTest::addColumn<QStringList>("existing"); // "index:route" rows already counted in the job
    QTest::addColumn<QString>("route");        // route of the booth now counted
    QTest::addColumn<int>("received");         // bags received on that route's receipt
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("countNum");

    QTest::newRow("first count of a job") << QStringList() << "R01" << 3 << 1 << 1;
    // The Index numbers the job's rows; the receipt counts the bags of its own route.
    QTest::newRow("numbering continues from the last row, bags counted by rows")
        << QStringList{"1:R01", "7:R01"} << "R01" << 12 << 8 << 3;
    // Three R01 rows, then a count on R02: Index 4 continues the job's numbering, while R02's
    // Count_num is 1 because only its own rows count.
    QTest::newRow("second route counts only its own rows")
        << QStringList{"1:R01", "2:R01", "3:R01"} << "R02" << 5 << 4 << 1;
}

void TestPipeline::numberingAndBagProgress() {
    QFETCH(QStringList, existing);
    QFETCH(QString, route);
    QFETCH(int, received);
    QFETCH(int, index);
    QFETCH(int, countNum);
    for (const QString& e : existing) {
        const QStringList parts = e.split(':');
        m_inst->addCountRow(
            Installation::countRow(parts[0].toInt(), QStringLiteral("B") + parts[0], parts[1], kPickup, kReceive, 1));
    }
    // When rows exist, R01's receipt is first added as finished with all of them counted. For R01
    // the update below then raises the received count and resets the status, so the count under
    // test must decide the status again.
    if (!existing.isEmpty())
        m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, existing.size(), existing.size(),
                              QStringLiteral("finish"));
    if (route != QLatin1String("R01") || existing.isEmpty())
        m_inst->addBagReceipt(route, kPickup, kReceive, received);
    else
        m_inst->exec(QStringLiteral("update TbBagRcv set Receive_num = ?, Status = 'not finish', Bag_equ = 0"),
                     {received});
    start();
    setBooth(QStringLiteral("1234"), route);
    // Esc keeps every banknote at 0, so only the one 1-baht coin is counted.
    answerDialog(pressEsc);
    DmQ740->process_data(body(1, 0, 0, 0));

    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), existing.size() + 1);
    QCOMPARE(stored.last().value("Index").toInt(), index);
    QCOMPARE(stored.last().value("Route_Name").toString(), route);
    QCOMPARE(receipt(route).value("Count_num").toInt(), countNum);
    QCOMPARE(receipt(route).value("Status").toString(), QStringLiteral("not finish"));
    QVERIFY(m_previews.isEmpty());
}

void TestPipeline::lastBagFinishesRoute() {
    // Ports are opened so the slip reaches the printer's pseudo-terminal before the sheet is
    // shown.
    openPorts();
    // An earlier R01 row of ten 1-baht coins and, as the route sum below shows, one 100-baht note.
    // The receipt has 2 bags with 1 counted, so this count is the last.
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"), kPickup, kReceive, 10,
                                               0, 0, 0, 0, 0, 1));
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 2, 1);
    // The data module's query and table are refreshed so they see the row and the receipt added
    // behind them.
    DmQ740->QrCount->refresh();
    DmQ740->TbBag->refresh();

    // When the sheet opens the count must already be on disk (seen from another connection) and its slip sent.
    int committedRows = -1;
    QByteArray slipBeforeSheet;
    // Runs while the preview is open. A separate SQLite connection counts the Tbcount rows,
    // showing whether the count was committed before the sheet, and the printer is drained for
    // half a second to collect the slip sent so far.
    m_onPreview = [&] {
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            probe.setDatabaseName(plat::Database::aliasFile(plat::kMainAlias));
            if (probe.open()) {
                QSqlQuery q(probe);
                q.exec(QStringLiteral("select count(*) from Tbcount"));
                if (q.next())
                    committedRows = q.value(0).toInt();
            }
            probe.close();
        }
        // removeDatabase is called after the probe object's scope has ended, as Qt requires, so no
        // connection is still in use when it is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        slipBeforeSheet = m_printer->readAvailable(500);
    };
    answerDialog([](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("EdtBN100"), QStringLiteral("1"));
        ModalDriver::clickButton(w, QStringLiteral("Btnsave"));
    });
    DmQ740->process_data(body(3, 2, 1, 4));

    const QVariantMap r = receipt("R01");
    // Count_num reaches the 2 bags received: the status is finish, Bag_equ is true, there is one
    // preview, and the probe saw both rows on disk.
    QCOMPARE(r.value("Count_num").toInt(), 2);
    QCOMPARE(r.value("Status").toString(), QStringLiteral("finish"));
    QVERIFY(r.value("Bag_equ").toBool());
    QCOMPARE(m_previews.size(), 1);
    QCOMPARE(committedRows, 2);
    QVERIFY(slipBeforeSheet.contains("Booth ID  :            1234"));

    // One route sum over every count row of the job: values, not counts.
    const QList<QVariantMap> sums = Installation::rows(QStringLiteral("TbRoute_Sum"));
    QCOMPARE(sums.size(), 1);
    const QVariantMap s = sums.first();
    QCOMPARE(s.value("route_name").toString(), QStringLiteral("R01"));
    QCOMPARE(s.value("count_date").toString(), QStringLiteral("2024/01/06"));
    QCOMPARE(s.value("pick_date").toString(), kPickup);
    // The sums are money: coin1 = 10 + 3 = 13, coin2 = 2 × 2 = 4, coin5 = 5 and coin10 = 4 × 10 =
    // 40, so total_coin is 62. BN100 is 100 + 100 = 200, and Gran_total is 262.
    QCOMPARE(s.value("coin1").toInt(), 13);
    QCOMPARE(s.value("coin2").toInt(), 4);
    QCOMPARE(s.value("coin5").toInt(), 5);
    QCOMPARE(s.value("coin10").toInt(), 40);
    QCOMPARE(s.value("BN100").toInt(), 200);
    QCOMPARE(s.value("BN1000").toInt(), 0);
    QCOMPARE(s.value("total_coin").toInt(), 62);
    QCOMPARE(s.value("total_bn").toInt(), 200);
    QCOMPARE(s.value("Gran_total").toInt(), 262);
    // A count's own sum leaves File empty; after a route close, routeCloseArchivesOnlyItsRows
    // finds it naming the archive.
    QCOMPARE(s.value("File").toString(), QString());
    QCOMPARE(listedReceiptRoutes().size(), Installation::rows(QStringLiteral("TbBagRcv")).size());
    // The count query is left on its last record.
    QCOMPARE(DmQ740->QrCount->recNo(), DmQ740->QrCount->recordCount());
}

void TestPipeline::routeMatchedWhole_data() {
    QTest::addColumn<QStringList>("receipts"); // routes of the job's receipts, in table order, one bag each
    QTest::addColumn<QString>("route");        // route of the booth counted
    QTest::addColumn<QString>("other");        // the receipt that must stay untouched

    // R1 must not match a receipt by being a prefix of R10, nor R10 by starting like R1, whichever
    // comes first in the table.
    QTest::newRow("longer name first") << QStringList{"R10", "R1"} << "R1"
                                       << "R10";
    QTest::newRow("shorter name first") << QStringList{"R1", "R10"} << "R10"
                                        << "R1";
    // The bag progress compares the case too; the counters find a receipt whatever its case.
    QTest::newRow("other case first") << QStringList{"r1", "R1"} << "R1"
                                      << "r1";
}

void TestPipeline::routeMatchedWhole() {
    QFETCH(QStringList, receipts);
    QFETCH(QString, route);
    QFETCH(QString, other);
    for (const QString& r : receipts)
        m_inst->addBagReceipt(r, kPickup, kReceive, 1);
    start();
    setBooth(QStringLiteral("1234"), route);
    answerDialog(pressEsc);
    DmQ740->process_data(body(1, 0, 0, 0));

    // The counted route's single-bag receipt is finished and previewed, while the other receipt
    // stays at 0 and not finish.
    QCOMPARE(receipt(route).value("Count_num").toInt(), 1);
    QCOMPARE(receipt(route).value("Status").toString(), QStringLiteral("finish"));
    QCOMPARE(receipt(other).value("Count_num").toInt(), 0);
    QCOMPARE(receipt(other).value("Status").toString(), QStringLiteral("not finish"));
    QCOMPARE(m_previews.size(), 1);
    // The counters name the counted route's receipt, not one whose name merely begins with it.
    QCOMPARE(frmMain->Label4->text().compare(route, Qt::CaseInsensitive), 0);
}

void TestPipeline::editModeKeepsIndex() {
    for (int i = 1; i <= 3; ++i)
        m_inst->addCountRow(
            Installation::countRow(i, QStringLiteral("B%1").arg(i), QStringLiteral("R01"), kPickup, kReceive, i));
    start();
    // Positions the count query on Index 2. In edit mode the save overwrites that record instead
    // of appending a new one.
    QVERIFY(DmQ740->QrCount->locate(QStringLiteral("Index"), {2}));
    DmQ740->setEditMode(true);
    // The counts run coin 1, 2, 5, 10, then notes 20 to 1000: 5 × 1 + 1 × 10 = 15 in coins, plus
    // one 20-baht note, makes 35.
    DmQ740->SaveData_To_Database(QStringLiteral("9999"), QStringLiteral("CAN"), QStringLiteral("CAN"),
                                 QStringLiteral("R01"), QStringLiteral("สมชาย"), QStringLiteral("ที่ใหม่"),
                                 ovex::BoothCounts{{5, 0, 0, 1, 1, 0, 0, 0, 0}}, QStringLiteral("-"),
                                 QStringLiteral(" สมศรี"), QStringLiteral("R01"), kPickup, QStringLiteral("2024/01/06"),
                                 QStringLiteral("ID: 007"), QStringLiteral("Name: สมศรี"), kReceive);
    QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), 3);
    QCOMPARE(stored[1].value("Index").toInt(), 2);
    QCOMPARE(stored[1].value("BoothID").toString(), QStringLiteral("9999"));
    QCOMPARE(stored[1].value("Location").toString(), QStringLiteral("ที่ใหม่"));
    QCOMPARE(stored[1].value("AmountCoin").toInt(), 15);
    QCOMPARE(stored[1].value("Total").toInt(), 35);
    QCOMPARE(stored[0].value("BoothID").toString(), QStringLiteral("B1"));
    QCOMPARE(stored[2].value("BoothID").toString(), QStringLiteral("B3"));
    // Edit mode ends after one save, and the query moves to the last of the 3 records.
    QVERIFY(!DmQ740->editMode());
    QCOMPARE(DmQ740->QrCount->recNo(), 3);

    // The next save appends again.
    DmQ740->SaveData_To_Database(QStringLiteral("4444"), QStringLiteral("CAN"), QStringLiteral("CAN"),
                                 QStringLiteral("R01"), QString(), QString(),
                                 ovex::BoothCounts{{1, 0, 0, 0, 0, 0, 0, 0, 0}}, QStringLiteral("-"), QString(),
                                 QStringLiteral("R01"), kPickup, kReceive, QString(), QString(), kReceive);
    // The second save is appended as Index 4, one past the highest, with edit mode already off.
    stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), 4);
    QCOMPARE(stored[3].value("Index").toInt(), 4);
    QCOMPARE(stored[3].value("BoothID").toString(), QStringLiteral("4444"));
}

// ---- Rejected counts ----

void TestPipeline::noBoothIdStoresNothing() {
    // The stock starts with C1 at 10 and must stay there.
    setStock(*m_inst, 10, 20, 50, 100, 1000, 0);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 3);
    openPorts();
    // The route and place are filled but there is no booth ID, so the frame must be refused.
    setBooth(QString(), QStringLiteral("R01"));
    answerDialog(pressEsc);
    DmQ740->process_data(body(3, 2, 1, 4));

    // The alarm plays instead of the success sound, and the no-booth warning is the only warning.
    QCOMPARE(plat::Sound::played(), QStringList{plat::PlatformSettings::soundFile(QStringLiteral("Alarm"))});
    QCOMPARE(warnings(), QStringList{kNoBoothWarning});
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    QCOMPARE(Installation::stock().value("C1").toInt(), 10);
    QCOMPARE(receipt("R01").value("Count_num").toInt(), 0);
    QCOMPARE(listedReceiptRoutes().size(), Installation::rows(QStringLiteral("TbBagRcv")).size());
    // Nothing goes to the keypad or the printer, and the booth fields stay for the operator to fix.
    QCOMPARE(m_keypad->readAvailable(300), QByteArray());
    QCOMPARE(m_printer->readAvailable(50), QByteArray());
    QCOMPARE(frmMain->edt_RouteName->text(), QStringLiteral("R01"));
    QCOMPARE(frmMain->Edt_LOCATION_->text(), QStringLiteral("ตลาดสด"));
}

void TestPipeline::noBagReceiptRejects_data() {
    QTest::addColumn<QString>("pickup");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("route");
    // Each row leaves the receipt one field away from booth 1234 on R01 on the job's dates. The
    // letter-case row shows that the receipt check compares route names with their case.
    QTest::newRow("receipt of another receive date") << kPickup << "2024/01/07"
                                                     << "R01";
    QTest::newRow("receipt of another service date") << "2024/01/04" << kReceive << "R01";
    QTest::newRow("receipt of another route only") << kPickup << kReceive << "R02";
    QTest::newRow("route differs in letter case") << kPickup << kReceive << "r01";
}

void TestPipeline::noBagReceiptRejects() {
    QFETCH(QString, pickup);
    QFETCH(QString, received);
    QFETCH(QString, route);
    m_inst->addBagReceipt(route, pickup, received, 3);
    openPorts();
    answerDialog(pressEsc);
    DmQ740->process_data(body(3, 2, 1, 4));

    // The keypad is told of the refusal with the single byte E, within 2 seconds.
    QCOMPARE(m_keypad->readExactly(1, 2000), QByteArray("E"));
    QCOMPARE(warnings(), QStringList{kNoReceiptWarning});
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    // The stock, the receipt and the printer stay untouched: C1 keeps the 0 it had and nothing is
    // printed.
    QCOMPARE(Installation::stock().value("C1").toInt(), 0);
    QCOMPARE(receipt(route).value("Count_num").toInt(), 0);
    QCOMPARE(m_printer->readAvailable(100), QByteArray());
    // The bag list shows what it showed before the count: the one receipt there, current.
    QCOMPARE(listedReceiptRoutes(), QStringList{route});
    QCOMPARE(currentReceiptRoute(), route);
    // The booth fields are cleared within a second, unlike in the no-booth case, and no sound is
    // played.
    QTRY_COMPARE_WITH_TIMEOUT(frmMain->Edt_BoothID->text(), QString(), 1000);
    QCOMPARE(frmMain->edt_RouteName->text(), QString());
    QVERIFY(plat::Sound::played().isEmpty());
}

// ---- The banknote-count dialog ----

void TestPipeline::dialogAnswers_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<int>>("notes");
    // The keypad delivered 1, 2, 0, 0, 0 before the frame.
    QTest::newRow("Esc keeps the keypad's counts") << "esc" << QList<int>{1, 2, 0, 0, 0};
    QTest::newRow("close box keeps them too") << "close" << QList<int>{1, 2, 0, 0, 0};
    QTest::newRow("OK on the untouched dialog keeps them") << "ok" << QList<int>{1, 2, 0, 0, 0};
    QTest::newRow("2 typed in the 100 edit") << "type100" << QList<int>{1, 2, 2, 0, 0};
    // An emptied edit leaves its count as it was instead of reading as 0.
    QTest::newRow("emptied 20 edit keeps its count") << "empty20" << QList<int>{1, 2, 0, 0, 0};
    // Enter walks through the edits; 7 in the 1000-baht edit gives notes of 20 + 2 × 50 + 7 × 1000
    // = 7120.
    QTest::newRow("Enter walks to the button") << "enter" << QList<int>{1, 2, 0, 0, 7};
    // Typing while the 20-baht edit's text is selected replaces the keypad's 1 with 5.
    QTest::newRow("typing replaces the keypad's count") << "typeOver20" << QList<int>{5, 2, 0, 0, 0};
}

void TestPipeline::dialogAnswers() {
    QFETCH(QString, action);
    QFETCH(QList<int>, notes);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 3);
    start();
    // The current booth carries the keypad's counts, 1 for 20-baht notes and 2 for 50-baht notes.
    // keypadNotesOnlyForTheirBooth shows that notes sent with another booth are not shown.
    TBooth keyed = DmQ740->booth();
    keyed.counts.n[ovex::kBN20] = 1;
    keyed.counts.n[ovex::kBN50] = 2;
    keyed.notesBoothId = keyed.boothId; // the keypad sent them with this booth
    DmQ740->setBooth(keyed);
    answerDialog([action](QWidget* w) {
        // The edits start with the counts the keypad sent, 0 where it sent none.
        QCOMPARE(edit(w, "EdtBN20")->text(), QStringLiteral("1"));
        QCOMPARE(edit(w, "EdtBN50")->text(), QStringLiteral("2"));
        QCOMPARE(edit(w, "EdtBN100")->text(), QStringLiteral("0"));
        if (action == QLatin1String("esc")) {
            pressEsc(w);
        } else if (action == QLatin1String("close")) {
            ModalDriver::closeWindow(w);
        } else if (action == QLatin1String("ok")) {
            ModalDriver::clickButton(w, QStringLiteral("ตกลง"));
        } else if (action == QLatin1String("type100")) {
            ModalDriver::setText(w, QStringLiteral("EdtBN100"), QStringLiteral("2"));
            ModalDriver::clickButton(w, QStringLiteral("ตกลง"));
        } else if (action == QLatin1String("empty20")) {
            ModalDriver::setText(w, QStringLiteral("EdtBN20"), QString());
            ModalDriver::clickButton(w, QStringLiteral("ตกลง"));
        } else if (action == QLatin1String("typeOver20")) {
            ModalDriver::typeText(w, QStringLiteral("5"));
            ModalDriver::clickButton(w, QStringLiteral("ตกลง"));
        } else if (action == QLatin1String("enter")) {
            // Enter moves 20 -> 50 -> 100 -> 500 -> 1000 -> button; Enter on the button stores.
            QCOMPARE(w->focusWidget(), edit(w, "EdtBN20"));
            for (int i = 0; i < 4; ++i)
                ModalDriver::pressKey(w, Qt::Key_Return);
            QCOMPARE(w->focusWidget(), edit(w, "EdtBN1000"));
            ModalDriver::typeText(w, QStringLiteral("7"));
            ModalDriver::pressKey(w, Qt::Key_Return);
            QCOMPARE(w->focusWidget(), w->findChild<QPushButton*>(QStringLiteral("Btnsave")));
            QVERIFY(w->isVisible());
            ModalDriver::pressKey(w, Qt::Key_Return);
        }
    });
    // A frame of one 1-baht coin. The dialog opens inside process_data and the callback above
    // answers it.
    DmQ740->process_data(body(1, 0, 0, 0));
    QVERIFY(ModalDriver::failures().isEmpty());

    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), 1);
    // Checks each note field, then that AmountBN and the stock's Total_BN equal the face-weighted
    // sum, for example 1 × 20 + 2 × 50 + 2 × 100 = 320 for type100.
    const QStringList fields = {"BN20", "BN50", "BN100", "BN500", "BN1000"};
    const int faces[] = {20, 50, 100, 500, 1000};
    int amount = 0;
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(stored.first().value(fields[i]).toInt(), notes[i]);
        amount += faces[i] * notes[i];
    }
    QCOMPARE(stored.first().value("AmountBN").toInt(), amount);
    QCOMPARE(Installation::stock().value("Total_BN").toInt(), amount);
}

void TestPipeline::dialogBadCountStaysOpen() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 3);
    start();
    TBooth keyed = DmQ740->booth();
    keyed.counts.n[ovex::kBN50] = 2;
    keyed.notesBoothId = keyed.boothId; // the keypad sent them with this booth
    DmQ740->setBooth(keyed);
    answerDialog([](QWidget* w) {
        // 5 in the 20-baht edit is valid; x in the 50-baht edit is not.
        ModalDriver::setText(w, QStringLiteral("EdtBN20"), QStringLiteral("5"));
        ModalDriver::setText(w, QStringLiteral("EdtBN50"), QStringLiteral("x"));
        ModalDriver::clickButton(w, QStringLiteral("ตกลง"));
        // The conversion error is shown and the dialog waits; the count before the bad one is already stored.
        QCOMPARE(errors(), QStringList{plat::invalidIntegerMessage(QStringLiteral("x"))});
        QVERIFY(w->isVisible());
        // The edits are read from the 20-baht edit on, so BN20 is already 5 when the 50-baht edit
        // fails, and BN50 keeps the keypad's 2.
        QCOMPARE(DmQ740->counts().n[ovex::kBN20], 5);
        QCOMPARE(DmQ740->counts().n[ovex::kBN50], 2);
        // Esc then closes the dialog with the counts as they now stand, and those are what the row
        // stores.
        pressEsc(w);
    });
    DmQ740->process_data(body(1, 0, 0, 0));
    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().value("BN20").toInt(), 5);
    QCOMPARE(stored.first().value("BN50").toInt(), 2);
}

// The dialog kept for every count lays out each booth's route and bag as a dialog made for them would, however
// long the texts were at the counts before.
void TestPipeline::dialogLayoutFollowsTexts_data() {
    QTest::addColumn<QStringList>("routes"); // one per count; the last is compared
    QTest::addColumn<QStringList>("bags");
    const QString longRoute = QStringLiteral("สายตลาดสดเทศบาลนครเชียงใหม่ฝั่งตะวันออกและตะวันตก");
    const QString longBag = QStringLiteral("12345678901234567890123456789012345678901234567890");
    QTest::newRow("short texts") << QStringList{"R01", "R02"} << QStringList{"1234", "5"};
    QTest::newRow("empty after short") << QStringList{"R01", ""} << QStringList{"1234", ""};
    QTest::newRow("long route") << QStringList{"R01", longRoute} << QStringList{"1234", "1235"};
    QTest::newRow("long bag") << QStringList{"R01", "R01"} << QStringList{"1234", longBag};
    QTest::newRow("short after long") << QStringList{longRoute, "R01"} << QStringList{longBag, "1234"};
    QTest::newRow("long, short, long") << QStringList{longRoute, "R01", longRoute}
                                       << QStringList{longBag, "1", longBag};
}

void TestPipeline::dialogLayoutFollowsTexts() {
    QFETCH(QStringList, routes);
    QFETCH(QStringList, bags);
    start();
    // Collects the dialog's geometry and each child widget's geometry in findChildren order, so
    // two dialogs compare equal only if every widget has the same place and size.
    const auto geometries = [](TInsert_BN& dialog) {
        QList<QRect> rects{dialog.geometry()};
        for (const QWidget* w : dialog.findChildren<QWidget*>())
            rects << w->geometry();
        return rects;
    };
    // One dialog object is prepared once and reused for every count; a second dialog is built only
    // for the last texts.
    TInsert_BN kept(frmMain);
    kept.prepare();
    for (int i = 0; i < routes.size(); ++i) {
        frmMain->edt_RouteName->setText(routes.at(i));
        DmQ740->takeBooth(bags.at(i));
        kept.show();
        // processEvents lets the shown dialog lay itself out before it is hidden or compared.
        QCoreApplication::processEvents();
        if (i + 1 < routes.size())
            kept.hide();
    }
    TInsert_BN made(frmMain);
    made.show();
    QCoreApplication::processEvents();
    QCOMPARE(kept.Label13->text(), routes.last());
    QCOMPARE(kept.Label14->text(), bags.last());
    QCOMPARE(geometries(kept), geometries(made));
    kept.hide();
    made.hide();
}

// Whatever the operator did in the edits at one count, the next count's edits start afresh: nothing to undo back
// to the last booth's counts, nothing selected but the 20-baht count, the cursor at the end.
void TestPipeline::dialogEditsStartAfresh_data() {
    QTest::addColumn<QString>("keys"); // typed in the 50-baht edit at the first count; it still reads 2 after them
    // 2 typed over the selected 2 leaves the text as it was but changes the edit's undo and
    // modified state.
    QTest::newRow("the same count typed over") << "2";
    QTest::newRow("left selected") << "";
    QTest::newRow("cursor moved to the start") << "home";
    // After Enter selects 2, typing 23 gives 23, and Backspace takes it back to 2.
    QTest::newRow("typed and taken back") << "23back";
}

void TestPipeline::dialogEditsStartAfresh() {
    QFETCH(QString, keys);
    start();
    TBooth keyed = DmQ740->booth();
    keyed.counts.n[ovex::kBN50] = 2;
    keyed.notesBoothId = keyed.boothId; // the keypad sent them with this booth
    DmQ740->setBooth(keyed);
    QString typedOver;
    answerDialog([keys, &typedOver](QWidget* w) {
        ModalDriver::pressKey(w, Qt::Key_Return); // on to the 50-baht edit, its count selected
        if (keys == QLatin1String("home")) {
            ModalDriver::pressKey(w, Qt::Key_Home);
        } else if (keys == QLatin1String("23back")) {
            ModalDriver::typeText(w, QStringLiteral("23"));
            ModalDriver::pressKey(w, Qt::Key_Backspace);
        } else {
            ModalDriver::typeText(w, keys);
        }
        typedOver = edit(w, "EdtBN50")->text();
        ModalDriver::clickButton(w, QStringLiteral("ตกลง"));
    });
    // askBanknotes opens the dialog directly, outside any count, so the booth and its note counts
    // remain for the second dialog.
    frmMain->askBanknotes();
    QCOMPARE(typedOver, QStringLiteral("2"));
    QCOMPARE(DmQ740->counts().n[ovex::kBN50], 2);

    // What each edit holds when the next dialog opens: undo or modified state, cursor, selection.
    QStringList states;
    QWidget* focused = nullptr;
    QWidget* first = nullptr;
    answerDialog([&](QWidget* w) {
        for (const char* name : {"EdtBN20", "EdtBN50", "EdtBN100", "EdtBN500", "EdtBN1000"}) {
            const QLineEdit* e = edit(w, name);
            // Each state gives the edit's name and text, 1 or 0 for undo or modified, the cursor
            // position, and the selected text in brackets.
            states << QStringLiteral("%1 %2 %3 %4 [%5]")
                          .arg(QLatin1String(name), e->text())
                          .arg(e->isUndoAvailable() || e->isModified())
                          .arg(e->cursorPosition())
                          .arg(e->selectedText());
        }
        focused = w->focusWidget();
        first = edit(w, "EdtBN20");
        ModalDriver::pressKey(w, Qt::Key_Escape);
    });
    frmMain->askBanknotes();
    QVERIFY(ModalDriver::failures().isEmpty());
    // Expected: every edit clean with the cursor after its single digit, only the 20-baht edit's 0
    // selected, and the focus on that edit.
    QCOMPARE(states, (QStringList{"EdtBN20 0 0 1 [0]", "EdtBN50 2 0 1 []", "EdtBN100 0 0 1 []", "EdtBN500 0 0 1 []",
                                  "EdtBN1000 0 0 1 []"}));
    QCOMPARE(focused, first);
}

// The keypad's note counts arrive on its line with the booth; the dialog shows them and Enter through it keeps
// them. The next booth's dialog shows that booth's counts, not the last one's.
void TestPipeline::keypadNotesInDialog_data() {
    QTest::addColumn<QString>("typed"); // keys typed into the 20-baht edit before walking on with Enter
    QTest::addColumn<QList<int>>("notes");
    QTest::newRow("Enter through keeps them") << "" << QList<int>{1, 2, 0, 0, 0};
    QTest::newRow("typed count replaces the keypad's") << "5" << QList<int>{5, 2, 0, 0, 0};
}

void TestPipeline::keypadNotesInDialog() {
    QFETCH(QString, typed);
    QFETCH(QList<int>, notes);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 3);
    openPorts();
    // No booth is named yet, so the keypad message must name it.
    setBooth(QString(), QStringLiteral("R01"));
    frmMain->Edt_BoothID->clear();

    QStringList shown;
    // Builds an answer that records the five edits' texts, types keys into the focused 20-baht
    // edit and presses Enter through to the save button.
    const auto answer = [&shown](const QString& keys) {
        return [&shown, keys](QWidget* w) {
            for (const char* name : {"EdtBN20", "EdtBN50", "EdtBN100", "EdtBN500", "EdtBN1000"})
                shown << edit(w, name)->text();
            ModalDriver::typeText(w, keys);
            for (int i = 0; i < 6; ++i) // five edits to the button, then the button
                ModalDriver::pressKey(w, Qt::Key_Return);
        };
    };
    const QStringList fields = {"BN20", "BN50", "BN100", "BN500", "BN1000"};

    answerDialog(answer(typed));
    // The keypad line: the booth ID, then each note count after its label, with every field ended
    // by |.
    QVERIFY(m_keypad->write("ID:1234|TYPE:1|BN20:1|BN50:2|BN100:00|BN500:00|BN1000:00|"));
    // Waits for the notes to arrive before the machine frame is sent, so the count finds them.
    QTRY_COMPARE_WITH_TIMEOUT(DmQ740->counts().n[ovex::kBN50], 2, 2000);
    QVERIFY(m_machine->write(plat::toCp874(frameText(3, 2, 1, 4))));
    // The frame is sent in code page 874, as the machine sends it. The count runs from the port's
    // reading and must be stored within 5 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(Installation::rows(QStringLiteral("Tbcount")).size(), 1, 5000);
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(shown, (QStringList{"1", "2", "0", "0", "0"}));
    QVariantMap row = Installation::rows(QStringLiteral("Tbcount")).at(0);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(row.value(fields[i]).toInt(), notes[i]);

    shown.clear();
    answerDialog(answer(QString()));
    // The second booth is 5678 with three 100-baht notes; its dialog must show these and not booth
    // 1234's.
    QVERIFY(m_keypad->write("ID:5678|TYPE:1|BN20:0|BN50:0|BN100:3|BN500:00|BN1000:00|"));
    QTRY_COMPARE_WITH_TIMEOUT(DmQ740->booth().boothId, QStringLiteral("5678"), 3000);
    // The booth lookup fills the route a second after the ID.
    QTRY_COMPARE_WITH_TIMEOUT(frmMain->Edt_LOCATION_->text(), QStringLiteral("หน้าโรงเรียน"), 5000);
    QVERIFY(m_machine->write(plat::toCp874(frameText(1, 0, 0, 0))));
    QTRY_COMPARE_WITH_TIMEOUT(Installation::rows(QStringLiteral("Tbcount")).size(), 2, 5000);
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(shown, (QStringList{"0", "0", "3", "0", "0"}));
    row = Installation::rows(QStringLiteral("Tbcount")).at(1);
    QCOMPARE(row.value("BoothID").toString(), QStringLiteral("5678"));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(row.value(fields[i]).toInt(), i == 2 ? 3 : 0);
    QVERIFY(warnings().isEmpty());
    // Neither booth was refused, so nothing was sent back to the keypad.
    QCOMPARE(m_keypad->readAvailable(200), QByteArray());
}

void TestPipeline::undecodableFrameStopsCount() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 3);
    start();
    // A keypad note count set before the broken frame, to check that it survives.
    DmQ740->setNoteCount(ovex::kBN20, 1);
    // "05." missing: the 2-baht count is an empty text.
    QString broken = body(3, 2, 1, 4);
    broken.replace(QStringLiteral("05."), QStringLiteral("xx."));
    // The decode throws plat::EConvertError out of process_data. The count is left not running,
    // with nothing stored.
    QVERIFY_THROWS_EXCEPTION(plat::EConvertError, DmQ740->process_data(broken));
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    QVERIFY(!DmQ740->count_running());
    // The booth and the keypad's counts stay for the next frame.
    QCOMPARE(DmQ740->booth().boothId, QStringLiteral("1234"));
    QCOMPARE(DmQ740->counts().n[ovex::kBN20], 1);
    // The same booth then counts a good frame normally.
    answerDialog(pressEsc);
    DmQ740->process_data(body(3, 2, 1, 4));
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 1);
}

void TestPipeline::coinItemEditsTakeEffectAtNextFrame_data() {
    // An edit of the coin items (as the settings window stores it) between two frames, and the counts the
    // second frame of 3, 2, 1 and 4 coins then decodes to.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QList<qint64>>("counts");
    QTest::addColumn<int>("items");
    QTest::newRow("unchanged") << QString() << QList<qint64>{3, 2, 1, 4} << 4;
    // Swapping the keys of the first two items swaps the first two counts: 3, 2 becomes 2, 3.
    QTest::newRow("first two keys swapped")
        << "update Q740_KAVO12_Item set key = case key when '02.' then '05.' else '02.' end where key in ('02.', '05.')"
        << QList<qint64>{2, 3, 1, 4} << 4;
    // Deleting the item with key 02. and inserting it again puts it last in table order, so the
    // first count moves to the end: 2, 1, 4, 3, with the item count still 4.
    QTest::newRow("items taken in table order")
        << "delete from Q740_KAVO12_Item where key = '02.'; "
           "insert into Q740_KAVO12_Item (Coin_name, Coin_unit, key) values ('x', 'y', '02.')"
        << QList<qint64>{2, 1, 4, 3} << 4;
    // Only five items are taken, so FCoinItemCount is 5 and the sixth item, key zz., is never
    // looked up. The first four items share one key and all read the same count.
    QTest::newRow("a sixth item is not read")
        << "delete from Q740_KAVO12_Item; "
           "insert into Q740_KAVO12_Item (Coin_name, Coin_unit, key) values ('a', '', '10.'), ('b', '', '10.'), "
           "('c', '', '10.'), ('d', '', '10.'), ('e', '', '10.'), ('f', '', 'zz.')"
        << QList<qint64>{1, 1, 1, 1} << 5;
}

void TestPipeline::coinItemEditsTakeEffectAtNextFrame() {
    QFETCH(QString, edit);
    QFETCH(QList<qint64>, counts);
    QFETCH(int, items);
    start();
    // A first frame loads the item table as it stands: 4 items, and a 1-baht count of 9.
    DmQ740->decode_frame(body(9, 8, 7, 6));
    QCOMPARE(DmQ740->counts().n[ovex::kCoin1], 9);
    QCOMPARE(DmQ740->FCoinItemCount, 4);
    // Each statement of the edit runs through its own exec call.
    for (const QString& statement : edit.split(QStringLiteral("; "), Qt::SkipEmptyParts))
        m_inst->exec(statement);
    // The next frame reads the edited table, and the one after that reads it the same way.
    DmQ740->decode_frame(body(3, 2, 1, 4));
    QCOMPARE(coins(), counts);
    QCOMPARE(DmQ740->FCoinItemCount, items);
    // A later frame after the edit decodes the same way.
    DmQ740->decode_frame(body(3, 2, 1, 4));
    QCOMPARE(coins(), counts);
}

// The settings window writes the items through the program's own connection, which no other connection sees.
void TestPipeline::coinItemEditInTheProgramTakesEffectAtNextFrame() {
    start();
    DmQ740->decode_frame(body(9, 8, 7, 6));
    QCOMPARE(DmQ740->counts().n[ovex::kCoin2], 8);
    // Opens the item table through the program's main alias, the connection the settings window
    // writes through.
    plat::Table items(plat::kMainAlias, QStringLiteral("Q740_KAVO12_Item.DB"));
    items.open();
    // Swaps keys 02. and 05. in three posts by way of a temporary key, so no single post leaves
    // two items with the same key.
    const QList<QPair<QString, QString>> swaps = {{QStringLiteral("02."), QStringLiteral("tmp")},
                                                  {QStringLiteral("05."), QStringLiteral("02.")},
                                                  {QStringLiteral("tmp"), QStringLiteral("05.")}};
    for (const auto& swap : swaps) {
        QVERIFY(items.locate(QStringLiteral("key"), {swap.first}));
        items.edit();
        items.fieldByName(QStringLiteral("key")).setAsString(swap.second);
        items.post();
    }
    // The next frame sees the swap: 2, 3, 1, 4.
    DmQ740->decode_frame(body(3, 2, 1, 4));
    QCOMPARE(coins(), (QList<qint64>{2, 3, 1, 4}));
}

void TestPipeline::boothTypeNames_data() {
    QTest::addColumn<QString>("boothType");
    QTest::addColumn<QString>("slipName");   // line 6 of the slip: exact match in the mapping, else the type
    QTest::addColumn<QString>("lookupName"); // GetBootType: match without regard to case, else empty
    QTest::newRow("mapped") << "CAN"
                            << "ตู้กระป๋อง"
                            << "ตู้กระป๋อง";
    QTest::newRow("other letter case") << "can"
                                       << "can"
                                       << "ตู้กระป๋อง";
    QTest::newRow("not mapped") << "SNACK 9"
                                << "SNACK 9"
                                << "";
    // A quote in the type is matched as plain text: no mapped name matches it, and the slip prints
    // it as given.
    QTest::newRow("quote in the type") << "CAN' or '1'='1"
                                       << "CAN' or '1'='1"
                                       << "";
}

void TestPipeline::boothTypeNames() {
    QFETCH(QString, boothType);
    QFETCH(QString, slipName);
    QFETCH(QString, lookupName);
    // Ports are opened so the slip can be read from the printer's pseudo-terminal.
    openPorts();
    QCOMPARE(DmQ740->GetBootType(boothType), lookupName);
    DmQ740->print_slip(QStringLiteral("1234"), boothType, QStringLiteral("-"), QStringLiteral("R01"), QString(),
                       QString(), ovex::BoothCounts{{1, 0, 0, 0, 0, 0, 0, 0, 0}}, QStringLiteral("-"),
                       QStringLiteral(" 007"), QStringLiteral("R01"), kPickup, kReceive);
    // Turns the code-page-874 slip back into text lines. Index 5 is the slip's sixth line, the
    // booth type.
    const QByteArray slip = m_printer->readAvailable(2000);
    const QStringList lines = plat::fromCp874(slip).split(QStringLiteral("\r\n"));
    QVERIFY(lines.size() > 6);
    QCOMPARE(lines[5], QStringLiteral("Booth Type:            ") + slipName);
}

// ---- Through the serial links ----

void TestPipeline::endToEndThroughPorts() {
    setStock(*m_inst, 10, 20, 50, 100, 1000, 0);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 3);
    openPorts();
    setBooth(QString(), QStringLiteral("R01"));
    frmMain->Edt_BoothID->clear();

    // The keypad names booth 1234 with one 20-baht note and two 50-baht notes. The program puts
    // the ID into the booth field and into the data module.
    QVERIFY(m_keypad->write("ID:1234|TYPE:1|BN20:1|BN50:2|BN100:00|BN500:00|BN1000:00|"));
    QTRY_COMPARE_WITH_TIMEOUT(DmQ740->booth().boothId, QStringLiteral("1234"), 2000);
    QCOMPARE(frmMain->Edt_BoothID->text(), QStringLiteral("1234"));
    QCOMPARE(DmQ740->counts().n[ovex::kBN50], 2);

    answerDialog(pressEsc);
    QVERIFY(m_machine->write(plat::toCp874(frameText(3, 2, 1, 4))));

    // The expected slip is built from the values the count should print: operator, route, booth,
    // mapped type name, coins 3, 2, 1 and 4, and notes 1 and 2, at kNow.
    CountSlipValues slip;
    slip.operatorId = QStringLiteral(" 007");
    slip.routeName = QStringLiteral("R01");
    slip.boothId = QStringLiteral("1234");
    slip.boothTypeName = QStringLiteral("ตู้กระป๋อง");
    slip.counts = ovex::BoothCounts{{3, 2, 1, 4, 1, 2, 0, 0, 0}};
    slip.date = kNow.date();
    slip.time = kNow.time();
    const QByteArray expected = plat::toCp874(countSlipText(slip));
    QTRY_COMPARE_WITH_TIMEOUT(Installation::rows(QStringLiteral("Tbcount")).size(), 1, 5000);
    QVERIFY(expected.contains("\xB5\xD9\xE9\xA1\xC3\xD0\xBB\xEB\xCD\xA7")); // the Thai type name in code page 874
    // The printer receives exactly the slip's bytes and nothing after them.
    QCOMPARE(m_printer->readExactly(expected.size(), 5000), expected);
    QCOMPARE(m_printer->readAvailable(200), QByteArray());

    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().value("BoothID").toString(), QStringLiteral("1234"));
    // Coins are 52 and notes 20 + 2 × 50 = 120. The stock's Total_BN becomes 1000 + 120 = 1120,
    // and Money_in_room 13 + 24 + 55 + 140 + 1120 = 1352.
    QCOMPARE(stored.first().value("AmountCoin").toInt(), 52);
    QCOMPARE(stored.first().value("AmountBN").toInt(), 120);
    QCOMPARE(Installation::stock().value("C10").toInt(), 140);
    QCOMPARE(Installation::stock().value("Total_BN").toInt(), 1120);
    QCOMPARE(Installation::stock().value("Money_in_room").toInt(), 13 + 24 + 55 + 140 + 1120);
    // An accepted count sends nothing back to the keypad.
    QCOMPARE(m_keypad->readAvailable(200), QByteArray());
}

void TestPipeline::inputDuringCountWaitsItsTurn() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    openPorts();
    // Booth 1234 gets the keypad's 1 and 2 notes before the first frame arrives.
    TBooth keyed = DmQ740->booth();
    keyed.counts.n[ovex::kBN20] = 1;
    keyed.counts.n[ovex::kBN50] = 2;
    keyed.notesBoothId = keyed.boothId; // the keypad sent them with this booth
    DmQ740->setBooth(keyed);
    // Stands in for the main window's booth lookup: the booth ID fills the booth fields from the route details.
    connect(frmMain->Edt_BoothID, &QLineEdit::textChanged, this, [](const QString& id) {
        if (id == QLatin1String("5678")) {
            frmMain->Edt_BoothType->setText(QStringLiteral("CAN"));
            frmMain->Edt_LOCATION_->setText(QStringLiteral("หน้าโรงเรียน"));
            frmMain->edt_RouteName->setText(QStringLiteral("R01"));
            frmMain->edt_RouteOpt->setText(QStringLiteral("สมชาย"));
        }
    });

    // The first count's dialog callback sends booth 5678's keypad line and frame, then waits 900
    // ms inside the modal loop. Meanwhile the first count must still be running, with its booth,
    // notes, coins and booth field unchanged, and this dialog must still be the active modal one.
    answerDialog([this](QWidget* w) {
        // The next booth is keyed in and counted while this count's dialog is still open.
        QVERIFY(m_keypad->write("ID:5678|BN20:9|BN50:0|BN100:0|BN500:0|BN1000:0|"));
        QVERIFY(m_machine->write(plat::toCp874(frameText(7, 0, 0, 0))));
        QTest::qWait(900);
        QVERIFY(DmQ740->count_running());
        QCOMPARE(DmQ740->booth().boothId, QStringLiteral("1234"));
        QCOMPARE(DmQ740->counts().n[ovex::kBN20], 1);
        QCOMPARE(DmQ740->counts().n[ovex::kCoin1], 3);
        QCOMPARE(frmMain->Edt_BoothID->text(), QStringLiteral("1234"));
        QCOMPARE(w, QApplication::activeModalWidget());
        pressEsc(w);
    });
    // The second dialog belongs to the waiting booth 5678, counted once the first count has
    // finished.
    answerDialog([](QWidget* w) {
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("Label14"))->text(), QStringLiteral("5678"));
        pressEsc(w);
    });
    // The first frame, three 1-baht coins for booth 1234, starts the whole sequence.
    QVERIFY(m_machine->write(plat::toCp874(frameText(3, 0, 0, 0))));

    QTRY_COMPARE_WITH_TIMEOUT(Installation::rows(QStringLiteral("Tbcount")).size(), 2, 8000);
    QVERIFY(ModalDriver::failures().isEmpty());
    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    // The rows are stored in arrival order: 1234 with 3 coins and notes 1 and 2, then 5678 with 7
    // coins and the nine 20-baht notes from its own keypad line.
    QCOMPARE(stored[0].value("BoothID").toString(), QStringLiteral("1234"));
    QCOMPARE(stored[0].value("Coin1").toInt(), 3);
    QCOMPARE(stored[0].value("BN20").toInt(), 1);
    QCOMPARE(stored[0].value("BN50").toInt(), 2);
    QCOMPARE(stored[1].value("BoothID").toString(), QStringLiteral("5678"));
    QCOMPARE(stored[1].value("Location").toString(), QStringLiteral("หน้าโรงเรียน"));
    QCOMPARE(stored[1].value("Coin1").toInt(), 7);
    QCOMPARE(stored[1].value("BN20").toInt(), 9);
    QCOMPARE(stored[1].value("BN50").toInt(), 0);
    // Both booths are on R01, so its receipt counts 2 of 5 bags.
    QCOMPARE(receipt("R01").value("Count_num").toInt(), 2);
    QVERIFY(warnings().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!DmQ740->count_running(), 1000);
}

void TestPipeline::testInputFrameIsCounted() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 3);
    // The test frame waits its delay on the test's clock.
    plat::Timer::setManualClock(true);
    start();
    // The test-input window opens with zero counts, is given 12, 0, 3 and 150, and sends them.
    ModalDriver::onNext([](QWidget* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("DataQ740"));
        QCOMPARE(edit(w, "c1")->text(), QStringLiteral("0"));
        ModalDriver::setText(w, QStringLiteral("c1"), QStringLiteral("12"));
        ModalDriver::setText(w, QStringLiteral("c2"), QStringLiteral("0"));
        ModalDriver::setText(w, QStringLiteral("c5"), QStringLiteral("3"));
        ModalDriver::setText(w, QStringLiteral("c10"), QStringLiteral("150"));
        ModalDriver::clickButton(w, QStringLiteral("Send"));
    });
    // After Send, the frame and the 10-baht text are kept, Timer6 is started, and no test-input
    // window is left behind.
    frmMain->Button1Click();
    QCOMPARE(DmQ740->FQ740Frame.length(), 127);
    QCOMPARE(DmQ740->FQ740Frame, frameText(12, 0, 3, 150));
    QCOMPARE(frmMain->FTestC10, QStringLiteral("150"));
    QVERIFY(DmQ740->Timer6->enabled());
    QVERIFY(frmDataQ740 == nullptr);

    answerDialog(pressEsc);
    // Advancing the manual clock by 1000 ms lets Timer6 fire. The clock then runs in real time
    // again, so QTRY can wait.
    plat::Timer::advance(1000);
    plat::Timer::setManualClock(false);
    QTRY_COMPARE_WITH_TIMEOUT(Installation::rows(QStringLiteral("Tbcount")).size(), 1, 3000);
    const QVariantMap r = Installation::rows(QStringLiteral("Tbcount")).first();
    QCOMPARE(r.value("Coin1").toInt(), 12);
    QCOMPARE(r.value("Coin2").toInt(), 0);
    QCOMPARE(r.value("Coin5").toInt(), 3);
    QCOMPARE(r.value("Coin10").toInt(), 150);
    // Coins: 12 × 1 + 0 × 2 + 3 × 5 + 150 × 10 = 1527.
    QCOMPARE(r.value("AmountCoin").toInt(), 12 + 15 + 1500);
}

// ---- A count killed part-way ----

void TestPipeline::killedCountIsWholeOrAbsent_data() {
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("received"); // 1: this count finishes the route
    QTest::addColumn<bool>("kept");
    // kept is false up to bag progress and true from committed on, so the count's writes reach the
    // files together, at its commit.
    const QList<QPair<QString, bool>> stages = {{"dialog", false},       {"saved", false},    {"stock", false},
                                                {"bag progress", false}, {"committed", true}, {"slip sent", true},
                                                {"done", true}};
    // Each stage runs once with 3 bags and once as the last of 1 bag, where finishing the route
    // adds the route sum to the same commit.
    for (const auto& s : stages)
        QTest::newRow(qPrintable(s.first)) << s.first << 3 << s.second;
    for (const auto& s : stages)
        QTest::newRow(qPrintable(s.first + " (last bag)")) << s.first << 1 << s.second;
    // The preview and sheet-shown stages exist only when the count finishes the route.
    QTest::newRow("preview (last bag)") << "preview" << 1 << true;
    QTest::newRow("sheet shown (last bag)") << "sheet shown" << 1 << true;
}

void TestPipeline::killedCountIsWholeOrAbsent() {
    QFETCH(QString, stage);
    QFETCH(int, received);
    QFETCH(bool, kept);
    setStock(*m_inst, 10, 20, 50, 100, 1000, 0);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, received);
    // Closes the test's own database connections before the child opens the same files.
    plat::Database::closeAll();

    // Runs this same test binary as the child; main sees OVEX_COUNT_CHILD and runs runCountChild
    // instead of the tests.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OVEX_COUNT_CHILD"), m_inst->folder());
    env.insert(QStringLiteral("OVEX_KILL_AT"), stage);
    // The offscreen platform lets the child show its dialog without a display, and the child's
    // output is forwarded to the test's console.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit); // every stage is reached and kills the child

    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    const QVariantMap s = Installation::stock();
    const QVariantMap r = receipt("R01");
    const int sums = Installation::rows(QStringLiteral("TbRoute_Sum")).size();
    // Kept means the whole count: a row with a total of 152, stock C1 13, Total_BN 1100,
    // Money_in_room 1332, Count_num 1, and for the last bag the finish status and one route sum.
    // Not kept means the stock as setStock left it, Money_in_room still 0, and nothing in the
    // receipt or the sums.
    if (kept) {
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().value("Total").toInt(), 152);
        QCOMPARE(s.value("C1").toInt(), 13);
        QCOMPARE(s.value("Total_BN").toInt(), 1100);
        QCOMPARE(s.value("Money_in_room").toInt(), 1332);
        QCOMPARE(r.value("Count_num").toInt(), 1);
        QCOMPARE(r.value("Status").toString(), received == 1 ? QStringLiteral("finish") : QStringLiteral("not finish"));
        QCOMPARE(sums, received == 1 ? 1 : 0);
    } else {
        QCOMPARE(stored.size(), 0);
        QCOMPARE(s.value("C1").toInt(), 10);
        QCOMPARE(s.value("Total_BN").toInt(), 1000);
        QCOMPARE(s.value("Money_in_room").toInt(), 0);
        QCOMPARE(r.value("Count_num").toInt(), 0);
        QCOMPARE(r.value("Status").toString(), QStringLiteral("not finish"));
        QCOMPARE(sums, 0);
    }
}

// ---- Money stays with its booth ----

// The keypad's notes go with the booth it sent them with. Each row: the keypad messages, then (when given) the ID
// the clerk types by hand; the machine then counts 7 one-baht coins for booth 1234, whose dialog starts at 0.
void TestPipeline::keypadNotesOnlyForTheirBooth_data() {
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<QString>("typed");
    // 9999 is in no route's details, so the keypad's five 100-baht notes arrive with a booth that
    // is refused.
    QTest::newRow("refused unknown booth, then a booth typed by hand")
        << QList<QByteArray>{"ID:9999|BN20:0|BN50:0|BN100:5|BN500:0|BN1000:0|"} << "1234";
    QTest::newRow("booth of a route without receipt, then a booth typed by hand")
        << QList<QByteArray>{"ID:2001|BN20:0|BN50:0|BN100:5|BN500:0|BN1000:0|"} << "1234";
    QTest::newRow("the keypad's booth typed again by hand")
        << QList<QByteArray>{"ID:1234|BN20:0|BN50:0|BN100:5|BN500:0|BN1000:0|"} << "1234";
    // The keypad names 5678 with notes, then 1234 by its ID alone; 1234 must not inherit 5678's
    // notes.
    QTest::newRow("next booth by its ID alone")
        << QList<QByteArray>{"ID:5678|BN20:0|BN50:0|BN100:5|BN500:0|BN1000:0|", "ID:1234|"} << "";
}

void TestPipeline::keypadNotesOnlyForTheirBooth() {
    QFETCH(QList<QByteArray>, messages);
    QFETCH(QString, typed);
    addBooth(*m_inst, QStringLiteral("2001"), QStringLiteral("R09")); // a route nobody received bags of
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 3);
    openPorts();
    setBooth(QString(), QStringLiteral("R01"));
    frmMain->Edt_BoothID->clear();

    for (const QByteArray& message : messages) {
        // The ID lies between "ID:" and the first |. In ID:9999|... the bar is at index 7, so
        // mid(3, 4) gives 9999.
        const QString id = QString::fromLatin1(message.mid(3, message.indexOf('|') - 3));
        QVERIFY(m_keypad->write(message));
        // Waits for the field to show the ID, then for its one-second lookup to finish before the
        // next message is sent.
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->Edt_BoothID->text(), id, 3000);
        // Looked up (and, for a refused booth, warned about) a second after it came.
        QTRY_VERIFY_WITH_TIMEOUT(!frmMain->boothLookupDue(), 5000);
    }
    // By hand, the field is selected and overwritten with keystrokes, so the program sees ordinary
    // edits and looks the booth up.
    if (!typed.isEmpty()) {
        frmMain->Edt_BoothID->setFocus();
        frmMain->Edt_BoothID->selectAll();
        QTest::keyClicks(frmMain->Edt_BoothID, typed);
        QCOMPARE(frmMain->Edt_BoothID->text(), typed);
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->Edt_LOCATION_->text(), QStringLiteral("ตลาดสด"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!frmMain->boothLookupDue(), 5000);
    }
    // In every row, booth 1234 ends up as the current booth.
    QTRY_COMPARE_WITH_TIMEOUT(DmQ740->booth().boothId, QStringLiteral("1234"), 5000);
    QVERIFY(errors().isEmpty());

    QStringList shown;
    answerDialog([&shown](QWidget* w) {
        for (const char* name : {"EdtBN20", "EdtBN50", "EdtBN100", "EdtBN500", "EdtBN1000"})
            shown << edit(w, name)->text();
        ModalDriver::clickButton(w, QStringLiteral("ตกลง"));
    });
    QVERIFY(m_machine->write(plat::toCp874(frameText(7, 0, 0, 0))));
    QTRY_COMPARE_WITH_TIMEOUT(Installation::rows(QStringLiteral("Tbcount")).size(), 1, 8000);
    QVERIFY(ModalDriver::failures().isEmpty());
    // The dialog starts at 0 for every note, and the row's total is the 7 coins alone. No notes
    // from another booth, or from an earlier keypad message, reach it, even when the keypad's own
    // booth is typed again by hand.
    QCOMPARE(shown, (QStringList{"0", "0", "0", "0", "0"}));
    const QVariantMap row = Installation::rows(QStringLiteral("Tbcount")).at(0);
    QCOMPARE(row.value("BoothID").toString(), QStringLiteral("1234"));
    QCOMPARE(row.value("BN100").toInt(), 0);
    QCOMPARE(row.value("Total").toInt(), 7);
    QCOMPARE(Installation::stock().value("Total_BN").toInt(), 0);
    QVERIFY(errors().isEmpty());
}

// The keypad names a booth of another route while a route is being counted: the warning opens, and the machine
// sends the booth's frame while it is still open. Nothing is counted under either route; once the warning is
// answered the frame finds no booth and says so.
void TestPipeline::boothUnderWarningIsNotCounted() {
    addBooth(*m_inst, QStringLiteral("2001"), QStringLiteral("R02"));
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, 5);
    // An earlier R01 row for 5678 means route R01 is being counted, so 2001 on R02 belongs to
    // another route.
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("5678"), QStringLiteral("R01"), kPickup, kReceive, 9));
    openPorts();
    setBooth(QString(), QStringLiteral("R01"));
    frmMain->Edt_BoothID->clear();

    // A note dialog opened meanwhile is answered, as a clerk would who does not see the warning behind it.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (Insert_BN && Insert_BN->isVisible())
            Insert_BN->Btnsave->click();
    });
    answer.start(20);
    bool sawWarning = false;
    // Runs while a message is open. On the warning about 2001 it sends the machine a frame of 7
    // coins, then waits up to 3 seconds for a note dialog while the warning stays open.
    plat::MessageHook::setWhileOpen([&](const plat::RecordedMessage& m) {
        if (!m.text.startsWith(QStringLiteral("หมายเลขตู้ ID 2001")))
            return;
        sawWarning = true;
        QVERIFY(m_machine->write(plat::toCp874(frameText(7, 0, 0, 0))));
        // The clerk reads the warning while the coins run.
        ModalDriver::waitFor([] { return Insert_BN && Insert_BN->isVisible(); }, 3000);
    });
    QVERIFY(m_keypad->write("ID:2001|BN20:0|BN50:0|BN100:5|BN500:0|BN1000:0|"));
    QTRY_VERIFY_WITH_TIMEOUT(sawWarning, 5000);
    // Once the warning is answered, the frame is processed with no booth and raises the no-booth
    // warning. The hook is then removed so later messages are not intercepted.
    QTRY_VERIFY_WITH_TIMEOUT(warnings().contains(kNoBoothWarning), 8000);
    plat::MessageHook::setWhileOpen({});
    QTRY_VERIFY_WITH_TIMEOUT(!DmQ740->count_running(), 3000);

    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    // Only the earlier 5678 row remains, and the stock, R02's receipt and the printer are
    // untouched.
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().value("BoothID").toString(), QStringLiteral("5678"));
    QCOMPARE(Installation::stock().value("C1").toInt(), 0);
    QCOMPARE(receipt("R02").value("Count_num").toInt(), 0);
    QCOMPARE(m_printer->readAvailable(200), QByteArray());
}

// A booth counted twice in one job: asked (Thai, then English) before its dialog; stored as another bag only on
// Yes. The route's progress counts its rows.
void TestPipeline::secondCountOfBoothAsks_data() {
    QTest::addColumn<bool>("anotherBag");
    QTest::newRow("another bag of the booth") << true;
    QTest::newRow("the same bag again") << false;
}

void TestPipeline::secondCountOfBoothAsks() {
    QFETCH(bool, anotherBag);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 4);
    start();
    answerDialog(pressEsc);
    // The first count of booth 1234 is three 1-baht coins and asks no question.
    DmQ740->process_data(body(3, 0, 0, 0));
    QVERIFY(questions().isEmpty());
    // The booth fields are cleared after the count before the next booth is named.
    QTRY_VERIFY_WITH_TIMEOUT(!DmQ740->Timer4->enabled(), 3000);

    // Booth 1234 is named again, and the queued answer goes to the question the second frame
    // raises. Only a Yes reaches the note dialog.
    setBooth(QStringLiteral("1234"), QStringLiteral("R01"));
    plat::MessageHook::queueAnswer(anotherBag);
    if (anotherBag)
        answerDialog(pressEsc);
    DmQ740->process_data(body(5, 0, 0, 0));
    QVERIFY(ModalDriver::failures().isEmpty());

    QCOMPARE(questions().size(), 1);
    QVERIFY(questions().first().startsWith(QStringLiteral("ตู้ 1234 นับไปแล้วในงานนี้")));
    QVERIFY(questions().first().contains(QStringLiteral("Booth 1234 was already counted in this job.")));
    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    // Yes adds a second row of 5 coins, making stock C1 3 + 5 = 8 and Count_num 2. No leaves the
    // first row, stock 3 and Count_num 1.
    QCOMPARE(stored.size(), anotherBag ? 2 : 1);
    QCOMPARE(stored.last().value("Coin1").toInt(), anotherBag ? 5 : 3);
    QCOMPARE(Installation::stock().value("C1").toInt(), anotherBag ? 8 : 3);
    QCOMPARE(receipt("R01").value("Count_num").toInt(), anotherBag ? 2 : 1);
    if (!anotherBag) {
        // No gives this warning, Thai first and then English, and clears the booth from the data
        // module and, within 2 seconds, from the booth field.
        QCOMPARE(warnings(), QStringList{QStringLiteral(
                                 "ไม่ได้บันทึกการนับของตู้ 1234 ยอดที่บันทึกไว้แล้วยังคงเดิม\r\n"
                                 "The count of booth 1234 was not stored; the count stored before stays as it was.")});
        QVERIFY(DmQ740->booth().boothId.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->Edt_BoothID->text(), QString(), 2000);
    }
}

// The job's table holds rows of another route: the route's progress, its route sum and its sheet count only its
// own rows.
void TestPipeline::routeCountsOnlyItsOwnRows() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 1);
    // Three R02 rows, Index 1 to 3, each with one hundred 1-baht coins. Counted into R01, they
    // would raise its sum by 300.
    for (int i = 1; i <= 3; ++i)
        m_inst->addCountRow(
            Installation::countRow(i, QStringLiteral("90%1").arg(i), QStringLiteral("R02"), kPickup, kReceive, 100));
    start();
    answerDialog(pressEsc);
    // The single R01 bag holds 52 in coins and finishes the route.
    DmQ740->process_data(body(3, 2, 1, 4));
    QVERIFY(ModalDriver::failures().isEmpty());

    QCOMPARE(receipt("R01").value("Count_num").toInt(), 1);
    QCOMPARE(receipt("R01").value("Status").toString(), QStringLiteral("finish"));
    const QList<QVariantMap> sums = Installation::rows(QStringLiteral("TbRoute_Sum"));
    QCOMPARE(sums.size(), 1);
    QCOMPARE(sums.first().value("route_name").toString(), QStringLiteral("R01"));
    // R01's sum holds only this count, coin1 3 and Gran_total 52, and the sheet lists booth 1234
    // and no R02 booth.
    QCOMPARE(sums.first().value("coin1").toInt(), 3);
    QCOMPARE(sums.first().value("Gran_total").toInt(), 52);
    QCOMPARE(m_previews.size(), 1);
    const QStringList sheet = m_previews.first().texts();
    QVERIFY(sheet.contains(QStringLiteral("1234")));
    QVERIFY(!sheet.contains(QStringLiteral("901")));
    // The job's table is shown whole again afterwards.
    QCOMPARE(DmQ740->QrCount->recordCount(), 4);
}

// Three routes counted in one job, their bags in turn. Each route's close (the report command) previews, sums and
// archives that route's rows only, the second close too; the rows of the route never closed stay in the count
// table until "Clear" archives them. Every row ends in exactly one archive.
void TestPipeline::routeCloseArchivesOnlyItsRows() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 2);
    m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, 2);
    m_inst->addBagReceipt(QStringLiteral("R03"), kPickup, kReceive, 5);
    start();
    // Counts one booth with c1 1-baht coins, first waiting for Timer4 to finish clearing the
    // fields of the count before.
    const auto count = [this](const QString& booth, const QString& route, int c1) {
        // The fields of the count before are emptied first (100 ms after it), as the room waits for them.
        QVERIFY(ModalDriver::waitFor([] { return !DmQ740->Timer4->enabled(); }, 20000));
        setBooth(booth, route);
        answerDialog(pressEsc);
        DmQ740->process_data(body(c1, 0, 0, 0));
        QVERIFY(ModalDriver::failures().isEmpty());
    };
    // Lists the route sums as route|Gran_total|File, in table order.
    const auto sums = [] {
        QStringList out;
        for (const QVariantMap& r : Installation::rows(QStringLiteral("TbRoute_Sum")))
            out << QStringLiteral("%1|%2|%3")
                       .arg(r.value("route_name").toString(), r.value("Gran_total").toString(),
                            r.value("File").toString());
        return out;
    };

    // R01 receives 2 bags, so 1002 finishes it. R02's 2 bags are finished later by 2002. R03's 5
    // bags are never finished.
    count(QStringLiteral("1001"), QStringLiteral("R01"), 1);
    count(QStringLiteral("2001"), QStringLiteral("R02"), 20);
    count(QStringLiteral("3001"), QStringLiteral("R03"), 300);
    count(QStringLiteral("1002"), QStringLiteral("R01"), 4);
    // The previews of the finishing count are dropped, so only the close's sheet is counted.
    m_previews.clear();
    // Closing R01 gives a sheet of its booths only, archive 1 holding 1001 and 1002, and a single
    // sum of 1 + 4 = 5 naming that archive.
    frmMain->btn_print->click();
    QCOMPARE(m_previews.size(), 1);
    const QStringList sheet = m_previews.first().texts();
    QVERIFY(sheet.contains(QStringLiteral("1002")) && !sheet.contains(QStringLiteral("2001")) &&
            !sheet.contains(QStringLiteral("3001")));
    QCOMPARE(Installation::archiveBooths(QStringLiteral("1")),
             (QStringList{QStringLiteral("1001"), QStringLiteral("1002")}));
    QCOMPARE(sums(), QStringList{QStringLiteral("R01|5|1")});

    // Closing R02 after its last bag gives archive 2 with 2001 and 2002 and a sum of 20 + 50 = 70,
    // while Tbcount still holds all 5 rows.
    count(QStringLiteral("2002"), QStringLiteral("R02"), 50);
    frmMain->btn_print->click();
    QCOMPARE(Installation::archiveBooths(QStringLiteral("2")),
             (QStringList{QStringLiteral("2001"), QStringLiteral("2002")}));
    QCOMPARE(sums(), (QStringList{QStringLiteral("R01|5|1"), QStringLiteral("R02|70|2")}));
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 5);

    // Clear1Click archives what is left, R03's 3001, as archive 3 and empties Tbcount without
    // errors. The archive index names each archive's route and count date.
    frmMain->Clear1Click();
    QCOMPARE(errors(), QStringList());
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    QCOMPARE(Installation::archiveIndex(),
             (QStringList{QStringLiteral("1|R01|2024/01/06"), QStringLiteral("2|R02|2024/01/06"),
                          QStringLiteral("3|R03|2024/01/06")}));
    QCOMPARE(Installation::archiveBooths(QStringLiteral("3")), QStringList{QStringLiteral("3001")});
}

// The child check comes before qExec, so a child started by killedCountIsWholeOrAbsent runs one
// count and exits without running any test.
int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    if (qEnvironmentVariableIsSet("OVEX_COUNT_CHILD"))
        return runCountChild();
    TestPipeline tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_pipeline.moc"
