// The bag receipt window: a new receipt with its slip and file, the refused saves, what a route change and a
// service date change find, and the adjustment of an existing receipt's bag count.
#include "core/Edition.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/DropDownComboBox.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/PlatformSettings.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"
#include "receive_edition/ReceiveEdition.h"
#include "records/BagReceiptFile.h"
#include "records/ReferenceList.h"
#include "records/uBagRcv.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"
#include "support/Pty.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Drives the bag receipt window from QtTest, each test on a fresh installation with the clock
// fixed and message boxes recorded rather than shown. Most tests build the window with openWindow
// and call its handlers directly; others queue a ModalDriver callback and then run the real modal
// loop through openBagReceiptWindow, checking inside the callback what only exists while the loop
// is live. Results are read back from the TbBagRcv rows, the receipt files under the data folder,
// the shared DmQ740->TbBag cursor, the main window's bag fields and the recorded messages. Several
// tests install the receive edition first, which changes what a route change finds and what saving
// allows. cleanup uninstalls that edition so the next test starts on the main edition.
const QString kNoPicker = QStringLiteral("กรุณาใส่ชื่อพนักงานจัดเก็บ");
const QString kIncomplete = QStringLiteral("กรุณาใส่ข้อมูลให้ครบ");
const QString kAskAdjust = QStringLiteral("ยืนยันการปรับจำวนวนถุงกด 'Yes'\r\nต้องการยกเลิกการปรับจำวนวนถุงกด 'No'");
// The day init fixes the clock to, so every receive date, the day folder 5_1_2024 and the window's
// default dates follow from it.
const QDate kToday(2024, 1, 5);

// Reads every TbBagRcv row through a fresh query on the main alias, each row a map from field name
// to value, in the order the query returns them. Tests take the last row as the newest receipt. An
// empty table gives an empty list.
QList<QVariantMap> receipts() {
    plat::Query q(plat::kMainAlias, QStringLiteral("select * from TbBagRcv"));
    q.open();
    QList<QVariantMap> rows;
    for (q.first(); !q.eof(); q.next()) {
        QVariantMap row;
        for (const QString& name : q.fieldNames())
            row.insert(name, q.fieldByName(name).value());
        rows << row;
    }
    return rows;
}

// A file that cannot be opened gives an empty byte array, so a missing receipt file fails the
// comparison instead of throwing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// QtTest runs init before and cleanup after every slot, and each _data slot feeds its rows to the
// slot of the same name.
class TstBagRcv : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowOpensOnTodayAndFreesItself();
    void routeListAndPickerList();

    void saveCreatesReceiptAndFile_data();
    void saveCreatesReceiptAndFile();
    void saveSendsSlipToPrinter();
    void saveRefused_data();
    void saveRefused();
    void saveWithUnwritableFileKeepsReceipt();

    void routeChange_data();
    void routeChange();
    void routeStaff_data();
    void routeStaff();
    void serviceDateChange_data();
    void serviceDateChange();
    void declinedAdjustmentRestoresAmount();

    void adjust_data();
    void adjust();
    void adjustRefused_data();
    void adjustRefused();

    void receiveEditionRouteChange_data();
    void receiveEditionRouteChange();
    void receiveEditionSavesAgain();
    void enterTwiceStoresOneReceipt_data();
    void enterTwiceStoresOneReceipt();
    void receiveEditionDeclinedAdjustmentKeepsTyped();
    void receiveEditionExitListsOpenReceipts();
    void routeTypedByKeys_data();
    void routeTypedByKeys();

private:
    // Builds the main window and data module and clears the messages recorded while doing so.
    void start();
    // Creates the window and runs its show-time setup without entering a modal loop.
    void openWindow();
    // Sets the route box's edit text; the tests read the window straight after, so the lookup is
    // expected to run from the text change itself.
    void chooseRoute(const QString& route);

    // Owns the temporary installation; resetting it in cleanup ends the test's data.
    std::unique_ptr<Installation> m_inst;
    // Owned by the fixture and deleted in cleanup, which is why openWindow turns off
    // delete-on-close.
    TfrmBag_Rcv* m_win = nullptr;
};

// A failed installation aborts the test with the installation's own error text.
void TstBagRcv::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    // Installed before any window exists so that every message box is recorded and answered by the
    // hook.
    plat::MessageHook::install();
    // The time 09:05:07 becomes PICK_Time "09-05-07", the time in the slip line and the suffix of
    // the receipt file name.
    plat::Clock::setNow(QDateTime(kToday, QTime(9, 5, 7)));
}

// Pending modal callbacks are cancelled first so none can fire on the window deleted next, and the
// window goes before the installation it reads from.
void TstBagRcv::cleanup() {
    ModalDriver::cancelAll();
    delete m_win;
    m_win = nullptr;
    endJobState();
    m_inst.reset();
    plat::Clock::reset();
    plat::MessageHook::uninstall();
    // Back to the main edition for the next test.
    ovex::installEdition(nullptr);
}

void TstBagRcv::start() {
    makeMainWindowAndDataModule();
    // Clearing here keeps setup messages out of every later texts() comparison.
    plat::MessageHook::clear();
}

// The window as it stands once shown, without its modal loop.
void TstBagRcv::openWindow() {
    start();
    m_win = new TfrmBag_Rcv;
    // Keeps m_win valid after close(), which receiveEditionExitListsOpenReceipts relies on, and
    // leaves the freeing to cleanup.
    m_win->setAttribute(Qt::WA_DeleteOnClose, false);
    m_win->FormShow();
}

void TstBagRcv::chooseRoute(const QString& route) {
    m_win->edt_route_name->setEditText(route);
}

// ---- Window ----

void TstBagRcv::windowOpensOnTodayAndFreesItself() {
    // Only start: the window itself is created by openBagReceiptWindow below.
    start();
    QDate receive, service;
    QString caption;
    bool save = false, adjust = true, enterToRoute = false, pickerList = false;
    // Queued before the modal loop starts and called with the window once it is shown.
    ModalDriver::onNext([&](QWidget* w) {
        auto* win = qobject_cast<TfrmBag_Rcv*>(w);
        QVERIFY(win);
        // The global window pointer must name the shown window; it is checked again once the
        // window has freed itself.
        QCOMPARE(frmBag_Rcv, win);
        caption = win->windowTitle();
        receive = win->DateTimePicker1->date();
        service = win->DateTimePicker2->date();
        // On an empty route, save is enabled and adjust disabled.
        save = win->RzBitBtn1->isEnabled();
        adjust = win->RzBitBtn3->isEnabled();
        // Enter in the bag amount goes on to the route.
        win->activateWindow();
        win->edt_bag_amount->setFocus();
        ModalDriver::pressKey(win->edt_bag_amount, Qt::Key_Return);
        // Focus moves through events, so the check polls for up to 2000 ms.
        enterToRoute = ModalDriver::waitFor([win] { return win->edt_route_name->hasFocus(); }, 2000);
        // The picker list opens over the window and hands back to it.
        ModalDriver::onNext([&](QWidget* list) {
            pickerList = qobject_cast<TReferenceList*>(list) && list->objectName() == QStringLiteral("frmPicker_name");
            ModalDriver::closeWindow(list);
        });
        // RzBitBtn4 opens the picker list, which the nested callback closes; RzBitBtn2 then closes
        // the window and ends openBagReceiptWindow's loop.
        QVERIFY(ModalDriver::clickButton(w, QStringLiteral("RzBitBtn4")));
        QVERIFY(ModalDriver::clickButton(w, QStringLiteral("RzBitBtn2")));
    });
    openBagReceiptWindow(nullptr);
    // Zero pending proves both queued callbacks were consumed.
    QCOMPARE(ModalDriver::pending(), 0);
    QVERIFY(enterToRoute);
    QVERIFY(pickerList);
    QCOMPARE(caption, QStringLiteral("รับถุงเหรียญ"));
    QCOMPARE(receive, kToday);
    QCOMPARE(service, kToday);
    QVERIFY(save);
    QVERIFY(!adjust);
    // Runs the deferred deletion so that the window's freeing of itself and the clearing of the
    // global pointer can be seen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(frmBag_Rcv == nullptr);
}

// Routes come from the route details, each once; pickers in table order, including one added after the window
// opened. The text typed stays.
void TstBagRcv::routeListAndPickerList() {
    // Four rows with repeats give the two-entry list R01, R02: duplicates dropped and the entries
    // sorted.
    for (const QString& r :
         {QStringLiteral("R02"), QStringLiteral("R01"), QStringLiteral("R01"), QStringLiteral("R02")})
        m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("Route_Name"), r}});
    m_inst->insertRow(QStringLiteral("Tbpicker_name"), {{QStringLiteral("Picker_name"), QStringLiteral("สมชาย")}});
    openWindow();
    // Added after the window opened and still listed, so the picker list is filled when it drops
    // down, not when the window is shown.
    m_inst->insertRow(QStringLiteral("Tbpicker_name"), {{QStringLiteral("Picker_name"), QStringLiteral("อำนาจ")}});
    // A partial route, checked after the drop-down to show that filling the list does not replace
    // the typed text.
    chooseRoute(QStringLiteral("R0"));

    m_win->edt_route_nameDropDown();
    QStringList routes;
    for (int i = 0; i < m_win->edt_route_name->count(); ++i)
        routes << m_win->edt_route_name->itemText(i);
    QCOMPARE(routes, (QStringList{QStringLiteral("R01"), QStringLiteral("R02")}));
    QCOMPARE(m_win->edt_route_name->currentText(), QStringLiteral("R0"));

    m_win->cbpicker_nameDropDown();
    QStringList pickers;
    for (int i = 0; i < m_win->cbpicker_name->count(); ++i)
        pickers << m_win->cbpicker_name->itemText(i);
    QCOMPARE(pickers, (QStringList{QStringLiteral("สมชาย"), QStringLiteral("อำนาจ")}));
    // "-" is the picker shown when none is chosen; the default picker row stores it as it is.
    QCOMPARE(m_win->cbpicker_name->currentText(), QStringLiteral("-"));
}

// ---- Save ----

void TstBagRcv::saveCreatesReceiptAndFile_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("picker"); // empty: left as shown by default
    QTest::addColumn<int>("storedAmount");
    QTest::addColumn<QString>("storedPicker");
    QTest::newRow("3 bags, picker chosen") << "3"
                                           << "สมชาย" << 3 << "สมชาย";
    // The amount box keeps the window's default, which is stored as 0.
    QTest::newRow("default amount 0") << ""
                                      << "สมชาย" << 0 << "สมชาย";
    QTest::newRow("default picker") << "3"
                                    << "" << 3 << "-";
}

// A receipt of R01, serviced on the 4th and received on the 5th of January 2024 at 09:05:07; the shared cursor
// was filtered on another route before.
void TstBagRcv::saveCreatesReceiptAndFile() {
    QFETCH(QString, amount);
    QFETCH(QString, picker);
    QFETCH(int, storedAmount);
    QFETCH(QString, storedPicker);
    // An existing receipt, so the new one is the second row read back.
    m_inst->addBagReceipt(QStringLiteral("R09"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/05"), 2);
    openWindow();
    // Filtering the shared cursor on R09 mimics another view of it; after the save it must list
    // every receipt.
    DmQ740->TbBag->setFilterConditions({{QStringLiteral("Route_name"), QStringLiteral("R09")}});
    DmQ740->TbBag->setFiltered(true);

    // DateTimePicker2 is the service date stored as Pickup_date, while the receive date comes from
    // the clock.
    m_win->DateTimePicker2->setDate(QDate(2024, 1, 4));
    chooseRoute(QStringLiteral("R01"));
    if (!amount.isEmpty())
        m_win->edt_bag_amount->setText(amount);
    if (!picker.isEmpty())
        m_win->cbpicker_name->setEditText(picker);
    m_win->RzBitBtn1Click();

    QVERIFY(plat::MessageHook::texts().isEmpty());
    const QList<QVariantMap> rows = receipts();
    // The R09 receipt plus the new one, which comes last.
    QCOMPARE(rows.size(), 2);
    const QVariantMap r = rows.last();
    QCOMPARE(r.value(QStringLiteral("Route_name")).toString(), QStringLiteral("R01"));
    QCOMPARE(r.value(QStringLiteral("Pickup_date")).toString(), QStringLiteral("2024/01/04"));
    QCOMPARE(r.value(QStringLiteral("Receive_date")).toString(), QStringLiteral("2024/01/05"));
    QCOMPARE(r.value(QStringLiteral("Receive_num")).toInt(), storedAmount);
    QCOMPARE(r.value(QStringLiteral("Count_num")).toInt(), 0);
    QCOMPARE(r.value(QStringLiteral("Picker_name")).toString(), storedPicker);
    QCOMPARE(r.value(QStringLiteral("Bag_equ")).toBool(), false);
    QCOMPARE(r.value(QStringLiteral("Status")).toString(), QStringLiteral("not finish"));
    // Clock time with dashes, as in the file name.
    QCOMPARE(r.value(QStringLiteral("PICK_Time")).toString(), QStringLiteral("09-05-07"));

    // The bag list, filtered on another route before, lists every receipt and stands on the new one.
    QCOMPARE(listedReceiptRoutes(), (QStringList{"R09", "R01"}));
    QCOMPARE(currentReceiptRoute(), QStringLiteral("R01"));

    // The stored count, not the typed text, names the file: an empty amount gives
    // R_R01_0_09-05-07.txt.
    const QString bags = QString::number(storedAmount);
    // The day folder is named day_month_year of the receive date without leading zeros, and the
    // file R_<route>_<bags>_<time>.txt.
    const QString file =
        QDir(plat::PlatformSettings::dataFolder()).filePath(QStringLiteral("5_1_2024/R_R01_%1_09-05-07.txt").arg(bags));
    // One line encoded in code page 874: a colon, the service date, the time with colons, route,
    // bag count and picker separated by bars, then "@" and CRLF.
    QCOMPARE(readAll(file),
             plat::toCp874(QStringLiteral(":2024/01/04|09:05:07|R01|%1|%2|@\r\n").arg(bags, storedPicker)));
    // The window shows the stored receipt as choosing its route would: save disabled (one receipt per route and
    // date), adjust enabled, the focus off the save button.
    QVERIFY(!m_win->RzBitBtn1->isEnabled());
    QVERIFY(m_win->RzBitBtn3->isEnabled());
    QVERIFY(!m_win->RzBitBtn1->hasFocus());
    QCOMPARE(m_win->edt_route_name->currentText(), QStringLiteral("R01"));
    QCOMPARE(m_win->edt_bag_amount->text(), bags);
}

void TstBagRcv::saveSendsSlipToPrinter() {
    // The pty's device path is written as COM3's port below, so the printer link writes into it
    // and the test reads what arrives.
    Pty printer;
    QVERIFY(printer.isValid());
    {
        // The inner scope ends both IniFile objects before PlatformSettings::load reads the
        // folder.
        plat::IniFile ovex(QDir(m_inst->folder()).filePath(QStringLiteral("ovex.ini")));
        ovex.writeString(QStringLiteral("Ports"), QStringLiteral("COM3"), printer.devicePath());
        plat::IniFile ini(QDir(m_inst->folder()).filePath(QStringLiteral("Q740.ini")));
        ini.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("No"), 2);
        ini.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("Baudrate"), 7);
        ini.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("Data"), 4);
        ini.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("StopBit"), 0);
        ini.writeInteger(QStringLiteral("PRINTER"), QStringLiteral("Parity"), 0);
    }
    plat::PlatformSettings::load(m_inst->folder());
    // Turns printing on for the save.
    m_inst->exec(QStringLiteral("update TbComStatus set PRINTER = ?"), {true});
    // The window is opened through startPastPortDelay, and the wait after it gives VaComm3 up to
    // 4000 ms to open before the save.
    startPastPortDelay([this] { openWindow(); });
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->VaComm3->isOpen(); }, 4000));

    m_win->DateTimePicker2->setDate(QDate(2024, 1, 4));
    chooseRoute(QStringLiteral("R01"));
    // "03" reaches the slip as typed, while the row stores the number.
    m_win->edt_bag_amount->setText(QStringLiteral("03"));
    m_win->RzBitBtn1Click();

    const QByteArray expected =
        plat::toCp874(bagReceiptSlipText(kToday, QDate(2024, 1, 4), QStringLiteral("R01"), QStringLiteral("03")));
    // Waits up to 3000 ms for exactly the slip's bytes.
    QCOMPARE(printer.readExactly(expected.size(), 3000), expected);
    QCOMPARE(receipts().size(), 1);
}

void TstBagRcv::saveRefused_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("warning");
    // Together with the next row, this shows that a missing picker is reported before a missing
    // route.
    QTest::newRow("no picker") << "R01"
                               << "3"
                               << "" << kNoPicker;
    QTest::newRow("no picker, no route") << ""
                                         << "3"
                                         << "" << kNoPicker;
    // With a picker given, a missing route or amount gives the generic incomplete warning.
    QTest::newRow("no route") << ""
                              << "3"
                              << "สมชาย" << kIncomplete;
    QTest::newRow("no amount") << "R01"
                               << ""
                               << "สมชาย" << kIncomplete;
    // A route that cannot name the receipt's file is refused before the receipt is stored or its slip printed.
    const QStringList badRoutes = {QStringLiteral("R/01"),
                                   QStringLiteral("R\\01"),
                                   QStringLiteral("R:01"),
                                   QStringLiteral("R\"01"),
                                   QStringLiteral("R\u200F01"),
                                   QStringLiteral("R\x01"
                                                  "01"),
                                   QStringLiteral("R01\U0001F600")};
    // Rows are named by position because some routes hold unprintable characters; indexOf finds
    // the right one since every route differs.
    for (const QString& route : badRoutes)
        QTest::newRow(qPrintable(QStringLiteral("route %1").arg(badRoutes.indexOf(route) + 1)))
            << route << "3"
            << "สมชาย" << badRouteNameMessage(route);
}

void TstBagRcv::saveRefused() {
    QFETCH(QString, route);
    QFETCH(QString, amount);
    QFETCH(QString, picker);
    QFETCH(QString, warning);
    openWindow();
    chooseRoute(route);
    m_win->edt_bag_amount->setText(amount);
    m_win->cbpicker_name->setEditText(picker);
    m_win->RzBitBtn1Click();
    // Exactly one message, and it is a warning.
    QCOMPARE(plat::MessageHook::texts(), QStringList{warning});
    QCOMPARE(plat::MessageHook::messages().first().kind, plat::MsgKind::Warning);
    QVERIFY(receipts().isEmpty());
    // Not even the day folder is created.
    QVERIFY(!QDir(QDir(plat::PlatformSettings::dataFolder()).filePath(QStringLiteral("5_1_2024"))).exists());
}

void TstBagRcv::saveWithUnwritableFileKeepsReceipt() {
    openWindow();
    // Without the data folder the file write fails; the save throws EInOutError yet the row is
    // already stored.
    QVERIFY(QDir(plat::PlatformSettings::dataFolder()).removeRecursively());
    chooseRoute(QStringLiteral("R01"));
    m_win->edt_bag_amount->setText(QStringLiteral("2"));
    QVERIFY_THROWS_EXCEPTION(plat::EInOutError, m_win->RzBitBtn1Click());
    const QList<QVariantMap> rows = receipts();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("Route_name")).toString(), QStringLiteral("R01"));

    // A bag amount that is no whole number writes nothing at all.
    chooseRoute(QStringLiteral("R02"));
    m_win->edt_bag_amount->setText(QStringLiteral("3a"));
    // A count that does not convert throws before any row is added, and the cursor is left
    // browsing rather than inserting.
    QVERIFY_THROWS_EXCEPTION(plat::EConvertError, m_win->RzBitBtn1Click());
    QCOMPARE(receipts().size(), 1);
    QCOMPARE(DmQ740->TbBag->state(), plat::DataSetState::Browse);
}

// ---- Route and service date ----

void TstBagRcv::routeChange_data() {
    QTest::addColumn<QString>("status"); // receipt of R01 serviced on the 4th; empty: none
    QTest::addColumn<QString>("pickup"); // its service date
    QTest::addColumn<bool>("found");
    // In the main edition a finished receipt is found as well as an open one; a receipt on another
    // service date is not.
    QTest::newRow("open receipt") << "not finish"
                                  << "2024/01/04" << true;
    QTest::newRow("finished receipt") << "finish"
                                      << "2024/01/04" << true;
    QTest::newRow("other service date") << "not finish"
                                        << "2024/01/03" << false;
    QTest::newRow("no receipt") << ""
                                << "" << false;
}

void TstBagRcv::routeChange() {
    QFETCH(QString, status);
    QFETCH(QString, pickup);
    QFETCH(bool, found);
    if (!status.isEmpty()) {
        // Receipt of R01 with 7 bags under the row's status, given a picker so the route change's
        // copy of it can be checked.
        m_inst->addBagReceipt(QStringLiteral("R01"), pickup, QStringLiteral("2024/01/04"), 7, 0, status);
        m_inst->exec(QStringLiteral("update TbBagRcv set Picker_name = ?"), {QStringLiteral("สมชาย")});
    }
    openWindow();
    m_win->DateTimePicker2->setDate(QDate(2024, 1, 4));
    // Typed before the route is chosen, so the route change replaces it: 7 when a receipt is
    // found, otherwise "0".
    m_win->edt_bag_amount->setText(QStringLiteral("5"));
    chooseRoute(QStringLiteral("R01"));

    QCOMPARE(m_win->RzBitBtn3->isEnabled(), found);
    QCOMPARE(m_win->RzBitBtn1->isEnabled(), !found);
    QCOMPARE(m_win->edt_bag_amount->text(), found ? QStringLiteral("7") : QStringLiteral("0"));
    QCOMPARE(m_win->cbpicker_name->currentText(), found ? QStringLiteral("สมชาย") : QStringLiteral("-"));
    // The found amount is remembered as text and is what a declined adjustment restores; nothing
    // is remembered when no receipt is found.
    QCOMPARE(m_win->FOldBagAmount, found ? QStringLiteral("7") : QString());
}

void TstBagRcv::routeStaff_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("staff");
    // Staff text comes from Route_opt of the route's row; a typed route without a row keeps the
    // previous text, and the match is case-sensitive, so r02 keeps R01's staff.
    QTest::newRow("route in the details") << "R02"
                                          << "ทีม ข";
    QTest::newRow("typed route not in the details") << "R77"
                                                    << "ทีม ก";
    QTest::newRow("letter case differs") << "r02"
                                         << "ทีม ก";
}

// R01 is chosen first; the staff shown stays when the next route has no row of its own.
void TstBagRcv::routeStaff() {
    QFETCH(QString, route);
    QFETCH(QString, staff);
    m_inst->insertRow(QStringLiteral("TbRouteDetail"),
                      {{QStringLiteral("Route_Name"), QStringLiteral("R01")}, {QStringLiteral("Route_opt"), "ทีม ก"}});
    m_inst->insertRow(QStringLiteral("TbRouteDetail"),
                      {{QStringLiteral("Route_Name"), QStringLiteral("R02")}, {QStringLiteral("Route_opt"), "ทีม ข"}});
    openWindow();
    // "-" until a route is chosen.
    QCOMPARE(m_win->Label6->text(), QStringLiteral("-"));
    chooseRoute(QStringLiteral("R01"));
    QCOMPARE(m_win->Label6->text(), QStringLiteral("ทีม ก"));
    chooseRoute(route);
    QCOMPARE(m_win->Label6->text(), staff);

    // A typed route is accepted as it stands.
    m_win->RzBitBtn1Click();
    QCOMPARE(receipts().size(), 1);
    QCOMPARE(receipts().first().value(QStringLiteral("Route_name")).toString(), route);
}

void TstBagRcv::serviceDateChange_data() {
    QTest::addColumn<QString>("status"); // of R01's receipt serviced on the 3rd
    QTest::addColumn<QDate>("newDate");
    QTest::addColumn<bool>("adjust");
    QTest::addColumn<QString>("amount");
    // Unlike a route change, a service date change finds only an open receipt: a finished one
    // leaves adjust off and the amount "0".
    QTest::newRow("to a date with an open receipt") << "not finish" << QDate(2024, 1, 3) << true << "6";
    QTest::newRow("to a date with a finished receipt") << "finish" << QDate(2024, 1, 3) << false << "0";
    QTest::newRow("to a date without a receipt") << "not finish" << QDate(2024, 1, 2) << false << "0";
}

// R01 is chosen while the service date is the 4th, when it has a receipt of 4 bags; then the service date
// changes. Save stays as the route change left it, and so does the amount given back on a declined adjustment.
void TstBagRcv::serviceDateChange() {
    QFETCH(QString, status);
    QFETCH(QDate, newDate);
    QFETCH(bool, adjust);
    QFETCH(QString, amount);
    // R01 has receipts on two service dates: 4 bags on the 4th, 6 on the 3rd under the row's
    // status.
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/04"), 4);
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/03"), QStringLiteral("2024/01/03"), 6, 6,
                          status);
    openWindow();
    m_win->DateTimePicker2->setDate(QDate(2024, 1, 4));
    chooseRoute(QStringLiteral("R01"));
    // The receipt on the 4th was found, so save is off.
    QVERIFY(!m_win->RzBitBtn1->isEnabled());

    m_win->DateTimePicker2->setDate(newDate);
    QCOMPARE(m_win->RzBitBtn3->isEnabled(), adjust);
    // Save stays off in every row, whatever the new date holds.
    QVERIFY(!m_win->RzBitBtn1->isEnabled());
    QCOMPARE(m_win->edt_bag_amount->text(), amount);
    // Still the route change's amount; the date change does not update it.
    QCOMPARE(m_win->FOldBagAmount, QStringLiteral("4"));

    // Choosing the route again finds what the new date holds, finished or not.
    chooseRoute(QString());
    chooseRoute(QStringLiteral("R01"));
    // Every row for the 3rd has a receipt, finished or not, and a route change finds either kind.
    const bool any = newDate == QDate(2024, 1, 3);
    QCOMPARE(m_win->RzBitBtn1->isEnabled(), !any);
    QCOMPARE(m_win->RzBitBtn3->isEnabled(), any);
}

void TstBagRcv::declinedAdjustmentRestoresAmount() {
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/04"), 4);
    // A second, open receipt of R01 with 9 bags on the 3rd, found by the date change below.
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/03"), QStringLiteral("2024/01/03"), 9);
    openWindow();
    m_win->DateTimePicker2->setDate(QDate(2024, 1, 4));
    chooseRoute(QStringLiteral("R01"));
    m_win->DateTimePicker2->setDate(QDate(2024, 1, 3));
    QCOMPARE(m_win->edt_bag_amount->text(), QStringLiteral("9"));
    m_win->edt_bag_amount->setText(QStringLiteral("12"));

    // The next question is answered No.
    plat::MessageHook::queueAnswer(false);
    m_win->RzBitBtn3Click();
    QCOMPARE(plat::MessageHook::messages().size(), 1);
    QCOMPARE(plat::MessageHook::messages().first().kind, plat::MsgKind::Question);
    QCOMPARE(plat::MessageHook::texts().first(), kAskAdjust);
    // Restored to 4, the amount remembered by the route change, not the 9 the date change showed.
    QCOMPARE(m_win->edt_bag_amount->text(), QStringLiteral("4"));
    QVERIFY(m_win->RzBitBtn3->isEnabled());
    // Neither stored receipt changed.
    for (const QVariantMap& r : receipts())
        QVERIFY(r.value(QStringLiteral("Receive_num")).toInt() == 4 || r.value(QStringLiteral("Receive_num")) == 9);
}

// ---- Adjustment ----

void TstBagRcv::adjust_data() {
    QTest::addColumn<QString>("counted"); // the main window's counted-bag text
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("finished");
    QTest::newRow("equals the counted bags") << "5"
                                             << "5" << true;
    // Blanks around the counted text are ignored, and "05" typed finishes too, so the two are
    // compared by value, not as text.
    QTest::newRow("equals with blanks around") << " 5 "
                                               << "5" << true;
    QTest::newRow("more than counted") << "5"
                                       << "8" << false;
    QTest::newRow("leading zero typed") << "5"
                                        << "05" << true;
}

// R00's receipt stands first in the table and must stay untouched; R01's receipt serviced on the 4th (7 bags,
// received on the 4th) is adjusted on the 5th.
void TstBagRcv::adjust() {
    QFETCH(QString, counted);
    QFETCH(QString, typed);
    QFETCH(bool, finished);
    m_inst->addBagReceipt(QStringLiteral("R00"), QStringLiteral("2024/01/01"), QStringLiteral("2024/01/01"), 3);
    // R01's receipt has Count_num 2, which the adjustment must leave.
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/04"), 7, 2);
    // Applies to both rows, so the check can show the adjustment leaves picker and time alone.
    m_inst->exec(QStringLiteral("update TbBagRcv set Picker_name = ?, PICK_Time = ?"),
                 {QStringLiteral("สมชาย"), QStringLiteral("08-00-00")});
    openWindow();
    // The main window's counted-bag text decides whether the adjusted receipt is finished.
    frmMain->FBagCounted = counted;
    m_win->DateTimePicker2->setDate(QDate(2024, 1, 4));
    chooseRoute(QStringLiteral("R01"));
    m_win->edt_bag_amount->setText(typed);
    // A different picker in the window, which the adjustment must not store.
    m_win->cbpicker_name->setEditText(QStringLiteral("อื่น"));

    // No answer is queued, and the rows show the adjustment went ahead after the question.
    m_win->RzBitBtn3Click();
    QCOMPARE(plat::MessageHook::texts(), QStringList{kAskAdjust});
    const QList<QVariantMap> rows = receipts();
    QCOMPARE(rows.size(), 2);
    const QVariantMap& untouched = rows.at(0);
    QCOMPARE(untouched.value(QStringLiteral("Status")).toString(), QStringLiteral("not finish"));
    QCOMPARE(untouched.value(QStringLiteral("Bag_equ")).toBool(), false);
    QCOMPARE(untouched.value(QStringLiteral("Receive_num")).toInt(), 3);
    const QVariantMap& r = rows.at(1);
    // Stored as a number: "05" becomes 5.
    QCOMPARE(r.value(QStringLiteral("Receive_num")).toInt(), typed.toInt());
    // The receive date moves to the clock's day while the service date stays.
    QCOMPARE(r.value(QStringLiteral("Receive_date")).toString(), QStringLiteral("2024/01/05"));
    QCOMPARE(r.value(QStringLiteral("Pickup_date")).toString(), QStringLiteral("2024/01/04"));
    QCOMPARE(r.value(QStringLiteral("Status")).toString(), finished ? QStringLiteral("finish") : "not finish");
    QCOMPARE(r.value(QStringLiteral("Bag_equ")).toBool(), finished);
    // Not written by an adjustment.
    QCOMPARE(r.value(QStringLiteral("Count_num")).toInt(), 2);
    QCOMPARE(r.value(QStringLiteral("Picker_name")).toString(), QStringLiteral("สมชาย"));
    QCOMPARE(r.value(QStringLiteral("PICK_Time")).toString(), QStringLiteral("08-00-00"));

    // The main window gets the stored number as text, so "05" shows as "5".
    QCOMPARE(frmMain->FBagReceived, QString::number(typed.toInt()));
    // The bag list shows both receipts where it stood, the adjusted one as now stored.
    QCOMPARE(listedReceiptRoutes(), (QStringList{"R00", "R01"}));
    QCOMPARE(currentReceiptRoute(), QStringLiteral("R00"));
    plat::DataSet* list = DmQ740->TbBag;
    // Read by row index from the cursor: index 1 is R01's receipt.
    QCOMPARE(list->value(1, list->fieldIndex(QStringLiteral("Receive_num"))).toInt(), typed.toInt());
    QCOMPARE(list->value(1, list->fieldIndex(QStringLiteral("Status"))).toString(),
             finished ? QStringLiteral("finish") : QStringLiteral("not finish"));
    // Adjust is off once the adjustment is stored.
    QVERIFY(!m_win->RzBitBtn3->isEnabled());
    // No file and no route totals.
    QVERIFY(!QDir(QDir(plat::PlatformSettings::dataFolder()).filePath(QStringLiteral("5_1_2024"))).exists());
    // No route totals are written either.
    plat::Query sums(plat::kMainAlias, QStringLiteral("select * from TbRoute_Sum"));
    sums.open();
    QVERIFY(sums.isEmpty());
}

void TstBagRcv::adjustRefused_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("receiptGone");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("adjustAfter");
    // An empty amount is refused after the question is answered, and adjust ends off; a receipt
    // deleted after it was found produces only the question and leaves adjust on.
    QTest::newRow("empty amount") << "" << false << QStringList{kAskAdjust, kIncomplete} << false;
    QTest::newRow("receipt deleted meanwhile") << "5" << true << QStringList{kAskAdjust} << true;
}

void TstBagRcv::adjustRefused() {
    QFETCH(QString, amount);
    QFETCH(bool, receiptGone);
    QFETCH(QStringList, messages);
    QFETCH(bool, adjustAfter);
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/04"), 7);
    openWindow();
    frmMain->FBagCounted = QStringLiteral("5");
    m_win->DateTimePicker2->setDate(QDate(2024, 1, 4));
    chooseRoute(QStringLiteral("R01"));
    // Deleted after the route change found it, so the window still holds that receipt.
    if (receiptGone)
        m_inst->exec(QStringLiteral("delete from TbBagRcv"));
    m_win->edt_bag_amount->setText(amount);

    m_win->RzBitBtn3Click();
    QCOMPARE(plat::MessageHook::texts(), messages);
    QCOMPARE(m_win->RzBitBtn3->isEnabled(), adjustAfter);
    // The bag list is left as it was: on the one receipt it listed.
    QCOMPARE(currentReceiptRoute(), QStringLiteral("R01"));
    // With the receipt deleted there are no rows to check.
    for (const QVariantMap& r : receipts()) {
        QCOMPARE(r.value(QStringLiteral("Receive_num")).toInt(), 7);
        QCOMPARE(r.value(QStringLiteral("Receive_date")).toString(), QStringLiteral("2024/01/04"));
    }
}

// ---- The second edition ----

// Each row: the status of R01's receipt serviced on the 4th (empty: none) and whether the route change finds it.
// Only an open receipt is found; save stays available whatever is found, and no amount is remembered.
void TstBagRcv::receiveEditionRouteChange_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("found");
    QTest::newRow("open receipt") << "not finish" << true;
    QTest::newRow("finished receipt") << "finish" << false;
    QTest::newRow("no receipt") << "" << false;
}

void TstBagRcv::receiveEditionRouteChange() {
    QFETCH(QString, status);
    QFETCH(bool, found);
    if (!status.isEmpty()) {
        m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/04"), 7, 0,
                              status);
        m_inst->exec(QStringLiteral("update TbBagRcv set Picker_name = ?"), {QStringLiteral("สมชาย")});
    }
    // Installed before the window is created, so the window uses that edition from the start.
    ovex::installEdition(receive::makeEdition());
    openWindow();
    m_win->DateTimePicker2->setDate(QDate(2024, 1, 4));
    m_win->edt_bag_amount->setText(QStringLiteral("5"));
    chooseRoute(QStringLiteral("R01"));

    QCOMPARE(m_win->RzBitBtn3->isEnabled(), found);
    // In this edition save is not disabled by a found receipt.
    QVERIFY(m_win->RzBitBtn1->isEnabled());
    QCOMPARE(m_win->edt_bag_amount->text(), found ? QStringLiteral("7") : QStringLiteral("0"));
    QCOMPARE(m_win->cbpicker_name->currentText(), found ? QStringLiteral("สมชาย") : QStringLiteral("-"));
    QCOMPARE(m_win->FOldBagAmount, QString());
}

// Saving twice without changing anything gives two receipts of the route and date; the bag list shows the open
// receipts after each save.
void TstBagRcv::receiveEditionSavesAgain() {
    ovex::installEdition(receive::makeEdition());
    openWindow();
    m_win->DateTimePicker2->setDate(QDate(2024, 1, 4));
    chooseRoute(QStringLiteral("R01"));
    m_win->edt_bag_amount->setText(QStringLiteral("3"));
    m_win->RzBitBtn1Click();
    // Clearing the route and choosing it again runs a fresh route change.
    chooseRoute(QString());
    chooseRoute(QStringLiteral("R01"));
    QVERIFY(m_win->RzBitBtn1->isEnabled());
    m_win->edt_bag_amount->setText(QStringLiteral("3"));
    m_win->RzBitBtn1Click();

    const QList<QVariantMap> all = receipts();
    QCOMPARE(all.size(), 2);
    for (const QVariantMap& r : all) {
        QCOMPARE(r.value(QStringLiteral("Route_name")).toString(), QStringLiteral("R01"));
        QCOMPARE(r.value(QStringLiteral("Pickup_date")).toString(), QStringLiteral("2024/01/04"));
        QCOMPARE(r.value(QStringLiteral("Receive_num")).toInt(), 3);
        QCOMPARE(r.value(QStringLiteral("Status")).toString(), QStringLiteral("not finish"));
    }
    // Both receipts are open, so both are listed.
    QCOMPARE(listedReceiptRoutes(), (QStringList{"R01", "R01"}));
    QCOMPARE(plat::MessageHook::texts(), QStringList());
}

// Enter on the save button stores the receipt; the focus then leaves the button, so a second Enter stores
// nothing more (in either edition).
void TstBagRcv::enterTwiceStoresOneReceipt_data() {
    QTest::addColumn<bool>("receiveEdition");
    QTest::newRow("main edition") << false;
    QTest::newRow("receive edition") << true;
}

void TstBagRcv::enterTwiceStoresOneReceipt() {
    QFETCH(bool, receiveEdition);
    if (receiveEdition)
        ovex::installEdition(receive::makeEdition());
    openWindow();
    // Shown and active so that key presses reach the focused button.
    m_win->show();
    QApplication::setActiveWindow(m_win);
    m_win->DateTimePicker2->setDate(QDate(2024, 1, 4));
    chooseRoute(QStringLiteral("R01"));
    m_win->edt_bag_amount->setText(QStringLiteral("3"));
    m_win->RzBitBtn1->setFocus();
    // Focus arrives through events, so this retries until it does.
    QTRY_VERIFY(m_win->RzBitBtn1->hasFocus());
    ModalDriver::pressKey(m_win, Qt::Key_Return);
    QCOMPARE(receipts().size(), 1);
    // The focus has left the save button, so this Enter stores nothing.
    ModalDriver::pressKey(m_win, Qt::Key_Return);
    QCOMPARE(receipts().size(), 1);
    QCOMPARE(plat::MessageHook::texts(), QStringList());
}

void TstBagRcv::receiveEditionDeclinedAdjustmentKeepsTyped() {
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/04"), 4);
    ovex::installEdition(receive::makeEdition());
    openWindow();
    m_win->DateTimePicker2->setDate(QDate(2024, 1, 4));
    chooseRoute(QStringLiteral("R01"));
    QCOMPARE(m_win->edt_bag_amount->text(), QStringLiteral("4"));
    m_win->edt_bag_amount->setText(QStringLiteral("12"));

    plat::MessageHook::queueAnswer(false);
    m_win->RzBitBtn3Click();
    QCOMPARE(plat::MessageHook::texts(), QStringList{kAskAdjust});
    QCOMPARE(m_win->edt_bag_amount->text(), QStringLiteral("12"));
    QVERIFY(m_win->RzBitBtn3->isEnabled());
    QCOMPARE(receipts().first().value(QStringLiteral("Receive_num")).toInt(), 4);
}

// Exit leaves the bag list on the open receipts; closing the window otherwise leaves the shared cursor alone.
void TstBagRcv::receiveEditionExitListsOpenReceipts() {
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/04"), 4);
    // A finished receipt of R02, and an open receipt of R03 serviced on the 3rd but received on
    // the 4th.
    m_inst->addBagReceipt(QStringLiteral("R02"), QStringLiteral("2024/01/04"), QStringLiteral("2024/01/04"), 2, 2,
                          QStringLiteral("finish"));
    m_inst->addBagReceipt(QStringLiteral("R03"), QStringLiteral("2024/01/03"), QStringLiteral("2024/01/04"), 5);
    ovex::installEdition(receive::makeEdition());
    openWindow();
    plat::Table* bag = DmQ740->TbBag;
    bag->setFilterConditions({{QStringLiteral("Route_name"), QStringLiteral("R02")}});
    bag->setFiltered(true);
    // A plain close keeps the filter that was set on the shared cursor.
    m_win->close();
    QCOMPARE(bag->filterText(), QStringLiteral("Route_name='R02'"));

    // Exit hides the window and filters the cursor on open receipts: R01 and R03 listed, the
    // finished R02 left out.
    m_win->RzBitBtn2Click();
    QVERIFY(!m_win->isVisible());
    QVERIFY(bag->filtered());
    QStringList listed;
    for (bag->first(); !bag->eof(); bag->next())
        listed << bag->fieldByName(QStringLiteral("Route_name")).asString();
    QCOMPARE(listed, (QStringList{"R01", "R03"}));
}

// ---- Keyboard ----

// A route typed key by key stays in the route box (each letter still looks its receipt up); Enter hands on to the
// bag count, whose text is replaced by what is typed; Enter on the focused button saves or adjusts. In both
// editions.
void TstBagRcv::routeTypedByKeys_data() {
    QTest::addColumn<bool>("receiveEdition");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("shown");  // the bag count shown once the route is typed
    QTest::addColumn<QString>("button"); // the button Enter is pressed on
    QTest::newRow("new route saved") << false << "R05"
                                     << "0"
                                     << "RzBitBtn1";
    QTest::newRow("receipt adjusted") << false << "R02"
                                      << "7"
                                      << "RzBitBtn3";
    QTest::newRow("second edition, new route saved") << true << "R05"
                                                     << "0"
                                                     << "RzBitBtn1";
}

void TstBagRcv::routeTypedByKeys() {
    QFETCH(bool, receiveEdition);
    QFETCH(QString, route);
    QFETCH(QString, shown);
    QFETCH(QString, button);
    if (receiveEdition)
        ovex::installEdition(receive::makeEdition());
    // The clock's day as date text, the same as the window's default service date, so the receipts
    // are found.
    const QString service = plat::dateText(kToday);
    // "R" is also a route: typing "R02" or "R05" passes it on the way.
    m_inst->addBagReceipt(QStringLiteral("R"), service, service, 3);
    m_inst->addBagReceipt(QStringLiteral("R02"), service, service, 7);
    start();
    QString typedRoute, amountBeforeEnter, amountTyped;
    bool routeKeptFocus = false, amountFocused = false;
    ModalDriver::onNext([&](QWidget* w) {
        auto* win = qobject_cast<TfrmBag_Rcv*>(w);
        QVERIFY(win);
        win->activateWindow();
        // Typing must wait until the window is active, or the keys would miss the focus widget.
        QVERIFY(QTest::qWaitForWindowActive(win));
        win->edt_route_name->setFocus();
        // Keys go to whatever widget holds the focus, which may be the combo box's own editor.
        QTest::keyClicks(QApplication::focusWidget(), route);
        typedRoute = win->edt_route_name->currentText();
        routeKeptFocus = win->edt_route_name->hasFocus();
        // What the route change left: 7 for R02's receipt, "0" for a route with none.
        amountBeforeEnter = win->edt_bag_amount->text();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        amountFocused = win->edt_bag_amount->hasFocus();
        // A single "9" must replace the count, not add to it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9"));
        amountTyped = win->edt_bag_amount->text();
        auto* b = win->findChild<QPushButton*>(button);
        QVERIFY(b);
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Return);
        // Exit ends the modal loop so openBagReceiptWindow returns.
        QVERIFY(ModalDriver::clickButton(w, QStringLiteral("RzBitBtn2")));
    });
    openBagReceiptWindow(nullptr);
    // A failed check inside the callback only returns from the lambda, so the driver's collected
    // failures are checked here.
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(typedRoute, route);
    QVERIFY(routeKeptFocus);
    QCOMPARE(amountBeforeEnter, shown);
    QVERIFY(amountFocused);
    QCOMPARE(amountTyped, QStringLiteral("9"));
    QStringList stored;
    for (const QVariantMap& r : receipts())
        stored << r.value(QStringLiteral("Route_name")).toString() + QLatin1Char(':') +
                      r.value(QStringLiteral("Receive_num")).toString();
    // Adjusting replaces R02's 7 with 9 in its existing row; saving adds a new row for R05 and its
    // file R_R05_9_09-05-07.txt.
    if (button == QLatin1String("RzBitBtn3")) {
        QCOMPARE(stored, (QStringList{QStringLiteral("R:3"), route + QStringLiteral(":9")}));
    } else {
        QCOMPARE(stored, (QStringList{QStringLiteral("R:3"), QStringLiteral("R02:7"), route + QStringLiteral(":9")}));
        QVERIFY(QFile::exists(QDir(plat::PlatformSettings::dataFolder())
                                  .filePath(QStringLiteral("5_1_2024/R_%1_9_09-05-07.txt").arg(route))));
    }
}

// Supplies main for this test class.
OVEX_APP_TEST_MAIN(TstBagRcv)

#include "tst_bagrcv.moc"
