// The receive edition's main window: its menus and tool bar, start-up on a new day and with pending counts, the
// bag list filter, the route close that archives on every completion and drops the finished receipt, the money
// receive command's gates, the clear command and the keypad test message.
#include "core/Edition.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Report.h"
#include "platform/Timer.h"
#include "receive_edition/MainVariants.h"
#include "receive_edition/ReceiveEdition.h"
#include "receive_edition/uReceive.h"
#include "shell/Startup.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobDates.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// kToday is the date part of kNow in the same slash form, so a stored working date equal to it
// means the program was already started today, and each archive index entry ends with it.
const QString kToday = QStringLiteral("2024/01/08");
// init installs this fixed clock time, so every date the program reads from the clock is the same
// on each run.
const QDateTime kNow(QDate(2024, 1, 8), QTime(16, 0, 0));

// Reads every row of a table through the main alias; tests compare these snapshots taken before
// and after an action.
QList<QVariantMap> rows(const QString& table) {
    return rowsOf(plat::kMainAlias, table);
}

// Receipts as "route|service date|status".
QStringList receipts() {
    // Builds one string per TbBagRcv row by joining three fields with '|'. For example, an open
    // R02 receipt gives "R02|<pickup>|not finish".
    QStringList out;
    for (const QVariantMap& r : rows(QStringLiteral("TbBagRcv")))
        out << QStringList{r.value(QStringLiteral("Route_name")).toString(),
                           r.value(QStringLiteral("Pickup_date")).toString(),
                           r.value(QStringLiteral("Status")).toString()}
                   .join(QLatin1Char('|'));
    return out;
}

// What the shared receipt cursor lets through, as "route|service date".
QStringList listed() {
    QStringList out;
    // Walks the program's shared DmQ740->TbBag cursor rather than the table, so whatever filter
    // the program left on it decides what appears.
    plat::Table* bag = DmQ740->TbBag;
    // Starts from the first row, so a cursor the program left part way down does not hide earlier
    // receipts.
    bag->first();
    while (!bag->eof()) {
        out << bag->fieldByName(QStringLiteral("Route_name")).asString() + QLatin1Char('|') +
                   bag->fieldByName(QStringLiteral("Pickup_date")).asString();
        bag->next();
    }
    // Rewinds after the walk so the program, which shares this cursor, does not find it parked at
    // eof.
    bag->first();
    return out;
}

} // namespace

// QtTest runs init before and cleanup after each slot and each data row, so every case starts from
// a fresh installation with no program running.
class TstReceiveMain : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controlsShown_data();
    void controlsShown();
    void jobMenuOrder();
    void newDayDeletesFinishedReceipts_data();
    void newDayDeletesFinishedReceipts();
    void restartWithPendingCounts();
    void reportOnCompleteRoute();
    void reportOnIncompleteRoute_data();
    void reportOnIncompleteRoute();
    void everyCompletionArchives();
    void completionAfterBagEdit();
    void showListFollowsStatusButtons_data();
    void showListFollowsStatusButtons();
    void moneyReceiveGates_data();
    void moneyReceiveGates();
    void moneyReceiveSaveShowsTheKeyboard();
    void clearKeepsReceiptList();
    void keypadTestMessage();
    void mainEditionUnchanged();
    void boothLookupListsOpenReceipts_data();
    void boothLookupListsOpenReceipts();

private:
    // With the defaults, signs in as admin and launches the receive edition. Passing false
    // launches with a null edition, which the main-edition tests use.
    void start(bool receiveEdition = true, const QString& user = QStringLiteral("admin"),
               const QString& password = QStringLiteral("admin-pass"));
    // Seeds count rows for booths 1111 and 2222 of the route plus one receipt. In these tests,
    // equal received and counted numbers (2, 2) let btn_print close the route, and 3 and 2 leave
    // it open.
    void prepareRoute(const QString& route, const QString& pickup, int receiveNum, int countNum);

    // The installation the program is started from. It is destroyed in cleanup only after the
    // program has been finished.
    std::unique_ptr<Installation> m_inst;
    // Every report the program sends to preview, appended by the hook set in init. Tests count
    // these to tell whether a route close printed.
    QList<plat::ReportDocument> m_previews;
};

void TstReceiveMain::init() {
    m_inst = std::make_unique<Installation>();
    // Stops the case at once when the installation could not be built, and prints its error.
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    // Routes program messages into the hook so tests can read their texts and queue answers. The
    // clear drops anything left over.
    plat::MessageHook::install();
    plat::MessageHook::clear();
    plat::Clock::setNow(kNow);
    m_previews.clear();
    // The lambda captures this; cleanup removes the hook before the next case builds a new one.
    plat::setPreviewHook([this](const plat::ReportDocument& doc) { m_previews.append(doc); });
    // Today's working date: no start-up deletes anything unless a test says otherwise.
    m_inst->insertRow(QStringLiteral("Tbworking_route"), {{QStringLiteral("Working_date"), kToday},
                                                          {QStringLiteral("working_route"), QStringLiteral("R01")}});
}

void TstReceiveMain::cleanup() {
    // Pending modal answers are cancelled first. The program is then finished before its edition
    // is removed and the installation destroyed, which is the reverse of start's order.
    ModalDriver::cancelAll();
    ovex::finishProgram();
    ovex::installEdition(nullptr);
    m_inst.reset();
    plat::MessageHook::uninstall();
    plat::Clock::reset();
    plat::clearPreviewHook();
}

void TstReceiveMain::start(bool receiveEdition, const QString& user, const QString& password) {
    // The answer is queued before startProgram, so the sign-in window raised during start-up
    // receives it.
    ModalDriver::answerSignIn(user, password);
    QVERIFY(ovex::startProgram(m_inst->folder(), receiveEdition ? receive::makeEdition() : nullptr));
    // Any window the driver could not handle is recorded as a failure, so start-up must have met
    // only the expected sign-in.
    QVERIFY(ModalDriver::failures().isEmpty());
    // Start-up messages are dropped so that each test reads only what its own action produced.
    // Tests that check start-up messages call startProgram themselves.
    plat::MessageHook::clear();
}

void TstReceiveMain::prepareRoute(const QString& route, const QString& pickup, int receiveNum, int countNum) {
    // Booth 1111's row is the one the complete-route test later looks for in the preview text.
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1111"), route, pickup, kReceive, 10, 0, 0, 2));
    m_inst->addCountRow(
        Installation::countRow(2, QStringLiteral("2222"), route, pickup, kReceive, 0, 3, 0, 0, 0, 0, 1));
    m_inst->addBagReceipt(route, pickup, kReceive, receiveNum, countNum);
}

// ---- Menus and tool bar ----

void TstReceiveMain::controlsShown_data() {
    // Each row gives a frmMain child by objectName and whether the receive edition leaves it
    // visible.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("visible");
    QTest::newRow("archive report button") << "old_report" << true;
    QTest::newRow("archive viewer button") << "SpeedButton1" << true;
    // In the receive edition this main-edition button stays hidden while SpeedButton1 shows.
    QTest::newRow("main edition's viewer button") << "Edit_BagData" << false;
    QTest::newRow("books button") << "Button3" << true;
    QTest::newRow("payout button") << "SpeedButton3" << false;
    QTest::newRow("adjust button") << "SpeedButton9" << false;
    QTest::newRow("frame test button") << "Button1" << false;
    QTest::newRow("keypad test button") << "Button2" << false;
    QTest::newRow("keypad test booth") << "Edit1" << false;
    QTest::newRow("money receive item") << "menu_receive" << true;
    QTest::newRow("payout item") << "menu_Spend" << true;
    QTest::newRow("payout-slip return item") << "menu_ReturnStatus" << true;
    QTest::newRow("data menu") << "menu_data" << true;
    QTest::newRow("import menu") << "Menu_ImportRoute" << true;
    QTest::newRow("resolution menu") << "menu_resolution" << true;
}

void TstReceiveMain::controlsShown() {
    QFETCH(QString, name);
    QFETCH(bool, visible);
    start();
    // findChild matches object names across the whole tree, so menus and actions are found as well
    // as widgets; a null result fails with the name printed.
    QObject* o = frmMain->findChild<QObject*>(name);
    QVERIFY2(o, qPrintable(name));
    bool shown = false;
    // QMenu is itself a QWidget, so it is kept out of this branch. A menu's popup is hidden until
    // opened, and its place in the menu bar is governed by its menuAction. isVisibleTo judges a
    // widget relative to frmMain, even when the window is not on screen.
    if (auto* w = qobject_cast<QWidget*>(o); w && !qobject_cast<QMenu*>(w))
        shown = w->isVisibleTo(frmMain);
    else if (auto* m = qobject_cast<QMenu*>(o))
        shown = m->menuAction()->isVisible();
    else if (auto* a = qobject_cast<QAction*>(o))
        shown = a->isVisible();
    QCOMPARE(shown, visible);
    // The books button must also be usable, not only visible.
    if (name == QLatin1String("Button3"))
        QVERIFY(frmMain->Button3->isEnabled());
}

void TstReceiveMain::jobMenuOrder() {
    start();
    // Separators become "-" so the expected list records where they sit.
    QStringList captions;
    for (QAction* a : frmMain->menu_job->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Ten actions in all, three of them separators, in this exact order.
    QCOMPARE(captions, (QStringList{"เริ่มงานใหม่", "-", "รับ เหรียญ-ธนบัตร เข้าระบบ", "การเบิก-จ่ายเหรียญและธนบัตร", "รับถุงเหรียญ",
                                    "-", "บันทึกการนำกลับของใบเบิกจ่าย", "-", "Clear งานค้างนับ", "ออกจากโปรแกรม"}));
    // Plain separators: none has a text of its own that a style could draw.
    for (QAction* a : frmMain->menu_job->actions())
        if (a->isSeparator())
            QVERIFY2(a->text().isEmpty(), qPrintable(a->objectName()));
}

// ---- Start-up ----

void TstReceiveMain::newDayDeletesFinishedReceipts_data() {
    QTest::addColumn<QString>("workingDate");  // empty: no row
    QTest::addColumn<QString>("failingRoute"); // the receipt whose deletion meets a disk error; empty: none
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QString>("dateAfter");
    // Five receipts alternating finished and open, so a completed new-day pass keeps only R02 and
    // R04.
    const QStringList all{"R01|2024/01/01|finish", "R02|2024/01/02|not finish", "R03|2024/01/03|finish",
                          "R04|2024/01/04|not finish", "R05|2024/01/05|finish"};
    const QStringList open{"R02|2024/01/02|not finish", "R04|2024/01/04|not finish"};
    // A stored working date older than kToday is a new day: finished receipts go and the date
    // becomes kToday.
    QTest::newRow("first start of a new day") << "2024/01/07" << QString() << open << kToday;
    // The same date as today: nothing is deleted.
    QTest::newRow("started today already") << kToday << QString() << all << kToday;
    // With no working-date row, nothing is deleted, but one row with kToday is written.
    QTest::newRow("no working date yet") << QString() << QString() << all << kToday;
    // Told; neither the date nor a deletion is stored, so the next start makes the new day whole.
    QTest::newRow("a deletion fails") << "2024/01/07"
                                      << "R03" << all << "2024/01/07";
}

// On the first start of a new day every finished receipt goes; the bag panel starts with the open ones.
void TstReceiveMain::newDayDeletesFinishedReceipts() {
    QFETCH(QString, workingDate);
    QFETCH(QString, failingRoute);
    QFETCH(QStringList, kept);
    QFETCH(QString, dateAfter);
    // Removes the row init inserted, so each data row sets the working date itself.
    m_inst->exec(QStringLiteral("delete from Tbworking_route"));
    if (!workingDate.isEmpty())
        m_inst->insertRow(QStringLiteral("Tbworking_route"), {{QStringLiteral("Working_date"), workingDate}});
    m_inst->addBagReceipt(QStringLiteral("R01"), "2024/01/01", kReceive, 2, 2, QStringLiteral("finish"));
    m_inst->addBagReceipt(QStringLiteral("R02"), "2024/01/02", kReceive, 2, 0);
    m_inst->addBagReceipt(QStringLiteral("R03"), "2024/01/03", kReceive, 2, 2, QStringLiteral("finish"));
    m_inst->addBagReceipt(QStringLiteral("R04"), "2024/01/04", kReceive, 2, 1);
    m_inst->addBagReceipt(QStringLiteral("R05"), "2024/01/05", kReceive, 2, 2, QStringLiteral("finish"));
    // The trigger aborts only the deletion of that route's receipt. Since kept still lists all
    // five, the R01 deletion made before it must not remain either.
    if (!failingRoute.isEmpty())
        m_inst->exec(QStringLiteral("create trigger disk_fails before delete on TbBagRcv when old.Route_name = '%1' "
                                    "begin select raise(abort, 'disk I/O error'); end")
                         .arg(failingRoute));
    // Calls startProgram directly instead of start(), because start() would clear the error this
    // case reads from start-up.
    ModalDriver::answerSignIn(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    QVERIFY(ovex::startProgram(m_inst->folder(), receive::makeEdition()));
    const QStringList errors = plat::MessageHook::texts(plat::MsgKind::Error);
    if (failingRoute.isEmpty()) {
        QCOMPARE(errors, QStringList());
    } else {
        QCOMPARE(errors.size(), 1);
        // Exactly one error, and only its opening text is checked.
        QVERIFY2(errors.first().startsWith(QStringLiteral("ยังไม่ได้บันทึกวันทำงานของวันนี้")), qPrintable(errors.first()));
    }
    QCOMPARE(receipts(), kept);
    // In every row the shared cursor comes out filtered to the two open receipts, even when the
    // finished ones are still in the table.
    QVERIFY(DmQ740->TbBag->filtered());
    QCOMPARE(listed(), (QStringList{"R02|2024/01/02", "R04|2024/01/04"}));
    const QList<QVariantMap> working = rows(QStringLiteral("Tbworking_route"));
    QCOMPARE(working.size(), 1);
    // Exactly one working-date row remains, holding the expected date.
    QCOMPARE(working.first().value(QStringLiteral("Working_date")).toString(), dateAfter);
}

// Pending counts: the job goes on under "วันที่จัดเก็บ:" with the operator panes of the last row; the service
// date of the window is left for the next job start, and a booth of the route is accepted.
void TstReceiveMain::restartWithPendingCounts() {
    // The operator fields are set on this row so the panes can be checked against them after
    // start-up.
    QVariantMap row = Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"), kPickup, kReceive);
    row.insert(QStringLiteral("O_id"), QStringLiteral("ID:17"));
    row.insert(QStringLiteral("O_name"), QStringLiteral("Name:สมชาย"));
    m_inst->addCountRow(row);
    // R01 stays open with 3 received and 1 counted, while R02 is finished.
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 3, 1);
    m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, 3, 3, QStringLiteral("finish"));
    // Started directly so that the pending-count message raised at start-up survives for the check
    // below.
    ModalDriver::answerSignIn(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    QVERIFY(ovex::startProgram(m_inst->folder(), receive::makeEdition()));

    QVERIFY(plat::MessageHook::texts().contains(QStringLiteral("Route:R01\r\nวันที่จัดเก็บ:2024/01/05\r\nค้างในระบบการนับ")));
    QCOMPARE(frmMain->disp_receive_date->caption(), QStringLiteral("วันที่จัดเก็บ:2024/01/05"));
    QVERIFY(frmMain->disp_receive_date->caption().length() >= 16);
    QCOMPARE(frmMain->disp_opt_id->caption(), QStringLiteral("ID:17"));
    QCOMPARE(frmMain->disp_opt_name->caption(), QStringLiteral("Name:สมชาย"));
    // The window's service date stays empty, while the job itself carries the pickup and receive
    // dates.
    QVERIFY(frmMain->FServiceDate.isEmpty());
    QCOMPARE(DmQ740->job().pickupDate, kPickup);
    QCOMPARE(DmQ740->job().receiveDate, kReceive);
    // Only open R01 passes the filter; finished R02 does not.
    QCOMPARE(listed(), QStringList{"R01|2024/01/05"});
}

// ---- Route close ----

void TstReceiveMain::reportOnCompleteRoute() {
    prepareRoute(QStringLiteral("R01"), kPickup, 2, 2);
    // R07 (open) and R08 (finished) are other routes that the close of R01 must leave alone.
    m_inst->addBagReceipt(QStringLiteral("R07"), kPickup, kReceive, 4, 0);
    m_inst->addBagReceipt(QStringLiteral("R08"), kPickup, kReceive, 4, 4, QStringLiteral("finish"));
    start();
    // The bag list as shown before the close; it is compared again afterwards with R01 taken out.
    QStringList shown = listedReceiptRoutes();
    frmMain->btn_print->click();

    QCOMPARE(m_previews.size(), 1);
    QVERIFY(m_previews.first().texts().contains(QStringLiteral("1111")));
    const QList<QVariantMap> sums = rows(QStringLiteral("TbRoute_Sum"));
    // One sum row, whose File "1" matches index entry 1, the first number when OldReport has no
    // rows.
    QCOMPARE(sums.size(), 1);
    QCOMPARE(sums.first().value(QStringLiteral("route_name")).toString(), QStringLiteral("R01"));
    QCOMPARE(sums.first().value(QStringLiteral("File")).toString(), QStringLiteral("1"));
    QCOMPARE(Installation::archiveIndex(), QStringList{"1|R01|2024/01/08"});
    // Archive table "1" holds exactly the rows Tbcount had at the close.
    QCOMPARE(rowsOf(plat::kArchiveAlias, QStringLiteral("1")), rows(QStringLiteral("Tbcount")));
    // The route's receipt is gone; the other finished one is left for the next new day.
    QCOMPARE(receipts(), (QStringList{"R07|2024/01/05|not finish", "R08|2024/01/05|finish"}));
    // The bag list shows what it showed, without the route's receipt.
    QVERIFY(shown.removeAll(QStringLiteral("R01")) == 1);
    QCOMPARE(listedReceiptRoutes(), shown);
}

void TstReceiveMain::reportOnIncompleteRoute_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("pickup");
    QTest::addColumn<int>("receiveNum");
    QTest::addColumn<int>("countNum");
    // 3 bags received but 2 counted, so bags are still to count.
    QTest::newRow("bags still to count") << "R01" << kPickup << 3 << 2;
    // The receipt belongs to R02 while the counts are R01's.
    QTest::newRow("no receipt of the route") << "R02" << kPickup << 2 << 2;
    // An R01 receipt, but for a pickup date other than the counts'.
    QTest::newRow("receipt of another service date") << "R01"
                                                     << "2024/01/04" << 2 << 2;
}

// Without a complete receipt of the route nothing is shown or written, and no receipt row is made up.
void TstReceiveMain::reportOnIncompleteRoute() {
    QFETCH(QString, route);
    QFETCH(QString, pickup);
    QFETCH(int, receiveNum);
    QFETCH(int, countNum);
    // The count row is always R01 at kPickup; only the receipt differs between rows.
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"), kPickup, kReceive));
    m_inst->addBagReceipt(route, pickup, kReceive, receiveNum, countNum);
    start();
    const QStringList before = receipts();
    const QStringList shown = listedReceiptRoutes();
    frmMain->btn_print->click();

    QVERIFY(m_previews.isEmpty());
    // No message either: the close is silent when it does nothing.
    QVERIFY(plat::MessageHook::messages().isEmpty());
    QVERIFY(rows(QStringLiteral("TbRoute_Sum")).isEmpty());
    QVERIFY(Installation::archiveIndex().isEmpty());
    QCOMPARE(receipts(), before);
    QCOMPARE(listedReceiptRoutes(), shown);
}

// Two receipts of a route completed on one day: two index entries with consecutive numbers, two tables.
void TstReceiveMain::everyCompletionArchives() {
    // An existing archive of today numbered 4, so this test's two closes must continue after it as
    // 5 and 6.
    m_inst->insertRow(QStringLiteral("OldReport"), {{QStringLiteral("Filename"), QStringLiteral("4")},
                                                    {QStringLiteral("Routename"), QStringLiteral("R01")},
                                                    {QStringLiteral("Countdate"), kToday}});
    prepareRoute(QStringLiteral("R01"), kPickup, 2, 2);
    // A second R01 receipt for another service date, with 1 bag received and 1 counted, which
    // becomes complete once a count row for that date exists.
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/06"), kReceive, 1, 1);
    start();
    frmMain->btn_print->click();

    // The next job: one booth of the same route for the other service date.
    frmMain->empty_tbcount();
    m_inst->addCountRow(
        Installation::countRow(1, QStringLiteral("3333"), QStringLiteral("R01"), "2024/01/06", kReceive, 5));
    // Re-reads the count query so the close sees the new row.
    DmQ740->QrCount->refresh();
    frmMain->btn_print->click();

    QCOMPARE(m_previews.size(), 2);
    // Entry 4 is kept, and each completion adds its own entry with the next number.
    QCOMPARE(Installation::archiveIndex(), (QStringList{"4|R01|2024/01/08", "5|R01|2024/01/08", "6|R01|2024/01/08"}));
    // Table 5 holds both rows from the first close, booths 1111 and 2222.
    QCOMPARE(rowsOf(plat::kArchiveAlias, QStringLiteral("5")).size(), 2);
    const QList<QVariantMap> sixth = rowsOf(plat::kArchiveAlias, QStringLiteral("6"));
    QCOMPARE(sixth.size(), 1);
    QCOMPARE(sixth.first().value(QStringLiteral("BoothID")).toString(), QStringLiteral("3333"));
    QVERIFY(receipts().isEmpty());
    // The window's file number ends at the last number used.
    QCOMPARE(frmMain->FReportFileNo, 6);
}

// A bag edit that completes the route: finished, previewed, summed, archived, and the finished receipt dropped.
void TstReceiveMain::completionAfterBagEdit() {
    prepareRoute(QStringLiteral("R01"), kPickup, 2, 2);
    start();
    // frmMain's own TbBag is filtered to R01, while the shared DmQ740 cursor is unfiltered,
    // re-read and set to its first row. Timer2Timer is then called directly rather than waiting
    // for the timer to fire.
    frmMain->TbBag->setFilterConditions({{QStringLiteral("Route_name"), QStringLiteral("R01")}});
    frmMain->TbBag->setFiltered(true);
    DmQ740->TbBag->setFiltered(false);
    DmQ740->TbBag->refresh();
    DmQ740->TbBag->first();
    frmMain->Timer2Timer();

    QCOMPARE(m_previews.size(), 1);
    QCOMPARE(rows(QStringLiteral("TbRoute_Sum")).size(), 1);
    QCOMPARE(Installation::archiveIndex(), QStringList{"1|R01|2024/01/08"});
    QVERIFY(receipts().isEmpty());
    // The bag list, read again, no longer shows the receipt.
    QCOMPARE(listedReceiptRoutes(), QStringList());
}

// ---- Bag list ----

void TstReceiveMain::showListFollowsStatusButtons_data() {
    QTest::addColumn<bool>("finishChecked");
    QTest::addColumn<QStringList>("expected");
    // The filter exactly as start-up leaves it: open receipts only.
    QTest::newRow("as the program leaves them") << false << QStringList{"R02|2024/01/02"};
    // Checking chb_finish switches the list to finished receipts.
    QTest::newRow("finished routes chosen") << true << QStringList{"R01|2024/01/01"};
}

void TstReceiveMain::showListFollowsStatusButtons() {
    QFETCH(bool, finishChecked);
    QFETCH(QStringList, expected);
    m_inst->addBagReceipt(QStringLiteral("R01"), "2024/01/01", kReceive, 2, 2, QStringLiteral("finish"));
    m_inst->addBagReceipt(QStringLiteral("R02"), "2024/01/02", kReceive, 2, 0);
    start();
    // Unfiltering first makes the result depend only on what show_list applies from the buttons.
    DmQ740->TbBag->setFiltered(false);
    if (finishChecked)
        frmMain->chb_finish->setChecked(true);
    frmMain->show_list();
    QCOMPARE(listed(), expected);
}

// ---- Money receive, clear, test message ----

void TstReceiveMain::moneyReceiveGates_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("withCounts");
    QTest::addColumn<QStringList>("texts");
    // A user with the "user" role is refused with one message, and nothing is opened.
    QTest::newRow("clerk") << "clerk" << false << QStringList{"อนุญาติให้เฉพาะสิทธิ์ admin"};
    // An admin with count rows pending is asked whether to add more, and the queued No stops
    // there.
    QTest::newRow("admin with count rows, answer No")
        << "admin" << true << QStringList{"มีงานค้างอยู่ในระบบ\r\nถ้าต้องการเพิ่มรายการกด'Yes'\r\nไม่ต้องการเพิ่มรายการกด'No' "};
}

void TstReceiveMain::moneyReceiveGates() {
    QFETCH(QString, user);
    QFETCH(bool, withCounts);
    QFETCH(QStringList, texts);
    // The clerk's password follows the same user + "-pass" form as admin's, which the sign-in
    // below relies on.
    m_inst->addUser(QStringLiteral("clerk"), QStringLiteral("clerk-pass"), QStringLiteral("user"));
    if (withCounts)
        prepareRoute(QStringLiteral("R01"), kPickup, 3, 2);
    start();
    const QStringList before = receipts();
    // Pressing SpeedButton4 asks for sign-in again, and this queued answer chooses who presses it.
    ModalDriver::answerSignIn(user, user + QStringLiteral("-pass"));
    // Answers the yes/no question with No.
    plat::MessageHook::queueAnswer(false);
    frmMain->SpeedButton4->click();
    QVERIFY(ModalDriver::failures().isEmpty());
    QStringList shown;
    // Texts starting with "Route:" are the pending-route notice, so they are skipped and only the
    // gate's own text is compared.
    for (const QString& t : plat::MessageHook::texts())
        if (!t.startsWith(QStringLiteral("Route:")))
            shown << t;
    QCOMPARE(shown, texts);
    QCOMPARE(receipts(), before);
    // Count rows remain only where they were seeded, so neither refusal nor No clears them.
    QCOMPARE(DmQ740->QrCount->isEmpty(), !withCounts);
}

// Enter walks the money-receive window's counts to Save: the button then shows that Enter will press it.
void TstReceiveMain::moneyReceiveSaveShowsTheKeyboard() {
    start();
    ModalDriver::answerSignIn(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    bool opened = false;
    // Runs when the next modal window opens, from inside its loop, and closes it so the click
    // below can return.
    ModalDriver::onNext([&opened](QWidget* w) {
        auto* receive = qobject_cast<TfrmReceive*>(w);
        QVERIFY(receive);
        opened = true;
        // Key presses and focus changes need an active window, so this waits until Qt reports the
        // receive window as active.
        QApplication::setActiveWindow(receive);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(receive));
        // Taken before Save gets focus, so the grab after the presses can show a visible change.
        const QImage unfocused = receive->Btn_Save->grab().toImage();
        receive->Edit1->setFocus();
        // Nine Return presses move focus from Edit1 through the counts to Btn_Save.
        for (int i = 0; i < 9; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(receive->Btn_Save));
        QVERIFY(receive->Btn_Save->grab().toImage() != unfocused);
        ModalDriver::closeWindow(receive);
    });
    frmMain->SpeedButton4->click();
    // A QVERIFY inside the lambda returns only from the lambda, so failures and the opened flag
    // are checked out here.
    QCOMPARE(ModalDriver::failures(), QStringList());
    QVERIFY(opened);
}

void TstReceiveMain::clearKeepsReceiptList() {
    // R01 is pending at 3 received and 2 counted, with count rows; R02 is finished.
    prepareRoute(QStringLiteral("R01"), kPickup, 3, 2);
    m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, 3, 3, QStringLiteral("finish"));
    start();
    // Unfiltered beforehand, so the last check shows that Clear1 does not filter the list again.
    DmQ740->TbBag->setFiltered(false);
    // Given a nonzero value so that the reset to "0" can be seen.
    frmMain->Label9->setText(QStringLiteral("136"));
    frmMain->Clear1->trigger();
    QVERIFY(DmQ740->QrCount->isEmpty());
    QVERIFY(rows(QStringLiteral("Tbcount")).isEmpty());
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("0"));
    QCOMPARE(frmMain->Label5->text(), QStringLiteral("0"));
    QVERIFY(!DmQ740->TbBag->filtered());
}

void TstReceiveMain::keypadTestMessage() {
    start();
    // The receive edition's extra controls; the main edition returns none for them.
    ReceiveMainControls* c = receive_main::controls(frmMain);
    QVERIFY(c);
    c->Edit1->setText(QStringLiteral("B0001"));
    // The keypad message is set before the click. The click enables Timer1, and its tick is then
    // run directly.
    DmQ740->FKeyPadMessage = QStringLiteral("ID:9999|");
    c->Button2->click();
    QVERIFY(DmQ740->Timer1->enabled());
    DmQ740->Timer1Timer();
    // The booth id comes from Edit1, and the counts come out as 2, 2, 0, 0, 0 for the named notes.
    QCOMPARE(DmQ740->booth().boothId, QStringLiteral("B0001"));
    QCOMPARE(DmQ740->counts().n[ovex::kBN20], 2);
    QCOMPARE(DmQ740->counts().n[ovex::kBN50], 2);
    QCOMPARE(DmQ740->counts().n[ovex::kBN100], 0);
    QCOMPARE(DmQ740->counts().n[ovex::kBN500], 0);
    QCOMPARE(DmQ740->counts().n[ovex::kBN1000], 0);
    // The test frame built for it is 123 long.
    QCOMPARE(receive_main::testFrame().size(), 123);
}

// The main edition keeps its own window: no extra controls, hidden archive buttons, its own service caption.
void TstReceiveMain::mainEditionUnchanged() {
    // false starts the program with no edition installed.
    start(false);
    QVERIFY(!receive_main::controls(frmMain));
    QVERIFY(!frmMain->old_report->isVisibleTo(frmMain));
    QVERIFY(!frmMain->Button3->isVisibleTo(frmMain));
    QVERIFY(!frmMain->Menu_ImportRoute->isVisible());
    QVERIFY(frmMain->disp_receive_date->caption().startsWith(QStringLiteral("วันที่Service:")));
}

// Each row: the edition. A booth of R01 is looked up in a running job; the second edition's bag list then shows
// the open receipts, the main edition's lookup leaves the shared cursor unfiltered.
void TstReceiveMain::boothLookupListsOpenReceipts_data() {
    QTest::addColumn<bool>("receiveEdition");
    QTest::addColumn<QStringList>("expected");
    // The receive edition lists the open receipts of both dates and leaves out finished R02.
    QTest::newRow("second edition") << true << QStringList{"R01|2024/01/05", "R03|2024/01/04"};
    // The main edition leaves the cursor unfiltered, so all three receipts show.
    QTest::newRow("main edition") << false << QStringList{"R01|2024/01/05", "R02|2024/01/05", "R03|2024/01/04"};
}

void TstReceiveMain::boothLookupListsOpenReceipts() {
    QFETCH(bool, receiveEdition);
    QFETCH(QStringList, expected);
    // This route detail row ties booth B0001 to R01, which the lookup must find.
    m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("Route_Name"), QStringLiteral("R01")},
                                                        {QStringLiteral("BoothID"), QStringLiteral("B0001")},
                                                        {QStringLiteral("BoothType"), QStringLiteral("CAN")},
                                                        {QStringLiteral("Route_opt"), QStringLiteral("สมชาย")},
                                                        {QStringLiteral("Location"), QStringLiteral("ตลาดสด")}});
    // R01 and R03 are open, and R02 is finished.
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 3);
    m_inst->addBagReceipt(QStringLiteral("R02"), kPickup, kReceive, 2, 2, QStringLiteral("finish"));
    m_inst->addBagReceipt(QStringLiteral("R03"), QStringLiteral("2024/01/04"), kReceive, 4);
    start(receiveEdition);
    // Sets the caption and service date as a running job has them, using the edition's own prefix
    // so the same code serves both rows.
    frmMain->disp_receive_date->setCaption(ovex::edition().servicePrefix() + kPickup);
    frmMain->FServiceDate = kPickup;
    // Unfiltered first, so any filter seen afterwards came from the lookup.
    DmQ740->TbBag->setFiltered(false);

    frmMain->Edt_BoothID->setText(QStringLiteral("B0001"));
    // Runs the lookup tick directly instead of waiting for the timer.
    frmMain->Timer1Timer();
    // No message at all, so the booth was accepted.
    QCOMPARE(plat::MessageHook::texts(), QStringList());
    QCOMPARE(frmMain->edt_RouteName->text(), QStringLiteral("R01"));
    QCOMPARE(listed(), expected);
}

// The test class is declared in this file with Q_OBJECT, so its moc output is included at the end.
OVEX_APP_TEST_MAIN(TstReceiveMain)
#include "tst_receive_main.moc"
