// The money-receive window: bag-mode and room-mode saves, their refusals, the booth lookup and route check, the
// note value displays and the bag list buttons.
#include "core/Edition.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Report.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"
#include "receive_edition/ReceiveEdition.h"
#include "receive_edition/uReceive.h"
#include "shell/UJobLogin.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"
#include "support/Pty.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Pickup date of the job that start() opens; prepareJob writes it into the count rows, and the
// window's date label is expected to show it.
const QString kJobPickup = QStringLiteral("2024/01/04");
const QString kJobReceive = QStringLiteral("2024/01/05");
// Fixed clock that init installs, so each stored Count_Date reads 2024/01/05 whatever day the
// tests run.
const QDateTime kNow(QDate(2024, 1, 5), QTime(9, 8, 7));

// Returns the first stock row, or an empty map when the table has none; tests compare whole maps
// before and after a save to show nothing changed.
QVariantMap stock() {
    return Installation::rows(QStringLiteral("tbMoney_in_room")).value(0);
}

// Returns the first TbBagRcv row whose Route_name matches exactly, or an empty map; an empty
// result is how tests see that a receipt was removed.
QVariantMap receipt(const QString& route) {
    for (const QVariantMap& r : Installation::rows(QStringLiteral("TbBagRcv")))
        if (r.value(QStringLiteral("Route_name")).toString() == route)
            return r;
    return {};
}

// The routes the window's bag list shows, in order.
QStringList listedRoutes() {
    // Reads the same data set the window's bag list is bound to; only visible rows are walked, so
    // rows hidden by a filter are left out.
    const plat::DataSet* list = DmQ740->TbBag;
    QStringList routes;
    for (int row = 0; row < list->visibleRowCount(); ++row)
        routes << list->value(row, list->fieldIndex(QStringLiteral("Route_name"))).toString();
    return routes;
}

// Texts of every message of one kind recorded since init installed the hook, in the order they
// were shown.
QStringList texts(plat::MsgKind kind) {
    return plat::MessageHook::texts(kind);
}

} // namespace

// Each slot runs between init and cleanup, so each one gets a fresh installation, clock, message
// hook and window.
class TestReceive : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void bagModeStoresRowStockAndProgress_data();
    void bagModeStoresRowStockAndProgress();
    void bagModeArchiveFailureKeepsCount();
    void bagModeRefusals_data();
    void bagModeRefusals();
    void slipNamesOperatorWhoStored();
    void secondBagOfBoothAsks();
    void roomModeBooksStockOnly();
    void badCountWritesNothing_data();
    void badCountWritesNothing();
    void lookupIgnoresCase();
    void wholeOnTheRoomsScreen();
    void lookupNeedsAJobHeader();
    void enterWithUnknownBoothShowsDashes();
    void routeCheck_data();
    void routeCheck();
    void noteValueDisplays_data();
    void noteValueDisplays();
    void bagListCancelKeepsReceipt();
    void clearEmptiesCountRows();
    void newJobFromWindow_data();
    void newJobFromWindow();

private:
    // Data module and main window as a started job; the window shown over them.
    void start();
    // Sets the first stock row to these values; the tarnished 1-baht count is optional and the
    // other tarnished counts are set to zero.
    void setStock(int c1, int c2, int c5, int c10, int totalBN, int black1 = 0);
    // Fills the count entries in window order, so at most nine texts can be given.
    void typeCounts(const QStringList& counts);

    std::unique_ptr<Installation> m_inst;
    // Owned here: start() turns off delete-on-close, so cleanup's delete is the only release.
    TfrmReceive* m_win = nullptr;
    // Every report document the preview hook receives; a sheet that was shown is counted here.
    QList<plat::ReportDocument> m_previews;
};

void TestReceive::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    // The receive edition must be in place before start() builds the main window, data module and
    // receive window.
    ovex::installEdition(receive::makeEdition());
    plat::MessageHook::install();
    plat::Clock::setNow(kNow);
    m_previews.clear();
    plat::setPreviewHook([this](const plat::ReportDocument& doc) { m_previews.append(doc); });
    ModalDriver::clearFailures();
    // Two booths on two routes; AB12's type is in upper case, while the booth-type map row below
    // is in lower case.
    m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("Route_Name"), QStringLiteral("R01")},
                                                        {QStringLiteral("BoothID"), QStringLiteral("AB12")},
                                                        {QStringLiteral("BoothType"), QStringLiteral("CAN 12")},
                                                        {QStringLiteral("Route_opt"), QStringLiteral("สมชาย")},
                                                        {QStringLiteral("Location"), QStringLiteral("ตลาดสด")}});
    m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("Route_Name"), QStringLiteral("R02")},
                                                        {QStringLiteral("BoothID"), QStringLiteral("CD34")},
                                                        {QStringLiteral("BoothType"), QStringLiteral("SNACK")},
                                                        {QStringLiteral("Route_opt"), QStringLiteral("สมศักดิ์")},
                                                        {QStringLiteral("Location"), QStringLiteral("โรงเรียน")}});
    // Maps the lower-case type; the stored MapeBoothType for AB12 shows that the mapping ignores
    // case.
    m_inst->insertRow(QStringLiteral("TbMapeBoothType"), {{QStringLiteral("BoothType"), QStringLiteral("can 12")},
                                                          {QStringLiteral("MapeName"), QStringLiteral("กระป๋อง")}});
}

void TestReceive::cleanup() {
    // Open modal dialogs are cancelled first, so none is still running when the window and data
    // module go away.
    ModalDriver::cancelAll();
    delete m_win;
    m_win = nullptr;
    endJobState();
    // Turns the manual timer clock off again; routeCheck turns it on.
    plat::Timer::setManualClock(false);
    m_inst.reset();
    plat::MessageHook::uninstall();
    plat::Clock::reset();
    plat::clearPreviewHook();
    ovex::installEdition(nullptr);
}

// Updates only the row with the lowest rowid; Money_in_room and Amount leave tarnished coins out,
// so setStock(10, 20, 50, 100, 1000, 7) stores 1180 in both.
void TestReceive::setStock(int c1, int c2, int c5, int c10, int totalBN, int black1) {
    m_inst->exec(QStringLiteral("update tbMoney_in_room set C1 = ?, C2 = ?, C5 = ?, C10 = ?, Total_BN = ?, "
                                "C1_Black = ?, C2_Black = 0, C5_Black = 0, C10_Black = 0, Money_in_room = ?, "
                                "Amount = ? where rowid = (select min(rowid) from tbMoney_in_room)"),
                 {c1, c2, c5, c10, totalBN, black1, c1 + c2 + c5 + c10 + totalBN, c1 + c2 + c5 + c10 + totalBN});
}

// Builds the main window and data module and starts job "0042" with the fixed pickup and receive
// dates.
void TestReceive::start() {
    makeMainWindowAndDataModule();
    DmQ740->startJob(QStringLiteral("0042"), QStringLiteral("สมศรี"), kJobPickup, kJobReceive);
    // The main window's and the receive window's timers are stopped so neither fires while a test
    // drives the window.
    frmMain->Timer1->setEnabled(false);
    m_win = new TfrmReceive;
    m_win->setAttribute(Qt::WA_DeleteOnClose, false);
    m_win->show();
    m_win->Timer2->stop();
}

void TestReceive::typeCounts(const QStringList& counts) {
    // Order: 1, 2, 5 and 10 baht coins, then the 20, 50, 100, 500 and 1000 baht note entries, as
    // the note-value rows and the every-kind sums show.
    QLineEdit* const edits[] = {m_win->Edit1,  m_win->Edit2,  m_win->Edit3,  m_win->Edit4,  m_win->Edit6_,
                                m_win->Edit7_, m_win->Edit8_, m_win->Edit9_, m_win->Edit10_};
    for (int i = 0; i < counts.size(); ++i)
        edits[i]->setText(counts[i]);
}

// A job with one count row of R01 and a receipt of three bags, one counted.
static void prepareJob(Installation& inst) {
    // Count row with index 1, booth 9999, route R01; a count row is what gives the window its job
    // header when it opens.
    QVariantMap row = Installation::countRow(1, QStringLiteral("9999"), QStringLiteral("R01"), kJobPickup, kJobReceive);
    // These captions are the values a stored row is expected to copy into O_id and O_name.
    row.insert(QStringLiteral("O_id"), QStringLiteral("ID: 0042"));
    row.insert(QStringLiteral("O_name"), QStringLiteral("Name: สมศรี"));
    inst.addCountRow(row);
    // Three bags received and one counted, so one more count does not finish R01.
    inst.addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 3, 1);
}

void TestReceive::bagModeStoresRowStockAndProgress_data() {
    QTest::addColumn<QStringList>("counts");
    // Baht added to each stock column: coin counts are turned into baht, so four 10-baht coins add
    // 40 to C10.
    QTest::addColumn<QList<int>>("stockGain"); // C1, C2, C5, C10, Total_BN
    QTest::addColumn<int>("notes");
    // Nothing is typed, so the entries keep what the window put in them.
    QTest::newRow("zero counts still store a row") << QStringList() << QList<int>{0, 0, 0, 0, 0} << 0;
    // Notes: 1×20 + 2×50 + 3×100 + 1×500 + 2×1000 = 2920; coins: 3, 2×2 = 4, 1×5 = 5, 4×10 = 40.
    QTest::newRow("every kind") << QStringList{"3", "2", "1", "4", "1", "2", "3", "1", "2"}
                                << QList<int>{3, 4, 5, 40, 2920} << 2920;
}

void TestReceive::bagModeStoresRowStockAndProgress() {
    QFETCH(QStringList, counts);
    QFETCH(QList<int>, stockGain);
    QFETCH(int, notes);
    // Seven tarnished 1-baht coins are set so the test can check that a bag save leaves them
    // alone.
    setStock(10, 20, 50, 100, 1000, 7);
    prepareJob(*m_inst);
    start();
    QCOMPARE(m_win->lb_date->text(), kJobPickup);
    DmQ740->setEditMode(true); // left over: a hand-entered booth is always appended
    m_win->edt_id->setText(QStringLiteral("AB12"));
    // Stops the delayed route check that typing a booth starts, so it cannot fire and clear the
    // booth during the save.
    m_win->Timer3->stop();
    typeCounts(counts);
    m_win->Btn_SaveClick();

    QVERIFY(texts(plat::MsgKind::Warning).isEmpty());
    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    // The prepared row plus the one just stored.
    QCOMPARE(stored.size(), 2);
    const QVariantMap r = stored.last();
    QCOMPARE(r.value(QStringLiteral("BoothID")).toString(), QStringLiteral("AB12"));
    QCOMPARE(r.value(QStringLiteral("MCTYPE")).toString(), QStringLiteral("M"));
    QCOMPARE(r.value(QStringLiteral("MapeBoothType")).toString(), QStringLiteral("กระป๋อง"));
    QCOMPARE(r.value(QStringLiteral("Route_Name")).toString(), QStringLiteral("R01"));
    QCOMPARE(r.value(QStringLiteral("Pickup_Date")).toString(), kJobPickup);
    // Count date comes from the fixed clock, not from the job's pickup or receive date.
    QCOMPARE(r.value(QStringLiteral("Count_Date")).toString(), QStringLiteral("2024/01/05"));
    QCOMPARE(r.value(QStringLiteral("O_id")).toString(), QStringLiteral("ID: 0042"));
    QCOMPARE(r.value(QStringLiteral("O_name")).toString(), QStringLiteral("Name: สมศรี"));
    QCOMPARE(r.value(QStringLiteral("AmountBN")).toInt(), notes);

    const QVariantMap s = stock();
    QCOMPARE(s.value(QStringLiteral("C1")).toInt(), 10 + stockGain[0]);
    QCOMPARE(s.value(QStringLiteral("C2")).toInt(), 20 + stockGain[1]);
    QCOMPARE(s.value(QStringLiteral("C5")).toInt(), 50 + stockGain[2]);
    QCOMPARE(s.value(QStringLiteral("C10")).toInt(), 100 + stockGain[3]);
    QCOMPARE(s.value(QStringLiteral("Total_BN")).toInt(), 1000 + stockGain[4]);
    QCOMPARE(s.value(QStringLiteral("C1_Black")).toInt(), 7); // bag money is never tarnished
    // 180 is the coin baht set above (10 + 20 + 50 + 100); for the every-kind row the room total
    // is 180 + 52 + 1000 + 2920 = 4152.
    const int coins = 180 + stockGain[0] + stockGain[1] + stockGain[2] + stockGain[3];
    QCOMPARE(s.value(QStringLiteral("Money_in_room")).toInt(), coins + 1000 + stockGain[4]);
    QCOMPARE(s.value(QStringLiteral("Amount")).toInt(), coins + 1000 + stockGain[4]);
    // Bag progress moves from 1 to 2 of the 3 received, so the route stays open and nothing is
    // archived.
    QCOMPARE(receipt(QStringLiteral("R01")).value(QStringLiteral("Count_num")).toInt(), 2);

    // After a save the booth is emptied for the next one, while the route shown stays, so the next
    // booth of R01 needs no new selection.
    QCOMPARE(m_win->edt_id->text(), QString());
    QCOMPARE(m_win->edt_route->currentText(), QStringLiteral("R01"));
    QCOMPARE(m_win->Edit1->text(), QStringLiteral("0"));
    QCOMPARE(m_win->Edit10_->text(), QStringLiteral("0"));
    QCOMPARE(m_win->Edit10->text(), QStringLiteral("0"));
    // The room total is shown with thousands separators; they are removed before the number is
    // compared.
    QCOMPARE(m_win->Edit5->text().remove(QLatin1Char(',')).toInt(), coins + 1000 + stockGain[4]);
    QVERIFY(!DmQ740->editMode());
}

// The booth completes its route; the archive then fails (the last archive number is no number). The count, its
// stock and the route's finished state were committed before the sheet and the archive: they stay, and the
// failure is told.
void TestReceive::bagModeArchiveFailureKeepsCount() {
    setStock(10, 20, 50, 100, 1000);
    // No O_id or O_name captions are set on this row; only the route and dates matter here.
    QVariantMap row = Installation::countRow(1, QStringLiteral("9999"), QStringLiteral("R01"), kJobPickup, kJobReceive);
    m_inst->addCountRow(row);
    // Two bags with one counted, so the count made below finishes R01.
    m_inst->addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 2, 1);
    // An archive index row whose file name is not a number, so the next archive number cannot be
    // worked out from it.
    m_inst->insertRow(QStringLiteral("OldReport"), {{QStringLiteral("Filename"), QStringLiteral("x")},
                                                    {QStringLiteral("Routename"), QStringLiteral("R09")},
                                                    {QStringLiteral("Countdate"), QStringLiteral("2024/01/01")}});
    start();
    m_win->edt_id->setText(QStringLiteral("AB12"));
    m_win->Timer3->stop();
    typeCounts({"3", "0", "0", "0", "0", "0", "0", "0", "0"});
    m_win->Btn_SaveClick();

    // Exactly one error box tells of the failed archive.
    QCOMPARE(texts(plat::MsgKind::Error).size(), 1);
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 2);
    // 10 already in stock plus three 1-baht coins.
    QCOMPARE(stock().value(QStringLiteral("C1")).toInt(), 13);
    // The route sheet was shown once, before the archive failed.
    QCOMPARE(m_previews.size(), 1);
    QCOMPARE(Installation::rows(QStringLiteral("TbRoute_Sum")).size(), 1);
    QVERIFY(receipt(QStringLiteral("R01")).isEmpty()); // finished, then removed before the archive
    // No new archive index row was added; only the row set above is there.
    QCOMPARE(Installation::rows(QStringLiteral("OldReport")).size(), 1);
    QCOMPARE(m_win->edt_id->text(), QString());
}

void TestReceive::bagModeRefusals_data() {
    // The booth typed: ZZ99 is in no route details row; CD34 belongs to R02, which has no receipt.
    QTest::addColumn<QString>("boothId");
    QTest::addColumn<bool>("complete");
    // Object name of a count entry to clear after all entries are filled, or empty to clear none.
    QTest::addColumn<QString>("emptyEntry");
    QTest::addColumn<QString>("message");
    QTest::newRow("booth not in the route details")
        << "ZZ99" << false << "" << QStringLiteral("บันทึกข้อมูลไม่ได้\nกรุณาใส่หมาเลขตู้");
    QTest::newRow("route without a receipt") << "CD34" << false << "" << QStringLiteral("ไม่พบข้อมูลในรายการนำเข้าถุงเหรียญ");
    QTest::newRow("route already complete") << "AB12" << true << "" << QStringLiteral("ข้อมูลครบแล้ว");
    QTest::newRow("an empty count entry")
        << "AB12" << false << "Edit8_" << QStringLiteral("ไม่สามารถบันทึกข้อมูลได้เนื่องจากมีข้อมูลบางส่วนไม่ถูกต้อง\nกรุณาตรวจสอบ");
}

void TestReceive::bagModeRefusals() {
    QFETCH(QString, boothId);
    QFETCH(bool, complete);
    QFETCH(QString, emptyEntry);
    QFETCH(QString, message);
    setStock(10, 20, 50, 100, 1000);
    // Only R01 has a receipt; there are no count rows, so the job header is filled in by hand
    // below.
    m_inst->addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 3, 1);
    if (complete)
        m_inst->exec(QStringLiteral("update TbBagRcv set Bag_equ = ?"), {true});
    start();
    m_win->lb_date->setText(kJobPickup); // header of a running job
    m_win->lb_id->setText(QStringLiteral("ID: 0042"));
    m_win->lb_name->setText(QStringLiteral("Name: สมศรี"));
    m_win->edt_id->setText(boothId);
    m_win->Timer3->stop();
    typeCounts({"1", "1", "1", "1", "1", "1", "1", "1", "1"});
    if (!emptyEntry.isEmpty())
        m_win->findChild<QLineEdit*>(emptyEntry)->clear();
    // Stock and bag list are taken just before the save, so any write the refusal made would show
    // as a difference.
    const QVariantMap before = stock();
    const QStringList listedBefore = listedRoutes();
    m_win->Btn_SaveClick();

    // Exactly one warning, with this row's text.
    QCOMPARE(texts(plat::MsgKind::Warning), QStringList{message});
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    QCOMPARE(stock(), before);
    // The window's bag list shows what it showed.
    QCOMPARE(listedRoutes(), listedBefore);
    // Guards the bag-list comparison: with an empty list it would prove nothing.
    QVERIFY(!listedBefore.isEmpty());
    QCOMPARE(m_win->Edit1->text(), QStringLiteral("1")); // entries kept for a correction
}

void TestReceive::roomModeBooksStockOnly() {
    // Three tarnished 1-baht coins to start with, to show room mode adds to them.
    setStock(10, 20, 50, 100, 1000, 3);
    start(); // no job, no booth and no receipt needed
    // Switching to room mode disables its own button, enables the one that switches back and hides
    // the booth entry.
    m_win->RzBitBtn2Click();
    QVERIFY(m_win->FRoomEntryMode);
    QVERIFY(!m_win->RzBitBtn2->isEnabled());
    QVERIFY(m_win->RzBitBtn3->isEnabled());
    QVERIFY(m_win->edt_id->isHidden());
    // Coins 5, 1×2, 2×5 and 3×10 give C1 15, C2 22, C5 60 and C10 130; notes 4×500 + 1×1000 add
    // 3000 to Total_BN, making 4000.
    typeCounts({"5", "1", "2", "3", "0", "0", "0", "4", "1"});
    // The tarnished 1-baht entry: 3 + 6 = 9 in C1_Black.
    m_win->Edit23->setText(QStringLiteral("6"));
    // The tarnished 10-baht entry: two coins give 20 in C10_Black.
    m_win->Edit20->setText(QStringLiteral("2"));
    m_win->Btn_SaveClick();

    // A room-mode save shows no message of any kind.
    QVERIFY(plat::MessageHook::messages().isEmpty());
    // Room mode books stock only: no count row is written.
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    const QVariantMap s = stock();
    QCOMPARE(s.value(QStringLiteral("C1")).toInt(), 15);
    QCOMPARE(s.value(QStringLiteral("C2")).toInt(), 22);
    QCOMPARE(s.value(QStringLiteral("C5")).toInt(), 60);
    QCOMPARE(s.value(QStringLiteral("C10")).toInt(), 130);
    QCOMPARE(s.value(QStringLiteral("C1_Black")).toInt(), 9);
    QCOMPARE(s.value(QStringLiteral("C10_Black")).toInt(), 20);
    QCOMPARE(s.value(QStringLiteral("Total_BN")).toInt(), 4000);
    // Tarnished coins are not counted as money in the room.
    QCOMPARE(s.value(QStringLiteral("Money_in_room")).toInt(), 227 + 4000);
    QCOMPARE(s.value(QStringLiteral("Amount")).toInt(), 227 + 4000);
    QCOMPARE(m_win->Edit5->text(), QStringLiteral("4,227"));
    QCOMPARE(m_win->Edit1->text(), QStringLiteral("0"));

    // Switching back restores bag mode and shows the booth entry again.
    m_win->RzBitBtn3Click();
    QVERIFY(!m_win->FRoomEntryMode);
    QVERIFY(!m_win->edt_id->isHidden());
}

void TestReceive::badCountWritesNothing_data() {
    QTest::addColumn<bool>("roomMode");
    QTest::addColumn<QString>("bad");
    // Each row puts its bad text into the last entry, the 1000-baht notes.
    QTest::newRow("room mode, letters") << true << "1x";
    QTest::newRow("room mode, empty entry") << true << "";
    QTest::newRow("bag mode, letters") << false << "abc";
}

void TestReceive::badCountWritesNothing() {
    QFETCH(bool, roomMode);
    QFETCH(QString, bad);
    setStock(10, 20, 50, 100, 1000);
    prepareJob(*m_inst);
    start();
    if (roomMode)
        m_win->RzBitBtn2Click();
    else {
        m_win->edt_id->setText(QStringLiteral("AB12"));
        m_win->Timer3->stop();
    }
    typeCounts({"1", "1", "1", "1", "1", "1", "1", "1", bad});
    const QVariantMap before = stock();
    // The bad entry makes the save throw; the checks below show nothing was written before it did.
    QVERIFY_THROWS_EXCEPTION(std::exception, m_win->Btn_SaveClick());
    // Only the prepared row is there, stock is as before and bag progress is still 1.
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 1);
    QCOMPARE(stock(), before);
    QCOMPARE(receipt(QStringLiteral("R01")).value(QStringLiteral("Count_num")).toInt(), 1);
}

void TestReceive::lookupIgnoresCase() {
    prepareJob(*m_inst);
    start();
    // Typing is enough to start the lookup, and the lower-case id finds AB12's details.
    m_win->edt_id->setText(QStringLiteral("ab12"));
    QCOMPARE(m_win->edt_route->currentText(), QStringLiteral("R01"));
    QCOMPARE(m_win->edt_boothtype->text(), QStringLiteral("CAN 12"));
    QCOMPARE(m_win->edt_location->text(), QStringLiteral("ตลาดสด"));
    QCOMPARE(m_win->edt_RouteOPT->text(), QStringLiteral("สมชาย"));
}

void TestReceive::lookupNeedsAJobHeader() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 3, 0);
    // Without count rows the window opens with an empty header, and a booth lookup is then
    // refused.
    start(); // no count row: the header stays empty
    QCOMPARE(m_win->lb_date->text(), QString());
    m_win->edt_id->setText(QStringLiteral("AB12"));
    QCOMPARE(texts(plat::MsgKind::Warning), QStringList{QStringLiteral("ยังไม่สั่งเริ่มงานใหม่")});
    // The typed booth is cleared and no route is chosen.
    QCOMPARE(m_win->edt_id->text(), QString());
    QCOMPARE(m_win->edt_route->currentText(), QString());
}

void TestReceive::enterWithUnknownBoothShowsDashes() {
    prepareJob(*m_inst);
    start();
    m_win->edt_id->setText(QStringLiteral("ZZ"));
    // Return with an id found in no route details row fills each detail field with "-" and chooses
    // no route.
    QTest::keyClick(m_win->edt_id, Qt::Key_Return);
    QCOMPARE(m_win->edt_boothtype->text(), QStringLiteral("-"));
    QCOMPARE(m_win->edt_location->text(), QStringLiteral("-"));
    QCOMPARE(m_win->edt_RouteOPT->text(), QStringLiteral("-"));
    QCOMPARE(m_win->edt_route->currentText(), QString());
}

void TestReceive::routeCheck_data() {
    QTest::addColumn<bool>("countRows");
    QTest::addColumn<QString>("boothId");
    QTest::addColumn<bool>("warned");
    QTest::newRow("booth of the route being counted") << true << "AB12" << false;
    QTest::newRow("booth of another route") << true << "CD34" << true;
    // With no count rows there is no route being counted, so a booth of any route passes.
    QTest::newRow("no count rows: never checked") << false << "CD34" << false;
}

void TestReceive::routeCheck() {
    QFETCH(bool, countRows);
    QFETCH(QString, boothId);
    QFETCH(bool, warned);
    if (countRows)
        prepareJob(*m_inst);
    start();
    // A job header is set by hand, so the booth lookup is not refused when there are no count
    // rows.
    m_win->lb_date->setText(kJobPickup);
    m_win->lb_id->setText(QStringLiteral("ID: 0042"));
    m_win->lb_name->setText(QStringLiteral("Name: สมศรี"));
    // From here the timers advance only when the test advances them, so the 2000 ms delay of the
    // route check can be stepped exactly.
    plat::Timer::setManualClock(true);
    m_win->edt_id->setText(boothId);
    QVERIFY(m_win->Timer3->enabled());
    // One millisecond short of the delay: the check has not run and nothing is warned.
    plat::Timer::advance(1999);
    QVERIFY(m_win->Timer3->enabled());
    QVERIFY(texts(plat::MsgKind::Warning).isEmpty());
    // The last millisecond fires the check once and stops its timer.
    plat::Timer::advance(1);
    QVERIFY(!m_win->Timer3->enabled());
    const QStringList warnings = texts(plat::MsgKind::Warning);
    if (warned) {
        // CD34 is on R02 while the count row is on R01, so the warning names the booth and the
        // window empties booth, route and location.
        QCOMPARE(warnings,
                 QStringList{QStringLiteral("หมายเลขตู้ ID CD34ไม่ได้อยู่ใน route ที่กำลังนับโปรดตรวจสอบ\n1.ID CD34Route\n2.ID "
                                            "CD34 อาจถูกจัดเก็บสลับ route")});
        QCOMPARE(m_win->edt_id->text(), QString());
        QCOMPARE(m_win->edt_route->currentText(), QString());
        QCOMPARE(m_win->edt_location->text(), QString());
    } else {
        QVERIFY(warnings.isEmpty());
        QCOMPARE(m_win->edt_id->text(), boothId);
    }
}

void TestReceive::noteValueDisplays_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("shown");
    // Three 500-baht notes show 1,500 in their value display.
    QTest::newRow("500 baht notes") << "Edit9_"
                                    << "3"
                                    << "Edit9"
                                    << "1,500";
    QTest::newRow("1000 baht notes") << "Edit10_"
                                     << "1234"
                                     << "Edit10"
                                     << "1,234,000";
    QTest::newRow("20 baht notes") << "Edit6_"
                                   << "7"
                                   << "Edit6"
                                   << "140";
    // Emptying an entry leaves its display at 0 and shows no error box.
    QTest::newRow("emptied entry keeps the display") << "Edit7_"
                                                     << ""
                                                     << "Edit7"
                                                     << "0";
}

void TestReceive::noteValueDisplays() {
    QFETCH(QString, entry);
    QFETCH(QString, text);
    QFETCH(QString, display);
    QFETCH(QString, shown);
    start();
    // Setting the text is enough; the display follows the entry change without a save.
    m_win->findChild<QLineEdit*>(entry)->setText(text);
    QCOMPARE(m_win->findChild<QLineEdit*>(display)->text(), shown);
    QVERIFY(texts(plat::MsgKind::Error).isEmpty());
}

void TestReceive::bagListCancelKeepsReceipt() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 3, 1);
    start();
    // Edit starts: the edit button is disabled and the save button enabled until the edit ends.
    m_win->RzBitBtn4Click();
    QVERIFY(!m_win->RzBitBtn4->isEnabled());
    QVERIFY(m_win->RzBitBtn5->isEnabled());
    // The change goes into the bag list's current row only; cancel below must drop it.
    DmQ740->TbBag->fieldByName(QStringLiteral("Receive_num")).setAsInteger(9);
    // Cancel ends the edit, restores both buttons and leaves the stored Receive_num at 3.
    m_win->RzBitBtn7Click();
    QVERIFY(m_win->RzBitBtn4->isEnabled());
    QVERIFY(!m_win->RzBitBtn5->isEnabled());
    QCOMPARE(receipt(QStringLiteral("R01")).value(QStringLiteral("Receive_num")).toInt(), 3);

    m_win->RzBitBtn4Click();
    DmQ740->TbBag->fieldByName(QStringLiteral("Receive_num")).setAsInteger(5);
    // Save writes the edited 5 to the receipt.
    m_win->RzBitBtn5Click();
    QCOMPARE(receipt(QStringLiteral("R01")).value(QStringLiteral("Receive_num")).toInt(), 5);

    // Delete removes the receipt itself.
    m_win->RzBitBtn6Click();
    QVERIFY(receipt(QStringLiteral("R01")).isEmpty());
}

void TestReceive::clearEmptiesCountRows() {
    prepareJob(*m_inst);
    start();
    // Clear empties the count table without asking or telling anything.
    m_win->Clear1Click();
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    QVERIFY(plat::MessageHook::messages().isEmpty());
}

// "เริ่มงานใหม่" in this window, answered with OK or with Cancel; then a booth is looked up in the window, so the
// window is still whole after the dialog has freed itself.
void TestReceive::newJobFromWindow_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK starts the job") << true;
    QTest::newRow("Cancel changes nothing") << false;
}

void TestReceive::newJobFromWindow() {
    QFETCH(bool, accept);
    // Operator 007 must exist for the login dialog to accept the id typed into it.
    m_inst->insertRow(QStringLiteral("TbOperatorList"),
                      {{QStringLiteral("ID"), QStringLiteral("007")}, {QStringLiteral("OperatorName"), "สมชาย"}});
    prepareJob(*m_inst);
    start();
    const QString dateBefore = m_win->lb_date->text();
    // Runs on the next modal dialog: fills operator and dates, then answers with OK or Cancel as
    // the row says.
    ModalDriver::onNext([&](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("Edt_OPT_ID"), QStringLiteral("007"));
        w->findChild<QDateEdit*>(QStringLiteral("Edt_PICK_Date"))->setDate(QDate(2024, 1, 4));
        w->findChild<QDateEdit*>(QStringLiteral("Edt_Recive_Date"))->setDate(QDate(2024, 1, 5));
        ModalDriver::clickButton(w, accept ? QStringLiteral("OkBtn") : QStringLiteral("CancelBtn"));
    });
    // The window's new-job menu action opens the job login dialog modally.
    m_win->N2->trigger();
    QVERIFY(ModalDriver::failures().isEmpty());
    // The dialog has freed itself and the pointer to it is cleared, whichever button ended it.
    QVERIFY(!frmJobLogin);
    QCOMPARE(frmMain->FJobStarted, accept);
    if (accept) {
        // Header labels after OK carry a space on each side of their values.
        QCOMPARE(m_win->lb_date->text(), QStringLiteral(" 2024/01/04 "));
        QCOMPARE(m_win->lb_id->text(), QStringLiteral(" 007 "));
        QCOMPARE(m_win->lb_name->text(), QStringLiteral(" สมชาย "));
        // An accepted new job empties the count table; Cancel leaves the prepared row.
        QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    } else {
        QCOMPARE(m_win->lb_date->text(), dateBefore);
        QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 1);
    }
    QVERIFY(plat::MessageHook::messages().isEmpty());
}

// After a machine count the data module's operator ID is empty; the money receipt's slip names the operator who
// stored its row, as the row does.
void TestReceive::slipNamesOperatorWhoStored() {
    // A pseudo-terminal stands in as the printer device, so the slip's bytes can be read back.
    Pty printer;
    QVERIFY(printer.isValid());
    m_inst->usePrinterDevice(printer.devicePath());
    m_inst->addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 3);
    start();
    // The data module opens the printer port when it is set up; the save is made only once it is
    // open.
    QTRY_VERIFY_WITH_TIMEOUT(DmQ740->VaComm3->isOpen(), 5000);
    DmQ740->job().operatorId.clear(); // as a machine count leaves it
    m_win->lb_date->setText(kJobPickup);
    // Operator id label with the padding a new job gives it; the stored row gets it trimmed as
    // "ID: 17".
    m_win->lb_id->setText(QStringLiteral(" 17 "));
    m_win->lb_name->setText(QStringLiteral(" สมศรี "));
    m_win->edt_id->setText(QStringLiteral("AB12"));
    m_win->Timer3->stop();
    typeCounts({"1", "0", "0", "0", "0", "0", "0", "0", "0"});
    m_win->Btn_SaveClick();

    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().value("O_id").toString(), QStringLiteral("ID: 17"));
    const QByteArray slip = printer.readAvailable(3000);
    // The slip takes its operator id from the stored row, not from the data module's emptied job
    // field.
    QVERIFY2(slip.contains("OperatorID:             17\r\n"), slip.constData());
}

// A booth the job already counted: asked before it is stored again; No stores nothing.
void TestReceive::secondBagOfBoothAsks() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 3);
    // A count row of AB12 with index 1 in the running job, so saving AB12 again is a second bag.
    m_inst->addCountRow(
        Installation::countRow(1, QStringLiteral("AB12"), QStringLiteral("R01"), kJobPickup, kJobReceive, 5));
    start();
    m_win->lb_date->setText(kJobPickup);
    m_win->lb_id->setText(QStringLiteral("ID: 0042"));
    m_win->lb_name->setText(QStringLiteral("Name: สมศรี"));
    m_win->edt_id->setText(QStringLiteral("AB12"));
    m_win->Timer3->stop();
    typeCounts({"1", "0", "0", "0", "0", "0", "0", "0", "0"});
    // Answers No to the next question box.
    plat::MessageHook::queueAnswer(false);
    m_win->Btn_SaveClick();
    QCOMPARE(texts(plat::MsgKind::Question).size(), 1);
    QVERIFY(texts(plat::MsgKind::Question).first().startsWith(QStringLiteral("ตู้ AB12 นับไปแล้วในงานนี้")));
    // Only the earlier row is there, and the stock row, never set here, still has C1 at 0.
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 1);
    QCOMPARE(stock().value("C1").toInt(), 0);
}

// Maximised on the room's 1024 x 768 screen the window shows all of itself: it can be made that narrow (with a
// usual frame), its last button is in view and the bag list shows every column.
void TestReceive::wholeOnTheRoomsScreen() {
    start();
    QVERIFY(QTest::qWaitForWindowExposed(m_win));
    // Screen width less a usual window frame; 32 is taken off the height the same way.
    const int widest = 1024 - 8;
    QVERIFY2(m_win->minimumSizeHint().width() <= widest, qPrintable(QString::number(m_win->minimumSizeHint().width())));
    m_win->resize(widest, 768 - 32);
    // Waits until the window manager has applied the width before positions are measured.
    QTRY_COMPARE(m_win->width(), widest);
    // Right edge of the last button, in window coordinates.
    const QPoint end = m_win->RzBitBtn2->mapTo(m_win, QPoint(m_win->RzBitBtn2->width(), 0));
    QVERIFY2(end.x() <= m_win->width(), qPrintable(QString::number(end.x())));
    // The grid's columns together fit in its viewport, so no column needs scrolling to be seen.
    QVERIFY2(m_win->DBGrid3->horizontalHeader()->length() <= m_win->DBGrid3->viewport()->width(),
             qPrintable(QStringLiteral("%1 of %2")
                            .arg(m_win->DBGrid3->horizontalHeader()->length())
                            .arg(m_win->DBGrid3->viewport()->width())));
}

QTEST_MAIN(TestReceive)
#include "tst_receive.moc"
