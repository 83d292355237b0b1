// Count correction: the row rewritten in place, the room stock moved by the change, the reprinted slip, Exit,
// conversion errors, and the row that was opened being the one rewritten.
#include "core/CountSlip.h"
#include "core/Edition.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/PlatformSettings.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"
#include "receive_edition/ReceiveEdition.h"
#include "records/uBag_Edit.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"
#include "support/Pty.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

// The pickup and receive dates select which count rows the count query shows once start() passes
// them to setCountDates.
const QString kPickup = QStringLiteral("2024/01/04");
const QString kReceive = QStringLiteral("2024/01/05");
// init installs this fixed time on the clock, so slips and written count lines carry 14:15:16 on
// 2024-01-06, and the receive edition's folder name 6_1_2024 is that same day.
const QDateTime kNow(QDate(2024, 1, 6), QTime(14, 15, 16));
// The nine count columns in the order of the window's edits DBEdit6..DBEdit14, worth 1, 2, 5 and
// 10 baht as coins and 20 to 1000 baht as notes.
const char* const kCountFields[] = {"Coin1", "Coin2", "Coin5", "Coin10", "BN20", "BN50", "BN100", "BN500", "BN1000"};

// Error texts recorded by the message hook that init installs. Tests clear or count them to tell
// which step raised each message.
QStringList errors() {
    return plat::MessageHook::texts(plat::MsgKind::Error);
}

// A stored row of booth 1234 counted by operator 0042 in an earlier run of the job.
QVariantMap storedRow(int index, const QList<int>& counts) {
    // counts must hold nine entries, indexed 0..8 in the kCountFields order.
    QVariantMap row =
        Installation::countRow(index, QStringLiteral("1234"), QStringLiteral("R01"), kPickup, kReceive, counts[0],
                               counts[1], counts[2], counts[3], counts[4], counts[5], counts[6], counts[7], counts[8]);
    row[QStringLiteral("BoothType")] = QStringLiteral("CAN 12");
    row[QStringLiteral("MapeBoothType")] = QStringLiteral("CAN");
    row[QStringLiteral("MCTYPE")] = QStringLiteral("Q");
    // The operator who counted the row, kept distinct from the running job's 007 so a test can
    // tell which operator a save or a slip takes.
    row[QStringLiteral("O_id")] = QStringLiteral("ID: 0042");
    row[QStringLiteral("O_name")] = QStringLiteral("Name: สมหญิง");
    row[QStringLiteral("Count_Date")] = QStringLiteral("2024/01/05");
    row[QStringLiteral("RCV_DATE")] = QStringLiteral("2024/01/03");
    return row;
}

} // namespace

class TestCountCorrection : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void savedCorrection_data();
    void savedCorrection();
    void slipReprintedWithRowOperator();
    void boothTextsAreRewritten();
    void exitKeepsRowAndStock();
    void badCountWritesNothing_data();
    void badCountWritesNothing();
    void rowOpenedIsTheRowRewritten();
    void failedStockKeepsStoredRow();
    void removedDatabaseFileRefused();
    void receiveEditionCorrection();
    void receiveEditionBadCountWritesNoLine();

private:
    void start();
    void openPrinter();
    void startWithPrinter();
    // Opens the correction on the count query's row with the given Index and runs action on the window.
    void correct(int index, const std::function<void(QWidget*)>& action);

    std::unique_ptr<Installation> m_inst;
    std::unique_ptr<Pty> m_printer;
};

void TestCountCorrection::init() {
    // Each test gets a fresh installation, so rows, stock and files never leak between tests.
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    // Seeds the first stock row so that Money_in_room and Amount equal the sum of the five
    // columns: 100 + 200 + 500 + 1000 + 5000 = 6800. savedCorrection checks that this sum still
    // holds after a correction.
    m_inst->exec(QStringLiteral("update tbMoney_in_room set C1 = ?, C2 = ?, C5 = ?, C10 = ?, Total_BN = ?, "
                                "Money_in_room = ?, Amount = ? where rowid = (select min(rowid) from tbMoney_in_room)"),
                 {100, 200, 500, 1000, 5000, 6800, 6800});
    plat::MessageHook::install();
    // Fixes the clock so slip times and count-file names are predictable.
    plat::Clock::setNow(kNow);
    ModalDriver::clearFailures();
}

void TestCountCorrection::cleanup() {
    // Modal windows are cancelled first, so that no window still waits on the data module or the
    // installation when they are torn down below.
    ModalDriver::cancelAll();
    endJobState();
    m_printer.reset();
    m_inst.reset();
    plat::MessageHook::uninstall();
    plat::Clock::reset();
    // Removes any edition that a receive-edition test installed, so the next test runs without it.
    ovex::installEdition(nullptr);
}

// The running job's operator is 007; the rows were counted by 0042.
void TestCountCorrection::start() {
    makeMainWindowAndDataModule();
    // Dates go in before the refresh so the count query picks up the rows stored for kPickup and
    // kReceive.
    DmQ740->setCountDates(kPickup, kReceive);
    // The running job's operator captions, which a correction writes into O_id and O_name of the
    // rewritten row.
    frmMain->disp_opt_id->setCaption(QStringLiteral("ID: 007"));
    frmMain->disp_opt_name->setCaption(QStringLiteral("Name: สมศรี"));
    DmQ740->QrCount->refresh();
}

void TestCountCorrection::openPrinter() {
    m_printer = std::make_unique<Pty>();
    QVERIFY(m_printer->isValid());
    // Points the installation's printer at the pseudo-terminal, so the test can read back the
    // bytes that were printed.
    m_inst->usePrinterDevice(m_printer->devicePath());
}

void TestCountCorrection::startWithPrinter() {
    openPrinter();
    startPastPortDelay([this] { start(); });
    // Waits up to 4 seconds for VaComm3 to report open; a slip read before that would find
    // nothing.
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->VaComm3->isOpen(); }, 4000));
}

void TestCountCorrection::correct(int index, const std::function<void(QWidget*)>& action) {
    // Moves the count query to the row to be corrected; the window takes the row the query is on
    // when it opens.
    QVERIFY(DmQ740->QrCount->locate(QStringLiteral("Index"), {index}));
    // The handler is registered before opening because openCountCorrectionWindow blocks while the
    // window is shown modal; the driver runs the handler on the window once it appears.
    ModalDriver::onNext([action](QWidget* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("แก้ไขข้อมูล"));
        action(w);
    });
    openCountCorrectionWindow(frmMain);
    QVERIFY(ModalDriver::failures().isEmpty());
    // Waits until the window has been destroyed, so that later checks see the state after it has
    // closed.
    QTRY_VERIFY(frmBag_Edit == nullptr);
}

void TestCountCorrection::savedCorrection_data() {
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<QList<int>>("corrected");
    // Stock columns hold baht values, not counts, so each entry is the change in count times the
    // face value.
    QTest::addColumn<QList<int>>("stockChange"); // C1, C2, C5, C10, Total_BN

    const QList<int> base{4, 3, 3, 2, 1, 1, 10, 1, 1};
    QTest::newRow("nothing changed") << base << base << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("100 baht notes 10 to 8")
        << base << QList<int>{4, 3, 3, 2, 1, 1, 8, 1, 1} << QList<int>{0, 0, 0, 0, -200};
    // Two more 5 baht coins: 2 x 5 = +10 in C5.
    QTest::newRow("5 baht coins 3 to 5") << base << QList<int>{4, 3, 5, 2, 1, 1, 10, 1, 1}
                                         << QList<int>{0, 0, 10, 0, 0};
    QTest::newRow("every kind moved, up and down")
        << base << QList<int>{1, 5, 0, 7, 0, 3, 10, 0, 2} << QList<int>{-3, 4, -15, 50, -20 + 100 - 500 + 1000};
}

void TestCountCorrection::savedCorrection() {
    QFETCH(QList<int>, stored);
    QFETCH(QList<int>, corrected);
    QFETCH(QList<int>, stockChange);
    m_inst->addCountRow(storedRow(1, stored));
    // A second row that must stay exactly as it is, showing that the correction rewrites one row
    // in place rather than appending or touching its neighbour.
    m_inst->addCountRow(Installation::countRow(2, QStringLiteral("5678"), QStringLiteral("R01"), kPickup, kReceive, 6));
    // A bag receipt marked finish, whose row must be unchanged after the correction.
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 2, 2, QStringLiteral("finish"));
    start();
    const QVariantMap before = Installation::stock();
    const QVariantMap bagBefore = Installation::rows(QStringLiteral("TbBagRcv")).first();

    correct(1, [corrected](QWidget* w) {
        for (int i = 0; i < 9; ++i)
            ModalDriver::setText(w, QStringLiteral("DBEdit%1").arg(i + 6), QString::number(corrected[i]));
        ModalDriver::clickButton(w, QStringLiteral("Save"));
    });

    const QList<QVariantMap> all = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(all.size(), 2);
    const QVariantMap r = all.first();
    for (int i = 0; i < 9; ++i)
        QCOMPARE(r.value(kCountFields[i]).toInt(), corrected[i]);
    // For the base counts: coins 4 + 6 + 15 + 20 = 45 and notes 20 + 50 + 1000 + 500 + 1000 =
    // 2570, so the total is 2615.
    const int coins = corrected[0] + 2 * corrected[1] + 5 * corrected[2] + 10 * corrected[3];
    const int notes =
        20 * corrected[4] + 50 * corrected[5] + 100 * corrected[6] + 500 * corrected[7] + 1000 * corrected[8];
    // The row keeps its own booth, dates and Operator_Name, while O_id and O_name become the
    // running job's operator 007; the amounts are recomputed from the corrected counts.
    const QVariantMap expected = {{"Index", 1},
                                  {"BoothID", "1234"},
                                  {"BoothType", "CAN 12"},
                                  {"MapeBoothType", "CAN"},
                                  {"MCTYPE", "Q"},
                                  {"Operator_Name", "Name: สมหญิง"},
                                  {"Branch_Name", "R01"},
                                  {"Pickup_Date", kPickup},
                                  {"Count_Date", "2024/01/05"},
                                  {"AmountCoin", coins},
                                  {"AmountBN", notes},
                                  {"Total", coins + notes},
                                  {"O_id", "ID: 007"},
                                  {"O_name", "Name: สมศรี"},
                                  {"RCV_DATE", "2024/01/03"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(r.value(it.key()).toString(), it.value().toString());
    QCOMPARE(all.last().value("BoothID").toString(), QStringLiteral("5678"));
    QCOMPARE(all.last().value("Coin1").toInt(), 6);

    const QVariantMap s = Installation::stock();
    const char* const stockFields[] = {"C1", "C2", "C5", "C10", "Total_BN"};
    int sum = 0;
    for (int i = 0; i < 5; ++i) {
        // Each stock column moves by exactly the baht difference between the corrected counts and
        // the stored ones.
        QCOMPARE(s.value(stockFields[i]).toInt(), before.value(stockFields[i]).toInt() + stockChange[i]);
        sum += s.value(stockFields[i]).toInt();
    }
    // The stored totals are recomputed as the sum of the five columns, so they stay consistent
    // with the moved columns.
    QCOMPARE(s.value("Money_in_room").toInt(), sum);
    QCOMPARE(s.value("Amount").toInt(), sum);
    if (stockChange == QList<int>{0, 0, 0, 0, 0})
        QCOMPARE(s, before);

    // A correction does not touch the bag progress.
    QCOMPARE(Installation::rows(QStringLiteral("TbBagRcv")).first(), bagBefore);
    // Edit mode is off after the save, so the next count is appended rather than written over this
    // row.
    QVERIFY(!DmQ740->editMode());
    QVERIFY(errors().isEmpty());
}

void TestCountCorrection::slipReprintedWithRowOperator() {
    m_inst->addCountRow(storedRow(1, {1, 0, 0, 0, 0, 0, 0, 0, 0}));
    startWithPrinter();

    correct(1, [](QWidget* w) {
        // DBEdit9 is the 10 baht coins and DBEdit14 the 1000 baht notes, so the saved counts are
        // 1, 0, 0, 3, 0, 0, 0, 0, 1.
        ModalDriver::setText(w, QStringLiteral("DBEdit9"), QStringLiteral("3"));
        ModalDriver::setText(w, QStringLiteral("DBEdit14"), QStringLiteral("1"));
        ModalDriver::clickButton(w, QStringLiteral("Save"));
    });

    CountSlipValues v;
    v.operatorId = QStringLiteral("0042"); // who counted the row, not the job's operator now
    v.routeName = QStringLiteral("R01");
    v.boothId = QStringLiteral("1234");
    v.boothTypeName = QStringLiteral("CAN 12");
    v.counts.n[ovex::kCoin1] = 1;
    v.counts.n[ovex::kCoin10] = 3;
    v.counts.n[ovex::kBN1000] = 1;
    // The slip's date and time come from the fixed clock, not from the row's Count_Date.
    v.date = kNow.date();
    v.time = kNow.time();
    // The slip is compared byte for byte, in the code page 874 bytes the printer receives, within
    // 2 seconds.
    const QByteArray slip = plat::toCp874(countSlipText(v));
    QCOMPARE(m_printer->readExactly(slip.size(), 2000), slip);
}

void TestCountCorrection::boothTextsAreRewritten() {
    m_inst->addCountRow(storedRow(1, {1, 0, 0, 0, 0, 0, 0, 0, 0}));
    start();

    correct(1, [](QWidget* w) {
        // The window opens showing the stored booth and the stored Coin1 count.
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("DBEdit1"))->text(), QStringLiteral("1234"));
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("DBEdit6"))->text(), QStringLiteral("1"));
        ModalDriver::setText(w, QStringLiteral("DBEdit1"), QStringLiteral("1243"));
        ModalDriver::setText(w, QStringLiteral("DBEdit2"), QStringLiteral("R02"));
        ModalDriver::setText(w, QStringLiteral("DBEdit3"), QStringLiteral("SNACK"));
        ModalDriver::setText(w, QStringLiteral("DBEdit4"), QStringLiteral("สมหมาย"));
        ModalDriver::setText(w, QStringLiteral("DBEdit5"), QStringLiteral("หน้าวัด"));
        ModalDriver::clickButton(w, QStringLiteral("Save"));
    });

    const QVariantMap r = Installation::rows(QStringLiteral("Tbcount")).first();
    QCOMPARE(r.value("BoothID").toString(), QStringLiteral("1243"));
    QCOMPARE(r.value("Route_Name").toString(), QStringLiteral("R02"));
    // A changed route is written to both Route_Name and Branch_Name.
    QCOMPARE(r.value("Branch_Name").toString(), QStringLiteral("R02"));
    QCOMPARE(r.value("BoothType").toString(), QStringLiteral("SNACK"));
    // MapeBoothType keeps its stored value even though the booth type text changed.
    QCOMPARE(r.value("MapeBoothType").toString(), QStringLiteral("CAN"));
    QCOMPARE(r.value("Route_OptName").toString(), QStringLiteral("สมหมาย"));
    QCOMPARE(r.value("Location").toString(), QStringLiteral("หน้าวัด"));
}

void TestCountCorrection::exitKeepsRowAndStock() {
    m_inst->addCountRow(storedRow(1, {4, 3, 3, 2, 1, 1, 10, 1, 1}));
    startWithPrinter();
    const QVariantMap rowBefore = Installation::rows(QStringLiteral("Tbcount")).first();
    const QVariantMap before = Installation::stock();

    correct(1, [](QWidget* w) {
        // Edits to both text and counts, including a count set to 0, must all be discarded by
        // Exit.
        ModalDriver::setText(w, QStringLiteral("DBEdit1"), QStringLiteral("9999"));
        ModalDriver::setText(w, QStringLiteral("DBEdit6"), QStringLiteral("40"));
        ModalDriver::setText(w, QStringLiteral("DBEdit12"), QStringLiteral("0"));
        ModalDriver::clickButton(w, QStringLiteral("Exit"));
    });

    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).first(), rowBefore);
    QCOMPARE(Installation::stock(), before);
    // Nothing arrives at the printer within 200 ms, so Exit prints no slip.
    QCOMPARE(m_printer->readAvailable(200), QByteArray());
    // The data module's row shows the stored values too.
    QCOMPARE(DmQ740->QrCount->fieldByName(QStringLiteral("BoothID")).asString(), QStringLiteral("1234"));
    // The query's row is back to the stored values, not to what was typed before Exit.
    QCOMPARE(DmQ740->QrCount->fieldByName(QStringLiteral("Coin1")).asInteger(), 4);
}

void TestCountCorrection::badCountWritesNothing_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::newRow("letters in the 10 baht coins") << "DBEdit9"
                                                  << "ten";
    // An empty edit counts as an invalid number, just as letters or a bare sign do.
    QTest::newRow("emptied 20 baht notes") << "DBEdit10"
                                           << "";
    QTest::newRow("sign only in the 1000 baht notes") << "DBEdit14"
                                                      << "-";
}

void TestCountCorrection::badCountWritesNothing() {
    QFETCH(QString, edit);
    QFETCH(QString, text);
    m_inst->addCountRow(storedRow(1, {4, 3, 3, 2, 1, 1, 10, 1, 1}));
    startWithPrinter();
    const QVariantMap rowBefore = Installation::rows(QStringLiteral("Tbcount")).first();
    const QVariantMap before = Installation::stock();

    bool stayedOpen = false;
    correct(1, [&](QWidget* w) {
        // A valid change made alongside the bad one must not be stored either.
        ModalDriver::setText(w, QStringLiteral("DBEdit6"), QStringLiteral("7"));
        ModalDriver::setText(w, edit, text);
        ModalDriver::clickButton(w, QStringLiteral("Save"));
        // Read before Exit, to show that the failed Save left the window open.
        stayedOpen = w->isVisible();
        ModalDriver::clickButton(w, QStringLiteral("Exit"));
    });

    QVERIFY(stayedOpen);
    // Exactly one message, the invalid-integer text for what was typed.
    QCOMPARE(errors(), QStringList{plat::invalidIntegerMessage(text)});
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).first(), rowBefore);
    QCOMPARE(Installation::stock(), before);
    QCOMPARE(m_printer->readAvailable(200), QByteArray());
    // The next count is appended, not written over this row.
    QVERIFY(!DmQ740->editMode());
}

// A count stored while the window is open moves the count query to the new last row; the save still rewrites the
// row the window was opened on.
void TestCountCorrection::rowOpenedIsTheRowRewritten() {
    m_inst->addCountRow(storedRow(1, {4, 0, 0, 0, 0, 0, 0, 0, 0}));
    m_inst->addCountRow(Installation::countRow(2, QStringLiteral("5678"), QStringLiteral("R01"), kPickup, kReceive, 6));
    start();

    correct(1, [](QWidget* w) {
        // Stores a new count directly while the window is open; this appends row 3 and moves the
        // count query to it.
        DmQ740->SaveData_To_Database(
            QStringLiteral("7777"), QStringLiteral("CAN"), QStringLiteral("CAN"), QStringLiteral("R01"),
            QStringLiteral("-"), QStringLiteral("-"), ovex::BoothCounts{{9, 0, 0, 0, 0, 0, 0, 0, 0}},
            QStringLiteral("-"), QStringLiteral(" สมศรี"), QStringLiteral("R01"), kPickup, QStringLiteral("2024/01/06"),
            QStringLiteral("ID: 007"), QStringLiteral("Name: สมศรี"), kReceive);
        // The Save that follows must still rewrite row 1, the row the window was opened on.
        ModalDriver::setText(w, QStringLiteral("DBEdit6"), QStringLiteral("5"));
        ModalDriver::clickButton(w, QStringLiteral("Save"));
    });

    const QList<QVariantMap> all = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[0].value("BoothID").toString(), QStringLiteral("1234"));
    QCOMPARE(all[0].value("Coin1").toInt(), 5);
    QCOMPARE(all[1].value("Coin1").toInt(), 6);
    QCOMPARE(all[2].value("BoothID").toString(), QStringLiteral("7777"));
    QCOMPARE(all[2].value("Index").toInt(), 3);
    QCOMPARE(all[2].value("Coin1").toInt(), 9);
    // 101 is the 100 seeded in init plus the correction's move from 4 to 5 one-baht coins.
    QCOMPARE(Installation::stock().value("C1").toInt(), 101);
}

// The rewritten row and the stock move are one unit; a failed save leaves the next count appending.
void TestCountCorrection::failedStockKeepsStoredRow() {
    m_inst->addCountRow(storedRow(1, {4, 3, 3, 2, 1, 1, 10, 1, 1}));
    start();
    const QVariantMap rowBefore = Installation::rows(QStringLiteral("Tbcount")).first();
    // Dropping the stock table makes the stock part of the save fail after the form has been
    // accepted.
    m_inst->exec(QStringLiteral("drop table tbMoney_in_room"));

    correct(1, [](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("DBEdit6"), QStringLiteral("9"));
        ModalDriver::clickButton(w, QStringLiteral("Save"));
        // The failed save leaves the window open, so Exit is needed to close it.
        ModalDriver::clickButton(w, QStringLiteral("Exit"));
    });

    QCOMPARE(errors().size(), 1);
    // Told in the room's words, Thai first: what was not stored, and that the stored count stays.
    QVERIFY2(errors().first().startsWith(QStringLiteral("ไม่ได้บันทึกการแก้ไขการนับของตู้ 1234 ข้อมูลเดิมยังอยู่ครบ\r\nสาเหตุ: ")) &&
                 errors().first().contains(QStringLiteral("\r\nThe correction of booth 1234 was not stored")),
             qPrintable(errors().first()));
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).first(), rowBefore);
    QVERIFY(!DmQ740->editMode());
    // The query's row shows the stored 4 again, not the 9 typed before the failed save.
    QCOMPARE(DmQ740->QrCount->fieldByName(QStringLiteral("Coin1")).asInteger(), 4);
}

// The database file removed under the running program: a correction committed there would be gone when the
// program ends, so Save is refused with the file named, nothing is printed, and the next Save is refused too.
void TestCountCorrection::removedDatabaseFileRefused() {
    m_inst->addCountRow(storedRow(1, {4, 3, 3, 2, 1, 1, 10, 1, 1}));
    openPrinter();
    start();
    // This wait allows up to 20 seconds, longer than the 4 that startWithPrinter allows.
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->VaComm3->isOpen(); }, 20000));
    QVERIFY(QFile::remove(plat::Database::aliasFile(plat::kMainAlias)));

    // The second pass shows that a refused Save does not clear the condition; the hook is cleared
    // each time, so each pass counts only its own message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        plat::MessageHook::clear();
        correct(1, [](QWidget* w) {
            ModalDriver::setText(w, QStringLiteral("DBEdit6"), QStringLiteral("9"));
            ModalDriver::clickButton(w, QStringLiteral("Save"));
            ModalDriver::clickButton(w, QStringLiteral("Exit"));
        });
        const QStringList shown = errors();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(QStringLiteral("is no longer there")), qPrintable(shown.first()));
        // A refused Save prints nothing.
        QVERIFY(m_printer->readAvailable(200).isEmpty());
        QVERIFY(!DmQ740->editMode());
    }
}

// ---- The second edition ----

// Booth 1234 of R01, counted by operator 0042, corrected while it is not the last row. The first Save finds no
// count file of R01 today: the input/output error, and nothing is written, rewritten or printed. Once the file is
// there, Save rewrites the row with 125 coins, appends the line with the edit as typed, prints the slip and never
// touches the room stock.
void TestCountCorrection::receiveEditionCorrection() {
    ovex::installEdition(receive::makeEdition());
    m_inst->addCountRow(storedRow(1, {4, 3, 3, 2, 1, 1, 10, 1, 1}));
    m_inst->addCountRow(Installation::countRow(2, QStringLiteral("5678"), QStringLiteral("R01"), kPickup, kReceive, 6));
    // Here the bag receipt is not marked finish.
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 3, 2);
    openPrinter();
    // Only the data folder is created; no count file exists yet, so the first Save cannot find
    // C_R01.txt.
    QVERIFY(QDir().mkpath(plat::PlatformSettings::dataFolder()));
    start();
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->VaComm3->isOpen(); }, 4000));
    const QVariantMap stockBefore = Installation::stock();
    const QList<QVariantMap> rowsBefore = Installation::rows(QStringLiteral("Tbcount"));
    // The folder 6_1_2024 is day, month and year of kNow without leading zeros.
    const QString file = QDir(plat::PlatformSettings::dataFolder()).filePath(QStringLiteral("6_1_2024/C_R01.txt"));

    bool stayedOpen = false;
    QStringList errorsAtFirst;
    QList<QVariantMap> rowsAfterFirst;
    // Set to true so that the check after the window closes proves the first Save actually turned
    // edit mode off.
    bool editModeAfterFirst = true;
    correct(1, [&](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("DBEdit6"), QStringLiteral("7"));
        ModalDriver::clickButton(w, QStringLiteral("Save"));
        stayedOpen = w->isVisible();
        errorsAtFirst = errors();
        rowsAfterFirst = Installation::rows(QStringLiteral("Tbcount"));
        editModeAfterFirst = DmQ740->editMode();

        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier line\r\n");
        earlier.close();
        // Typed with a leading zero, which the written line keeps as "0125" while the row stores
        // 125.
        ModalDriver::setText(w, QStringLiteral("DBEdit6"), QStringLiteral("0125"));
        ModalDriver::clickButton(w, QStringLiteral("Save"));
    });

    QVERIFY(stayedOpen);
    QCOMPARE(errorsAtFirst.size(), 1);
    QVERIFY2(errorsAtFirst.first().contains(QStringLiteral("C_R01.txt")), qPrintable(errorsAtFirst.first()));
    QCOMPARE(rowsAfterFirst, rowsBefore);
    QVERIFY(!editModeAfterFirst);

    // The only error is the one from the first Save, so the second Save raised none.
    QCOMPARE(errors().size(), 1);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The new line is appended after the existing content. It carries the row's count, receive and
    // pickup dates, the clock's time, and the counter 0042.
    QCOMPARE(written.readAll(), QByteArray("earlier line\r\n"
                                           ":2024/01/05|14:15:16|2024/01/03|2024/01/04|R01|1234|0042|C1:0125|C2:3|"
                                           "C5:3|C10:2|BN20:1|BN50:1|BN100:10|BN500:1|BN1000:1|@\r\n"));
    const QList<QVariantMap> all = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.first().value("Index").toInt(), 1);
    QCOMPARE(all.first().value("Coin1").toInt(), 125);
    QCOMPARE(all.first().value("Route_Name").toString(), QStringLiteral("R01"));
    // The row takes the running job's operator, while the written line and the slip keep 0042.
    QCOMPARE(all.first().value("O_id").toString(), QStringLiteral("ID: 007"));
    // The second row is untouched and the stock does not move in this edition.
    QCOMPARE(all.last(), rowsBefore.last());
    QCOMPARE(Installation::stock(), stockBefore);
    QVERIFY(!DmQ740->editMode());

    // The printer's first bytes are the slip of the stored correction: the failed Save printed nothing.
    CountSlipValues v;
    v.operatorId = QStringLiteral("0042");
    v.routeName = QStringLiteral("R01");
    v.boothId = QStringLiteral("1234");
    v.boothTypeName = QStringLiteral("CAN 12");
    v.counts.n[ovex::kCoin1] = 125;
    v.counts.n[ovex::kCoin2] = 3;
    v.counts.n[ovex::kCoin5] = 3;
    v.counts.n[ovex::kCoin10] = 2;
    v.counts.n[ovex::kBN20] = 1;
    v.counts.n[ovex::kBN50] = 1;
    v.counts.n[ovex::kBN100] = 10;
    v.counts.n[ovex::kBN500] = 1;
    v.counts.n[ovex::kBN1000] = 1;
    v.date = kNow.date();
    v.time = kNow.time();
    const QByteArray slip = plat::toCp874(countSlipText(v));
    QCOMPARE(m_printer->readExactly(slip.size(), 2000), slip);
}

// A count edit that is no whole number stops the second edition's Save before anything is written: no line for a
// correction that is not stored, the row as it was, the window open.
void TestCountCorrection::receiveEditionBadCountWritesNoLine() {
    ovex::installEdition(receive::makeEdition());
    m_inst->addCountRow(storedRow(1, {4, 3, 3, 2, 1, 1, 10, 1, 1}));
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 3, 1);
    // Loads the installation's settings before dataFolder() is used to build the file path.
    plat::PlatformSettings::load(m_inst->folder());
    const QString file = QDir(plat::PlatformSettings::dataFolder()).filePath(QStringLiteral("6_1_2024/C_R01.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    {
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier line\r\n");
    }
    start();
    const QList<QVariantMap> rowsBefore = Installation::rows(QStringLiteral("Tbcount"));

    bool stayedOpen = false;
    correct(1, [&](QWidget* w) {
        // "1x" is not a whole number, so Save must stop before writing the line, the row or
        // anything else.
        ModalDriver::setText(w, QStringLiteral("DBEdit6"), QStringLiteral("1x"));
        ModalDriver::clickButton(w, QStringLiteral("Save"));
        stayedOpen = w->isVisible();
        ModalDriver::clickButton(w, QStringLiteral("Exit"));
    });
    QVERIFY(stayedOpen);
    QCOMPARE(errors().size(), 1);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The file still holds only the line that was there before.
    QCOMPARE(written.readAll(), QByteArray("earlier line\r\n"));
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")), rowsBefore);
    QVERIFY(!DmQ740->editMode());
}

OVEX_APP_TEST_MAIN(TestCountCorrection)
#include "tst_countcorrection.moc"
