// Hand entry of a booth's counts: the stored row, the room stock, the bag progress, the slip, conversion errors
// and the window's keys.
#include "core/CountSlip.h"
#include "core/TextFormat.h"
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
#include "platform/Timer.h"
#include "records/uInsert_coin_BN.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"
#include "support/Pty.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The job's pickup and receive dates. restoreJobDates installs them, and the fixture rows and
// receipts carry them so that they belong to the running job.
const QString kJobPickup = QStringLiteral("2024/01/04");
const QString kJobReceive = QStringLiteral("2024/01/05");
// The fixed clock; Count_Date and Count_time in a stored row are taken from it.
const QDateTime kNow(QDate(2024, 1, 5), QTime(9, 8, 7));

// Returns the first TbBagRcv row of the route, or an empty map. With an empty map, value() gives
// an invalid QVariant, so Count_num reads as 0.
QVariantMap receipt(const QString& route) {
    for (const QVariantMap& r : Installation::rows(QStringLiteral("TbBagRcv")))
        if (r.value(QStringLiteral("Route_name")).toString() == route)
            return r;
    return {};
}

// Only the first stock row (its lowest rowid) is changed. Money_in_room and Amount both get the
// sum of all five columns, so setStock(10, 20, 50, 100, 1000) gives 1180.
void setStock(Installation& inst, int c1, int c2, int c5, int c10, int totalBN) {
    inst.exec(QStringLiteral("update tbMoney_in_room set C1 = ?, C2 = ?, C5 = ?, C10 = ?, Total_BN = ?, "
                             "Money_in_room = ?, Amount = ? where rowid = (select min(rowid) from tbMoney_in_room)"),
              {c1, c2, c5, c10, totalBN, c1 + c2 + c5 + c10 + totalBN, c1 + c2 + c5 + c10 + totalBN});
}

// The texts of the error messages that MessageHook has recorded since it was installed.
QStringList errors() {
    return plat::MessageHook::texts(plat::MsgKind::Error);
}

} // namespace

class TestHandEntry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void countDateText_data();
    void countDateText();
    void storesRowStockAndProgress_data();
    void storesRowStockAndProgress();
    void slipCarriesOperatorIdAndRawType();
    void lastBagFinishesRoute();
    void routeWithoutReceiptIsStillStored();
    void badCountStoresNothing_data();
    void badCountStoresNothing();
    void failedStockKeepsNothing();
    void enterWalksTheEdits();
    void closingStoresNothing();
    void collectorOfTheBoothsReceipt();
    void boothCountedBeforeAsks_data();
    void boothCountedBeforeAsks();
    void enterTwiceOnBoothCountedBefore();

private:
    void start();
    void openPrinter();
    // start() with the slip printer on a pseudo-terminal, its port open.
    void startWithPrinter();
    // Opens the window, types the nine counts (in the order of the edits) and presses Save.
    void enter(const QStringList& counts);

    std::unique_ptr<Installation> m_inst;
    std::unique_ptr<Pty> m_printer;
    QList<plat::ReportDocument> m_previews;
};

// Each test gets a fresh Installation. MessageHook records message boxes instead of showing them,
// and reports sent to preview are collected in m_previews.
void TestHandEntry::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::MessageHook::install();
    plat::Clock::setNow(kNow);
    m_previews.clear();
    plat::setPreviewHook([this](const plat::ReportDocument& doc) { m_previews.append(doc); });
    ModalDriver::clearFailures();
}

void TestHandEntry::cleanup() {
    // Pending modal handlers are cancelled first, then the job state is ended, and the printer and
    // installation are released before the hooks are removed.
    ModalDriver::cancelAll();
    endJobState();
    m_printer.reset();
    m_inst.reset();
    plat::MessageHook::uninstall();
    plat::Clock::reset();
    plat::clearPreviewHook();
}

// The program as a started job leaves it, with booth 1234 of route R01 looked up.
void TestHandEntry::start() {
    // Creates the main window and data module, then fills in the booth fields as a lookup of booth
    // 1234 would leave them.
    makeMainWindowAndDataModule();
    DmQ740->restoreJobDates(kJobPickup, kJobReceive);
    // The stored row later holds "0042" as Operator_Name and this whole caption as O_id.
    frmMain->disp_opt_id->setCaption(QStringLiteral("ID: 0042"));
    frmMain->disp_opt_name->setCaption(QStringLiteral("Name: สมศรี"));
    frmMain->disp_receive_date->setCaption(QStringLiteral("วันที่Service:") + kJobPickup);
    frmMain->Edt_BoothType->setText(QStringLiteral("CAN 12"));
    frmMain->Edt_LOCATION_->setText(QStringLiteral("ตลาดสด"));
    frmMain->edt_RouteName->setText(QStringLiteral("R01"));
    frmMain->edt_RouteOpt->setText(QStringLiteral("สมชาย"));
    frmMain->Edt_BoothID->setText(QStringLiteral("1234"));
    // Timer1 is kept stopped, so that its handler runs only where a test calls Timer1Timer itself.
    frmMain->Timer1->setEnabled(false);
    // The booth lookup leaves the shared receipt cursor on a receipt of the booth's route.
    DmQ740->TbBag->refresh();
    // The cursor is left on the first R01 receipt, which is the one the hand entry tests expect
    // when there is only a single receipt per route.
    DmQ740->TbBag->locate(QStringLiteral("Route_name"), {QStringLiteral("R01")});
}

void TestHandEntry::openPrinter() {
    m_printer = std::make_unique<Pty>();
    QVERIFY(m_printer->isValid());
    // The slip printer device is pointed at the pseudo-terminal, so that the test can read back
    // every byte printed.
    m_inst->usePrinterDevice(m_printer->devicePath());
}

void TestHandEntry::startWithPrinter() {
    openPrinter();
    // The port opens only after start-up; the test waits up to 4000 ms for VaComm3 before any slip
    // can be printed.
    startPastPortDelay([this] { start(); });
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->VaComm3->isOpen(); }, 4000));
}

void TestHandEntry::enter(const QStringList& counts) {
    // openHandEntryWindow blocks while the window is modal, so the typing has to be queued as a
    // handler for the next modal window before the window opens.
    ModalDriver::onNext([counts](QWidget* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("COIN & BN"));
        // Edits beyond counts.size() keep their initial "0", so shorter lists fill only the first
        // edits (Coin1, Coin2, and so on).
        for (int i = 0; i < counts.size(); ++i)
            QVERIFY(ModalDriver::setText(w, QStringLiteral("Edit%1").arg(i + 1), counts[i]));
        // RzBitBtn2 is the Save button; focus reaches it after Edit9 in enterWalksTheEdits.
        QVERIFY(ModalDriver::clickButton(w, QStringLiteral("RzBitBtn2")));
    });
    openHandEntryWindow(frmMain);
    // ModalDriver collects failures raised inside the handler, and they are checked here once the
    // window has closed.
    QVERIFY(ModalDriver::failures().isEmpty());
}

void TestHandEntry::countDateText_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    // The count date is day/month/year, with no leading zeros on day or month.
    QTest::newRow("no leading zeros") << QDate(2024, 1, 5) << "5/1/2024";
    QTest::newRow("two-digit day and month") << QDate(2025, 12, 31) << "31/12/2025";
    QTest::newRow("tenth of October") << QDate(2026, 10, 10) << "10/10/2026";
}

void TestHandEntry::countDateText() {
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(handEntryCountDate(date), text);
}

void TestHandEntry::storesRowStockAndProgress_data() {
    QTest::addColumn<QStringList>("counts");
    // stockGain holds the amounts in baht added to each stock column, not the piece counts.
    QTest::addColumn<QList<int>>("stockGain"); // C1, C2, C5, C10, Total_BN
    QTest::addColumn<int>("amountCoin");
    QTest::addColumn<int>("amountBN");

    // An empty list leaves all nine edits at "0", and a row of zeros is still stored.
    QTest::newRow("all nine left at zero") << QStringList() << QList<int>{0, 0, 0, 0, 0} << 0 << 0;
    // Coins: 3×1 + 2×2 + 1×5 + 4×10 = 52. Notes: 1×20 + 2×50 + 3×100 + 1×500 + 2×1000 = 2920.
    QTest::newRow("every kind counted") << QStringList{"3", "2", "1", "4", "1", "2", "3", "1", "2"}
                                        << QList<int>{3, 4, 5, 40, 2920} << 52 << 2920;
    // Leading blanks are trimmed; " 1" in Edit9 is one 1000-baht note.
    QTest::newRow("blanks around a count")
        << QStringList{" 7", "0", "0", "0", "0", "0", "0", "0", " 1"} << QList<int>{7, 0, 0, 0, 1000} << 7 << 1000;
}

void TestHandEntry::storesRowStockAndProgress() {
    QFETCH(QStringList, counts);
    QFETCH(QList<int>, stockGain);
    QFETCH(int, amountCoin);
    QFETCH(int, amountBN);
    // This starting stock totals 1180, the base that the checks of Money_in_room and Amount add
    // to.
    setStock(*m_inst, 10, 20, 50, 100, 1000);
    // An earlier row of the route in this job, with Index 4 and one 1-baht coin, gives the new row
    // Index 5 and the running total a base of 1.
    m_inst->addCountRow(
        Installation::countRow(4, QStringLiteral("9999"), QStringLiteral("R01"), kJobPickup, kJobReceive, 1));
    // The receipt expects 3 bags and has 1 counted, so this entry takes it to 2 without finishing
    // the route.
    m_inst->addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 3, 1);
    start();
    DmQ740->setEditMode(true); // left over: hand entry always appends
    TBooth before = DmQ740->booth();
    // Counts set on the data module before Save, so that the checks at the end can see them
    // cleared back to zero.
    before.counts.n[ovex::kCoin1] = 5;
    before.counts.n[ovex::kBN100] = 2;
    DmQ740->setBooth(before);

    enter(counts);

    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    // The new row is appended after the fixture row.
    QCOMPARE(stored.size(), 2);
    const QVariantMap r = stored.last();
    const QVariantMap expected = {{"Index", 5},
                                  {"BoothID", "1234"},
                                  {"BoothType", "CAN 12"},
                                  {"MapeBoothType", "CAN 12"},
                                  {"Route_Name", "R01"},
                                  {"Route_OptName", "สมชาย"},
                                  {"Location", "ตลาดสด"},
                                  {"MCTYPE", "-"},
                                  {"Operator_Name", "0042"},
                                  {"Branch_Name", "R01"},
                                  {"Pickup_Date", kJobPickup},
                                  {"Count_Date", "5/1/2024"},
                                  {"AmountCoin", amountCoin},
                                  {"AmountBN", amountBN},
                                  {"Total", amountCoin + amountBN},
                                  {"Adj", 0},
                                  {"Picker_name", "สมปอง"},
                                  {"Count_time", "09:08:07"},
                                  {"O_id", "ID: 0042"},
                                  {"O_name", "Name: สมศรี"},
                                  {"RCV_DATE", kJobReceive}};
    // Compared as text so that numbers and strings can share one expected map.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(r.value(it.key()).toString(), it.value().toString());
    const char* const countFields[] = {"Coin1", "Coin2", "Coin5", "Coin10", "BN20", "BN50", "BN100", "BN500", "BN1000"};
    for (int i = 0; i < 9; ++i)
        QCOMPARE(r.value(countFields[i]).toInt(), counts.isEmpty() ? 0 : counts[i].trimmed().toInt());

    const QVariantMap s = Installation::stock();
    // Each stock column grows by the baht value of its kind; for example, four 10-baht coins add
    // 40 to C10.
    QCOMPARE(s.value("C1").toInt(), 10 + stockGain[0]);
    QCOMPARE(s.value("C2").toInt(), 20 + stockGain[1]);
    QCOMPARE(s.value("C5").toInt(), 50 + stockGain[2]);
    QCOMPARE(s.value("C10").toInt(), 100 + stockGain[3]);
    QCOMPARE(s.value("Total_BN").toInt(), 1000 + stockGain[4]);
    // Money_in_room and Amount both grow by the row's total.
    QCOMPARE(s.value("Money_in_room").toInt(), 1180 + amountCoin + amountBN);
    QCOMPARE(s.value("Amount").toInt(), 1180 + amountCoin + amountBN);

    // The bag progress counts the job's rows of the route.
    QCOMPARE(receipt("R01").value("Count_num").toInt(), 2);
    // The route is not finished, so no report is sent to preview.
    QVERIFY(m_previews.isEmpty());

    // The booth is cleared at once, without waiting for the data module's timer.
    QCOMPARE(frmMain->Edt_BoothID->text(), QString());
    QCOMPARE(frmMain->Edt_BoothType->text(), QString());
    QCOMPARE(frmMain->Edt_LOCATION_->text(), QString());
    QCOMPARE(frmMain->edt_RouteName->text(), QString());
    QCOMPARE(frmMain->edt_RouteOpt->text(), QString());
    QCOMPARE(DmQ740->counts().n[ovex::kCoin1], 0);
    QCOMPARE(DmQ740->counts().n[ovex::kBN100], 0);
    QVERIFY(!DmQ740->editMode());
    // Label9 shows the job's total, the earlier row's 1 plus this row's total, formatted by
    // FillComma.
    QCOMPARE(frmMain->Label9->text(), FillComma(QString::number(1 + amountCoin + amountBN)));
    QVERIFY(errors().isEmpty());
    // QTRY_VERIFY keeps polling, because the window deletes itself through the event loop after it
    // closes.
    QTRY_VERIFY(frmInsert_coin_BN == nullptr); // the window freed itself
}

void TestHandEntry::slipCarriesOperatorIdAndRawType() {
    // One receipt of the route, so the entry has a bag to count against.
    m_inst->addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 3);
    startWithPrinter();

    // Seven counts fill Edit1 to Edit7: one 1-baht coin, two 10-baht coins and one 100-baht note.
    enter({"1", "0", "0", "2", "0", "0", "1"});

    CountSlipValues v;
    v.operatorId = QStringLiteral("0042");
    v.routeName = QStringLiteral("R01");
    v.boothId = QStringLiteral("1234");
    v.boothTypeName = QStringLiteral("CAN 12"); // no mapping: printed as typed
    v.counts.n[ovex::kCoin1] = 1;
    v.counts.n[ovex::kCoin10] = 2;
    v.counts.n[ovex::kBN100] = 1;
    v.date = kNow.date();
    v.time = kNow.time();
    // The expected slip is built by the same countSlipText and encoded in CP874, as the printer
    // receives it.
    const QByteArray slip = plat::toCp874(countSlipText(v));
    // readExactly waits up to 2000 ms for exactly the slip's bytes.
    QCOMPARE(m_printer->readExactly(slip.size(), 2000), slip);
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 1);
}

void TestHandEntry::lastBagFinishesRoute() {
    m_inst->addCountRow(
        Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"), kJobPickup, kJobReceive, 4));
    m_inst->addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 2, 1);
    start();

    // The second bag makes Count_num equal to the expected number of bags, which finishes the
    // route and sends one report to preview.
    enter({"5"});

    const QVariantMap r = receipt("R01");
    QCOMPARE(r.value("Count_num").toInt(), 2);
    QCOMPARE(r.value("Status").toString(), QStringLiteral("finish"));
    QVERIFY(r.value("Bag_equ").toBool());
    QCOMPARE(m_previews.size(), 1);
    // The finished route's sum holds both rows and is stored together with them.
    const QList<QVariantMap> sums = Installation::rows(QStringLiteral("TbRoute_Sum"));
    QCOMPARE(sums.size(), 1);
    // The route sum holds 4 + 5 = 9 one-baht coins.
    QCOMPARE(sums.first().value("coin1").toInt(), 9);
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 2);
    // The stock grows by 5 only, since the fixture row was inserted directly and never added to
    // the stock.
    QCOMPARE(Installation::stock().value("C1").toInt(), 5);
}

void TestHandEntry::routeWithoutReceiptIsStillStored() {
    // The only receipt belongs to R77, so route R01 has no receipt at all.
    m_inst->addBagReceipt(QStringLiteral("R77"), kJobPickup, kJobReceive, 3);
    start();

    enter({"0", "0", "0", "0", "0", "0", "2"});

    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().value("Route_Name").toString(), QStringLiteral("R01"));
    // Edit7 holds two 100-baht notes, giving 200.
    QCOMPARE(Installation::stock().value("Total_BN").toInt(), 200);
    QCOMPARE(Installation::stock().value("Money_in_room").toInt(), 200);
    // The other route's receipt is left untouched.
    QCOMPARE(receipt("R77").value("Count_num").toInt(), 0);
    // No warning and no reject signal: the counts were typed in.
    QVERIFY(plat::MessageHook::messages().isEmpty());
}

void TestHandEntry::badCountStoresNothing_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("text");
    // Each row names the edit, 1 to 9, that receives the bad text.
    QTest::newRow("letters in the 1 baht coins") << 1 << "abc";
    QTest::newRow("emptied 1000 baht notes") << 9 << "";
    QTest::newRow("decimal 50 baht notes") << 6 << "1.5";
}

void TestHandEntry::badCountStoresNothing() {
    QFETCH(int, edit);
    QFETCH(QString, text);
    setStock(*m_inst, 1, 2, 5, 10, 20);
    m_inst->addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 3);
    startWithPrinter();
    const QVariantMap before = Installation::stock();

    bool stayedOpen = false;
    ModalDriver::onNext([&](QWidget* w) {
        // A valid count is typed first, so the failure comes only from the bad edit.
        ModalDriver::setText(w, QStringLiteral("Edit1"), QStringLiteral("3"));
        ModalDriver::setText(w, QStringLiteral("Edit%1").arg(edit), text);
        ModalDriver::clickButton(w, QStringLiteral("Save"));
        // A failed save leaves the window open; it is closed explicitly so that
        // openHandEntryWindow can return.
        stayedOpen = w->isVisible();
        ModalDriver::closeWindow(w);
    });
    openHandEntryWindow(frmMain);
    QVERIFY(ModalDriver::failures().isEmpty());

    QVERIFY(stayedOpen);
    // Exactly one error, with the same text that invalidIntegerMessage builds for the bad input.
    QCOMPARE(errors(), QStringList{plat::invalidIntegerMessage(text)});
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    QCOMPARE(Installation::stock(), before);
    QCOMPARE(receipt("R01").value("Count_num").toInt(), 0);
    // Nothing arrives at the printer within 200 ms.
    QCOMPARE(m_printer->readAvailable(200), QByteArray());
    QCOMPARE(frmMain->Edt_BoothID->text(), QStringLiteral("1234"));
}

// The row, the stock and the bag progress are one unit: when the stock cannot be written the row is not kept.
void TestHandEntry::failedStockKeepsNothing() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 3);
    start();
    // The stock table is dropped after start(), so the window opens normally and only the stock
    // write fails.
    m_inst->exec(QStringLiteral("drop table tbMoney_in_room"));

    bool stayedOpen = false;
    ModalDriver::onNext([&](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("Edit1"), QStringLiteral("3"));
        ModalDriver::clickButton(w, QStringLiteral("Save"));
        stayedOpen = w->isVisible();
        ModalDriver::closeWindow(w);
    });
    openHandEntryWindow(frmMain);
    QVERIFY(ModalDriver::failures().isEmpty());

    QVERIFY(stayedOpen);
    QCOMPARE(errors().size(), 1);
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    // The data module's count query holds no row either, so neither the table nor the query kept
    // the new count.
    QCOMPARE(DmQ740->QrCount->recordCount(), 0);
    QCOMPARE(receipt("R01").value("Count_num").toInt(), 0);
    QVERIFY(!DmQ740->editMode());
    QCOMPARE(frmMain->Edt_BoothID->text(), QStringLiteral("1234"));
}

void TestHandEntry::enterWalksTheEdits() {
    start();
    // Created directly rather than through openHandEntryWindow, so that keys can be sent to it
    // while the test keeps control.
    auto* w = new TfrmInsert_coin_BN(frmMain);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QLineEdit* const order[] = {w->Edit1, w->Edit2, w->Edit3, w->Edit4, w->Edit5,
                                w->Edit6, w->Edit7, w->Edit8, w->Edit9};
    QCOMPARE(QApplication::focusWidget(), w->Edit1);
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(order[i]->text(), QStringLiteral("0"));
        QTest::keyClick(order[i], Qt::Key_Return);
        // After Edit9, Return moves the focus to the Save button.
        QWidget* next = i < 8 ? static_cast<QWidget*>(order[i + 1]) : w->RzBitBtn2;
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // Enter moves on; it does not save.
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    w->close();
    // Closing without saving still frees the window.
    QTRY_VERIFY(frmInsert_coin_BN == nullptr);
}

void TestHandEntry::closingStoresNothing() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 3);
    start();
    const QVariantMap before = Installation::stock();
    ModalDriver::onNext([](QWidget* w) {
        // A count is typed and the window is closed without Save.
        ModalDriver::setText(w, QStringLiteral("Edit4"), QStringLiteral("8"));
        ModalDriver::closeWindow(w);
    });
    openHandEntryWindow(frmMain);
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    QCOMPARE(Installation::stock(), before);
    QCOMPARE(frmMain->Edt_BoothID->text(), QStringLiteral("1234"));
    QTRY_VERIFY(frmInsert_coin_BN == nullptr);
}

// The booth is looked up in the main window, then its counts are typed in: the row's collector is that of the
// receipt of the booth's route and service date, not of the receipt the lookup leaves the cursor on (the first
// of the table). The next booth of the route is stored the same way.
void TestHandEntry::collectorOfTheBoothsReceipt() {
    const auto receiptOf = [this](const QString& route, const QString& pickup, const QString& picker) {
        m_inst->insertRow(QStringLiteral("TbBagRcv"), {{QStringLiteral("Route_name"), route},
                                                       {QStringLiteral("Pickup_date"), pickup},
                                                       {QStringLiteral("Receive_date"), kJobReceive},
                                                       {QStringLiteral("Receive_num"), 5},
                                                       {QStringLiteral("Count_num"), 0},
                                                       {QStringLiteral("Status"), QStringLiteral("not finish")},
                                                       {QStringLiteral("Picker_name"), picker}});
    };
    // The receipt of route "R" comes first in the table, which is where the lookup leaves the
    // receipt cursor.
    receiptOf(QStringLiteral("R"), kJobPickup, QStringLiteral("-"));
    // A receipt of the same route under another service date, with a different picker, which the
    // entry must not use.
    receiptOf(QStringLiteral("R01"), QStringLiteral("2024/01/03"), QStringLiteral("สมปอง"));
    // The booth's own receipt; its picker is the one both stored rows must carry.
    receiptOf(QStringLiteral("R01"), kJobPickup, QStringLiteral("สมศรี"));
    receiptOf(QStringLiteral("R02"), kJobPickup, QStringLiteral("สมชาย"));
    const auto booth = [this](const QString& id, const QString& route) {
        m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("BoothID"), id},
                                                            {QStringLiteral("Route_Name"), route},
                                                            {QStringLiteral("BoothType"), QStringLiteral("CAN")},
                                                            {QStringLiteral("Location"), QStringLiteral("ตลาดสด")},
                                                            {QStringLiteral("Route_opt"), QStringLiteral("-")}});
    };
    booth(QStringLiteral("1001"), QStringLiteral("R01"));
    booth(QStringLiteral("1002"), QStringLiteral("R01"));
    start();
    // The service date that selects the receipt at index 2 instead of the one at index 1.
    frmMain->FServiceDate = kJobPickup;
    frmMain->FRouteInBagList = true;

    // Looked up as the keypad or the operator leaves it, then typed in with the keys and saved.
    const auto handEntry = [](const QString& id, const QString& coins) {
        frmMain->Edt_BoothID->setText(id);
        // Runs the booth lookup as the timer would, then stops the timer again so that the lookup
        // does not run on its own between steps.
        frmMain->Timer1Timer();
        frmMain->Timer1->setEnabled(false);
        ModalDriver::onNext([coins](QWidget* w) {
            // The keys go to the widget that has focus when the window opens, Edit1, so the typed
            // text becomes the 1-baht count.
            QTest::keyClicks(w->focusWidget(), coins);
            ModalDriver::clickButton(w, QStringLiteral("Save"));
        });
        // SpeedButton4 opens the hand entry window, and the handler queued above runs in it.
        frmMain->SpeedButton4->click();
        QVERIFY(ModalDriver::failures().isEmpty());
    };
    handEntry(QStringLiteral("1001"), QStringLiteral("3"));
    handEntry(QStringLiteral("1002"), QStringLiteral("4"));

    QVERIFY(plat::MessageHook::messages().isEmpty());
    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).value("BoothID").toString(), QStringLiteral("1001"));
    QCOMPARE(stored.at(0).value("Coin1").toInt(), 3);
    QCOMPARE(stored.at(0).value("Picker_name").toString(), QStringLiteral("สมศรี"));
    QCOMPARE(stored.at(1).value("BoothID").toString(), QStringLiteral("1002"));
    QCOMPARE(stored.at(1).value("Coin1").toInt(), 4);
    QCOMPARE(stored.at(1).value("Picker_name").toString(), QStringLiteral("สมศรี"));
    // The bag progress went to the same receipt.
    const QList<QVariantMap> receipts = Installation::rows(QStringLiteral("TbBagRcv"));
    // Index 1 is the receipt under the other service date, index 2 is the booth's own; both booths
    // were counted against index 2.
    QCOMPARE(receipts.at(1).value("Count_num").toInt(), 0);
    QCOMPARE(receipts.at(2).value("Count_num").toInt(), 2);
}

// Booth 1234 was counted already in the job: Save asks, in Thai and then English, whether this is another bag of
// it. Yes stores the second bag with its slip and stock; No stores, prints and moves nothing, says so, and leaves
// the window open with the counts typed.
void TestHandEntry::boothCountedBeforeAsks_data() {
    QTest::addColumn<bool>("anotherBag");
    QTest::newRow("another bag of the booth") << true;
    QTest::newRow("the same bag again") << false;
}

void TestHandEntry::boothCountedBeforeAsks() {
    QFETCH(bool, anotherBag);
    // The stock starts with the earlier row's three 1-baht coins.
    setStock(*m_inst, 3, 0, 0, 0, 0);
    m_inst->addCountRow(
        Installation::countRow(1, QStringLiteral("1234"), QStringLiteral("R01"), kJobPickup, kJobReceive, 3));
    // The receipt expects 4 bags and has 1 counted, so a stored second bag takes it to 2.
    m_inst->addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 4, 1);
    startWithPrinter();
    const QVariantMap before = Installation::stock();

    // The answer queued for the question: true is Yes, another bag.
    plat::MessageHook::queueAnswer(anotherBag);
    bool stayedOpen = false;
    QString coinsLeft;
    ModalDriver::onNext([&](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("Edit1"), QStringLiteral("5"));
        ModalDriver::setText(w, QStringLiteral("Edit7"), QStringLiteral("2"));
        ModalDriver::clickButton(w, QStringLiteral("Save"));
        stayedOpen = w->isVisible();
        if (stayedOpen) {
            // Read back to show that the typed count is still in the window after No.
            coinsLeft = w->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text();
            ModalDriver::closeWindow(w);
        }
    });
    openHandEntryWindow(frmMain);
    QVERIFY(ModalDriver::failures().isEmpty());

    const QStringList questions = plat::MessageHook::texts(plat::MsgKind::Question);
    QCOMPARE(questions.size(), 1);
    // The English text follows the Thai one, so it must start after index 0.
    const qsizetype english = questions.first().indexOf(QStringLiteral("Booth 1234 was already counted in this job."));
    QVERIFY(questions.first().startsWith(QStringLiteral("ตู้ 1234 นับไปแล้วในงานนี้")));
    QVERIFY(english > 0);
    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    if (anotherBag) {
        QVERIFY(!stayedOpen);
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.last().value("BoothID").toString(), QStringLiteral("1234"));
        QCOMPARE(stored.last().value("Coin1").toInt(), 5);
        QCOMPARE(stored.last().value("BN100").toInt(), 2);
        // 3 + 5 = 8 one-baht coins.
        QCOMPARE(Installation::stock().value("C1").toInt(), 8);
        // 3 + 5 + 2×100 = 208.
        QCOMPARE(Installation::stock().value("Money_in_room").toInt(), 208);
        QCOMPARE(receipt("R01").value("Count_num").toInt(), 2);
        // The slip of the second bag names the booth.
        QVERIFY(m_printer->readAvailable(2000).contains("1234"));
        QVERIFY(plat::MessageHook::texts(plat::MsgKind::Warning).isEmpty());
        QCOMPARE(frmMain->Edt_BoothID->text(), QString());
    } else {
        QVERIFY(stayedOpen);
        // After No, the typed count is still in Edit1 for the operator.
        QCOMPARE(coinsLeft, QStringLiteral("5"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().value("Coin1").toInt(), 3);
        QCOMPARE(Installation::stock(), before);
        QCOMPARE(receipt("R01").value("Count_num").toInt(), 1);
        QCOMPARE(m_printer->readAvailable(200), QByteArray());
        QCOMPARE(plat::MessageHook::texts(plat::MsgKind::Warning),
                 QStringList{QStringLiteral(
                     "ไม่ได้บันทึกการนับของตู้ 1234 ยอดที่บันทึกไว้แล้วยังคงเดิม\r\n"
                     "The count of booth 1234 was not stored; the count stored before stays as it was.")});
        QCOMPARE(frmMain->Edt_BoothID->text(), QStringLiteral("1234"));
    }
    QVERIFY(errors().isEmpty());
    QTRY_VERIFY(frmInsert_coin_BN == nullptr);
}

// Enter pressed twice on Save for a booth counted before: the first opens the question, the second answers it as
// Enter answers it, No, so the same bag is not stored again; the box that says so is closed with Enter too. The
// real boxes, answered by keys.
void TestHandEntry::enterTwiceOnBoothCountedBefore() {
    // With the hook removed, real QMessageBox windows appear and are answered by keys.
    plat::MessageHook::uninstall();
    m_inst->addCountRow(
        Installation::countRow(1, QStringLiteral("1234"), QStringLiteral("R01"), kJobPickup, kJobReceive, 3));
    m_inst->addBagReceipt(QStringLiteral("R01"), kJobPickup, kJobReceive, 4, 1);
    startWithPrinter();
    const QVariantMap before = Installation::stock();

    QStringList boxes;
    // Records each box's text, makes the box active, and presses Return on its focused widget, or
    // on the box itself if nothing has focus, so that the default button answers.
    const auto pressEnter = [&boxes](QWidget* box) {
        auto* shown = qobject_cast<QMessageBox*>(box);
        QVERIFY(shown);
        boxes << shown->text();
        QApplication::setActiveWindow(box);
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
    };
    bool stayedOpen = false;
    ModalDriver::onNext([&](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("Edit1"), QStringLiteral("5"));
        // Queued before Save is pressed, because the question opens inside the key press and
        // blocks until it is answered.
        ModalDriver::onNext([&](QWidget* question) {
            pressEnter(question);
            // Queued once the question has gone, so that it waits for the box that follows it.
            ModalDriver::onNext(pressEnter);
        });
        auto* save = w->findChild<QPushButton*>(QStringLiteral("RzBitBtn2"));
        QApplication::setActiveWindow(w);
        // Save gets the focus so that Return triggers it, as a second press of Enter would.
        save->setFocus();
        QTest::keyClick(save, Qt::Key_Return);
        // After the No answer and the warning box, the window is still open.
        stayedOpen = w->isVisible();
        ModalDriver::closeWindow(w);
    });
    openHandEntryWindow(frmMain);
    QVERIFY(ModalDriver::failures().isEmpty());

    QVERIFY(stayedOpen);
    QCOMPARE(boxes.size(), 2);
    QVERIFY(boxes.at(0).startsWith(QStringLiteral("ตู้ 1234 นับไปแล้วในงานนี้")));
    QVERIFY(boxes.at(1).startsWith(QStringLiteral("ไม่ได้บันทึกการนับของตู้ 1234")));
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 1);
    QCOMPARE(Installation::stock(), before);
    QCOMPARE(receipt("R01").value("Count_num").toInt(), 1);
    QCOMPARE(m_printer->readAvailable(200), QByteArray());
    QTRY_VERIFY(frmInsert_coin_BN == nullptr);
}

OVEX_APP_TEST_MAIN(TestHandEntry)
#include "tst_handentry.moc"
