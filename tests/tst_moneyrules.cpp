// The room's money against what a real counting room does to it: every writer of the room stock keeps what
// another program stored meanwhile, count rows are numbered from the stored table, impossible counts are refused
// on every path, a count whose write fails says at once that it was not stored, and the hand entry commits
// before its slip and its route sheet leave the program.
#include "books/uSpend.h"
#include "books/uaccount.h"
#include "core/CountLimits.h"
#include "core/CountSlip.h"
#include "core/Edition.h"
#include "core/Q740Frame.h"
#include "core/Schema.h"
#include "core/WriteFailure.h"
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
#include "receive_edition/ReceiveEdition.h"
#include "receive_edition/uReceive.h"
#include "records/uAddwork.h"
#include "records/uBag_Edit.h"
#include "records/uInsert_coin_BN.h"
#include "records/uchang_money.h"
#include "shell/uInsert_BN.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"
#include "support/Pty.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

// Pickup and receive dates shared by every count row, bag receipt and startJobState call in this
// file, so all of them carry one job's pair of dates.
const QString kPickup = QStringLiteral("2024/01/05");
const QString kReceive = QStringLiteral("2024/01/06");
// Fixed clock time set in init; the payout in act is saved for its date.
const QDateTime kNow(QDate(2024, 1, 6), QTime(10, 20, 30));
// Name of the archive table of a closed route; it is a number, which is why archiveRows writes it
// quoted as "1" in its select.
const QString kArchive = QStringLiteral("1");

// Runs one statement through a connection of its own, as a second program on the same installation would.
bool otherProgram(const QString& sql, const QVariantList& values = {}) {
    // A fixed connection name; the connection is removed again before each call returns, so the
    // next call can add it under the same name.
    const QString name = QStringLiteral("other-program");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(plat::Database::aliasFile(plat::kMainAlias));
        // Waits up to 10 s on a locked file instead of failing at once, since the program under
        // test has its own connection open on the same file.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant& v : values)
                q.addBindValue(v);
            // ok stays false when the file does not open and becomes false when the statement
            // fails; only a failed statement is logged, with SQLite's error text.
            ok = q.exec();
            if (!ok)
                qWarning() << q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Another program stores a booth of 1000 baht in 2-baht coins and 5000 baht in notes.
bool otherProgramRaisesStock() {
    // The stock fields hold baht, not pieces: the 1180 of init is 10 + 20 + 50 + 100 + 1000. The
    // change adds 2000 to C2 and 5000 to Total_BN, and their sum, 7000, to both Money_in_room and
    // Amount, on the first stock row only.
    return otherProgram(QStringLiteral("update tbMoney_in_room set C2 = C2 + 2000, Total_BN = Total_BN + 5000, "
                                       "Money_in_room = Money_in_room + 7000, Amount = Amount + 7000 "
                                       "where rowid = (select min(rowid) from tbMoney_in_room)"));
}

QList<int> stockValues() {
    // Six stock fields in a fixed order, which every expected list in the tests follows; a field
    // missing from the map reads as 0. Amount and C1_Black are left out and checked on their own.
    const QVariantMap s = Installation::stock();
    QList<int> out;
    for (const char* f : {"C1", "C2", "C5", "C10", "Total_BN", "Money_in_room"})
        out.append(s.value(QLatin1String(f)).toInt());
    return out;
}

QString body(int c1, int c2, int c5, int c10) {
    // The four coin counts go in as text to build a test frame; only the frame's body is returned,
    // the form process_data takes.
    QString a = QString::number(c1), b = QString::number(c2), c = QString::number(c5), d = QString::number(c10);
    return q740::frameBody(buildTestFrame(a, b, c, d));
}

QStringList messages(plat::MsgKind kind) {
    // Keeps the order in which the messages were recorded, so a test can compare the whole list of
    // one kind or check that exactly one came.
    QStringList texts;
    for (const plat::RecordedMessage& m : plat::MessageHook::messages())
        if (m.kind == kind)
            texts.append(m.text);
    return texts;
}

QList<QVariantMap> archiveRows() {
    QList<QVariantMap> out;
    // Reads through the archive alias's own connection; the numeric table name needs the quotes.
    QSqlQuery q(plat::Database::connection(plat::kArchiveAlias));
    q.exec(QStringLiteral("select * from \"1\" order by rowid"));
    while (q.next()) {
        QVariantMap m;
        // Each row becomes a map from field name to value, so the rows of a table compare whole
        // with QCOMPARE before and after an entry.
        for (int i = 0; i < q.record().count(); ++i)
            m.insert(q.record().fieldName(i), q.value(i));
        out.append(m);
    }
    return out;
}

// The archive table of a closed route, with zero-count rows of booths 1111 and 2222.
void makeArchive() {
    // Creates the archive table with the count fields. The two rows get booth IDs 1111 * 1 = 1111
    // and 1111 * 2 = 2222 and no counts, so correcting either one starts from zero.
    plat::Database::exec(plat::kArchiveAlias, ovex::createTableSql({kArchive, ovex::countFields(), {}}));
    for (int i = 1; i <= 2; ++i) {
        Installation::insertRowInto(
            plat::kArchiveAlias, QStringLiteral("1"),
            Installation::countRow(i, QString::number(1111 * i), QStringLiteral("R01"), kPickup, kReceive));
    }
}

QLineEdit* lineEdit(QWidget* w, const QString& name) {
    // Returns null when the window has no edit of that name.
    return w->findChild<QLineEdit*>(name);
}

// The nine count edits of the archive windows, in count order.
QList<QLineEdit*> archiveEdits(QWidget* w) {
    QList<QLineEdit*> out;
    // Same order as the kind index 0 .. 8 used by the test data, so archiveEdits(w)[6] is the
    // 100-baht note edit and [8] the 1000-baht one.
    for (const char* n :
         {"edt_C1", "edt_C2", "edt_C5", "edt_C10", "edt_BN20", "edt_BN50", "edt_BN100", "edt_BN500", "edt_BN1000"})
        out.append(lineEdit(w, QLatin1String(n)));
    return out;
}

// Each writer of the room stock that the tests drive. Data rows carry it as an int and the tests
// cast it back with Writer(...). act drives every writer but MoneyReceiveFromBag; enterCounts
// drives every one but Payout and NewDay.
enum Writer {
    Pipeline,
    HandEntry,
    CountCorrection,
    ArchiveAddition,
    ArchiveCorrection,
    MoneyReceive, // money straight into the coin room
    Payout,
    NewDay,
    MoneyReceiveFromBag
};

// A frame body of the counting machine with the four coin counts.
QString machineBody(const QList<qint64>& coins) {
    // Pads each coin count to nine digits with leading zeros; rightJustified does not cut a longer
    // text by default, so a ten-digit count stays ten digits in the frame.
    auto part = [](qint64 n) { return QString::number(n).rightJustified(9, QLatin1Char('0')); };
    // Only the four padded coin counts vary from call to call; the rest of the frame text is the
    // same every time.
    const QString frame = QChar(0x02) + QStringLiteral("1") + QChar(0x18) +
                          QStringLiteral("116000.2500000000.5000000001.") + part(coins.at(0)) + QStringLiteral("02.") +
                          part(coins.at(1)) + QStringLiteral("05.") + part(coins.at(2)) + QStringLiteral("10.") +
                          part(coins.at(3)) + QStringLiteral("00.0000000000.0000000000.000000000004201005041604") +
                          QChar(0x03);
    // As in body(), only the frame's body is handed on.
    return q740::frameBody(frame);
}

} // namespace

// Each test builds a fresh installation in init and drops it again in cleanup, so no stock, count
// row or window carries over from one test to the next.
class TestMoneyRules : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    // Each data-driven test has a _data slot that Qt Test runs first to fill the rows its test
    // then runs once each.
    void writeFailureWording_data();
    void writeFailureWording();

    void writersKeepAnotherProgramsStock_data();
    void writersKeepAnotherProgramsStock();
    void countRowNumberedFromStoredTable();

    void countLimits_data();
    void countLimits();
    void pipelineRefusesImpossibleCounts_data();
    void pipelineRefusesImpossibleCounts();
    void banknoteDialogRefusesImpossibleCount_data();
    void banknoteDialogRefusesImpossibleCount();
    void windowsRefuseImpossibleCounts_data();
    void windowsRefuseImpossibleCounts();
    void boothIdLimitAtLookup_data();
    void boothIdLimitAtLookup();
    void everyEntryRefusesTheSameCounts_data();
    void everyEntryRefusesTheSameCounts();
    void everyEntryStoresTheLargestCountExactly_data();
    void everyEntryStoresTheLargestCountExactly();

    void failedWriteSaysCountNotStored_data();
    void failedWriteSaysCountNotStored();
    void stockNeverWraps_data();
    void stockNeverWraps();
    void handEntryCommitsBeforeSlipAndSheet();
    void handEntryFailureSendsNothing();

private:
    // Starts the job with kPickup and kReceive and puts booth 1234 into the main window's booth
    // fields.
    void start();
    // Fills the booth fields as a successful lookup of the given booth would leave them, without
    // running the lookup itself.
    void setBooth(const QString& boothId);
    // Opens a pseudo-terminal and makes it the installation's slip printer.
    void openPrinter();
    // One booth of 3 one-baht coins, 1 ten-baht coin and 1 hundred-baht note (113 baht) through the writer;
    // round 0 or 1.
    void act(Writer writer, int round);
    // A count through the pipeline; the banknote dialog is answered with the given 100-baht notes.
    void count(int c1, int c10, int bn100);
    // A job with receipt R01, count row B1 (4 one-baht coins), an archive table, the slip printer open and the
    // stock emptied; the receive edition for the money-receive window.
    void prepareEntry(Writer writer);
    // The nine count texts (1, 2, 5, 10 baht coins, then the notes) through one entry and its save.
    void enterCounts(Writer writer, const QStringList& texts);

    std::unique_ptr<Installation> m_inst;
    // Pseudo-terminal the installation prints to; tests read its bytes to see whether a slip left
    // the program.
    std::unique_ptr<Pty> m_printer;
    // Open archive table that the archive windows are built on; made only by tests that drive
    // those windows.
    std::unique_ptr<plat::Table> m_archive;
    // Kept across both rounds of act, so the archive addition uses one window for both booths; the
    // QPointer reads null once the window is deleted.
    QPointer<TAddWork> m_addWork;
    // The money-receive window, kept across rounds like m_addWork and deleted in cleanup.
    QPointer<TfrmReceive> m_receive;
    QPointer<Taccount> m_books;
    // Every report document that reached the preview hook, in the order they came.
    QList<plat::ReportDocument> m_previews;
    // Runs inside the preview hook while the preview is being shown; a test sets it to look at the
    // database and the printer at that moment.
    std::function<void()> m_onPreview;
};

void TestMoneyRules::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    // Route detail that lets booth 1234 be looked up to route R01, type CAN.
    m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("BoothID"), QStringLiteral("1234")},
                                                        {QStringLiteral("Route_Name"), QStringLiteral("R01")},
                                                        {QStringLiteral("BoothType"), QStringLiteral("CAN")},
                                                        {QStringLiteral("Location"), QStringLiteral("ตลาดสด")}});
    // The first stock row starts at 10, 20, 50, 100 and 1000 baht, 1180 in total; C1_Black is set
    // to 7 so writersKeepAnotherProgramsStock can check that no writer changes it.
    m_inst->exec(QStringLiteral("update tbMoney_in_room set C1 = 10, C2 = 20, C5 = 50, C10 = 100, Total_BN = 1000, "
                                "Money_in_room = 1180, Amount = 1180, C1_Black = 7 "
                                "where rowid = (select min(rowid) from tbMoney_in_room)"));
    plat::MessageHook::install();
    // Clears whatever was recorded before, so each test's message lists start empty.
    plat::MessageHook::clear();
    plat::Clock::setNow(kNow);
    m_previews.clear();
    m_onPreview = nullptr;
    // Previews are recorded instead of shown; m_onPreview, when set, runs before the hook returns,
    // while the program still waits on the preview.
    plat::setPreviewHook([this](const plat::ReportDocument& doc) {
        m_previews.append(doc);
        if (m_onPreview)
            m_onPreview();
    });
    // Failures left by an earlier test's modal handlers would otherwise show up in this test's
    // failures() checks.
    ModalDriver::clearFailures();
}

void TestMoneyRules::cleanup() {
    // Pending modal handlers go first, then the windows, deleted only if their QPointer still
    // holds them (deleting null does nothing), then the archive table, the job, the printer and
    // last the installation.
    ModalDriver::cancelAll();
    delete m_addWork;
    delete m_receive;
    delete m_books;
    m_archive.reset();
    endJobState();
    m_printer.reset();
    m_inst.reset();
    // Removes the receive edition that some tests install.
    ovex::installEdition(nullptr);
    plat::MessageHook::uninstall();
    plat::Clock::reset();
    plat::clearPreviewHook();
}

void TestMoneyRules::start() {
    startJobState(kPickup, kReceive);
    // The job's dates are also written straight into DmQ740's fields.
    DmQ740->FJobPickupDate = kPickup;
    DmQ740->FJobReceiveDate = kReceive;
    setBooth(QStringLiteral("1234"));
}

void TestMoneyRules::setBooth(const QString& boothId) {
    // Sets the main window's booth fields and DmQ740's booth as a lookup of the booth would.
    frmMain->Edt_BoothType->setText(QStringLiteral("CAN"));
    frmMain->Edt_LOCATION_->setText(QStringLiteral("ตลาดสด"));
    frmMain->edt_RouteName->setText(QStringLiteral("R01"));
    frmMain->Edt_BoothID->setText(boothId);
    DmQ740->FBoothID = boothId;
    frmMain->Timer1->setEnabled(false); // as the lookup leaves the fields
    // Reloads the bag receipts and makes R01's row the current one.
    DmQ740->TbBag->refresh();
    DmQ740->TbBag->locate(QStringLiteral("Route_name"), {QStringLiteral("R01")});
}

void TestMoneyRules::openPrinter() {
    m_printer = std::make_unique<Pty>();
    QVERIFY(m_printer->isValid());
    // From here the installation sends slips to the pty's device; readAvailable on m_printer
    // returns what was sent.
    m_inst->usePrinterDevice(m_printer->devicePath());
}

void TestMoneyRules::count(int c1, int c10, int bn100) {
    // The handler is queued before process_data because the banknote dialog opens during it; it
    // types the 100-baht notes and saves. The 2-baht and 5-baht coins are always 0 here, so
    // count(3, 1, 1) is 3 + 10 + 100 = 113 baht.
    ModalDriver::onNext([bn100](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("EdtBN100"), QString::number(bn100));
        ModalDriver::clickButton(w, QStringLiteral("Btnsave"));
    });
    DmQ740->process_data(body(c1, 0, 0, c10));
}

void TestMoneyRules::act(Writer writer, int round) {
    switch (writer) {
    case Pipeline:
        // The booth fields of the count before are emptied first, as the room waits for them.
        QVERIFY(ModalDriver::waitFor([] { return !DmQ740->Timer4->enabled(); }, 20000));
        setBooth(QStringLiteral("1234"));
        count(3, 1, 1);
        break;
    case HandEntry:
        setBooth(QStringLiteral("1234"));
        // Edit1, Edit4 and Edit7 are the hand entry's 1-baht, 10-baht and 100-baht counts, kinds
        // 0, 3 and 6; RzBitBtn2 saves.
        ModalDriver::onNext([](QWidget* w) {
            ModalDriver::setText(w, QStringLiteral("Edit1"), QStringLiteral("3"));
            ModalDriver::setText(w, QStringLiteral("Edit4"), QStringLiteral("1"));
            ModalDriver::setText(w, QStringLiteral("Edit7"), QStringLiteral("1"));
            ModalDriver::clickButton(w, QStringLiteral("RzBitBtn2"));
        });
        openHandEntryWindow(frmMain);
        break;
    case CountCorrection:
        DmQ740->QrCount->refresh();
        // Round 0 rewrites count row 1 and round 1 rewrites row 2, the two zero rows the test
        // adds, so each round raises the stock by the full 113 baht.
        QVERIFY(DmQ740->QrCount->locate(QStringLiteral("Index"), {round + 1}));
        ModalDriver::onNext([](QWidget* w) {
            // The correction window's count edits start at DBEdit6 for kind 0, so DBEdit9 and
            // DBEdit12 are kinds 3 and 6.
            ModalDriver::setText(w, QStringLiteral("DBEdit6"), QStringLiteral("3"));
            ModalDriver::setText(w, QStringLiteral("DBEdit9"), QStringLiteral("1"));
            ModalDriver::setText(w, QStringLiteral("DBEdit12"), QStringLiteral("1"));
            ModalDriver::clickButton(w, QStringLiteral("RzBitBtn2"));
        });
        openCountCorrectionWindow(frmMain);
        break;
    case ArchiveAddition: {
        // One window for both booths, as the room uses it.
        if (!m_addWork)
            m_addWork = new TAddWork(m_archive.get());
        m_addWork->edt_id->setText(QStringLiteral("1234"));
        // Typing the booth ID fills the route box from the route detail of init; the check makes
        // sure that happened before the save.
        QCOMPARE(m_addWork->edt_route->currentText(), QStringLiteral("R01"));
        const QList<QLineEdit*> edits = archiveEdits(m_addWork);
        edits[0]->setText(QStringLiteral("3"));
        edits[3]->setText(QStringLiteral("1"));
        edits[6]->setText(QStringLiteral("1"));
        m_addWork->Btn_SaveClick();
        break;
    }
    case ArchiveCorrection: {
        // Round 0 corrects the archive row of booth 1111, round 1 that of 2222.
        m_archive->first();
        m_archive->moveBy(round);
        // Unlike the addition window, the correction window is made and deleted within each round.
        QPointer<Tchang_money> w = new Tchang_money(m_archive.get());
        const QList<QLineEdit*> edits = archiveEdits(w);
        edits[0]->setText(QStringLiteral("3"));
        edits[3]->setText(QStringLiteral("1"));
        edits[6]->setText(QStringLiteral("1"));
        w->Btn_SaveClick();
        delete w;
        break;
    }
    case MoneyReceive: {
        // Made on the first round only; with WA_DeleteOnClose off the window stays alive if it
        // closes, and cleanup deletes it.
        if (!m_receive) {
            m_receive = new TfrmReceive;
            m_receive->setAttribute(Qt::WA_DeleteOnClose, false);
            m_receive->show();
            // Timer2 is stopped before any input; from here the window is driven by direct calls
            // only.
            m_receive->Timer2->stop();
            m_receive->RzBitBtn2Click(); // money straight into the coin room
        }
        m_receive->Edit1->setText(QStringLiteral("3"));
        m_receive->Edit4->setText(QStringLiteral("1"));
        // Edit8_ is the 100-baht note edit, kind 6 in enterCounts' edit list.
        m_receive->Edit8_->setText(QStringLiteral("1"));
        m_receive->Btn_SaveClick();
        break;
    }
    case Payout: {
        books::PayoutEntry entry;
        // Nine amounts in count order; 3, 10 and 100 are the booth's baht per kind, and the
        // expected stock shows them lowering Money_in_room only.
        entry.amounts = {3, 0, 0, 10, 0, 0, 100, 0, 0};
        entry.branch = QStringLiteral("ST");
        entry.department = QStringLiteral("KWB");
        books::savePayout(entry, kNow.date());
        break;
    }
    case NewDay:
        // The remaining coins of the day before: 500 baht of 1-baht coins, then 700 baht of 5-baht coins.
        QVERIFY(otherProgram(QStringLiteral("update tbMoney_in_room set %1 = ? where rowid = "
                                            "(select rowid from tbMoney_in_room order by rowid limit 1 offset 5)")
                                 .arg(round == 0 ? QStringLiteral("C1") : QStringLiteral("C5")),
                             {round == 0 ? 500 : 700}));
        // The books window is made once and used for both rounds.
        if (!m_books)
            m_books = new Taccount;
        m_books->Button2Click();
        break;
    case MoneyReceiveFromBag:
        // Reaching it fails the test.
        QFAIL("the money receipt from a bag is driven by enterCounts");
    }
}

// ---- Every writer of the stock keeps what another program stored between its two changes ----

void TestMoneyRules::writersKeepAnotherProgramsStock_data() {
    QTest::addColumn<int>("writer");
    QTest::addColumn<QList<int>>("stock"); // C1, C2, C5, C10, Total_BN, Money_in_room afterwards

    // Start 10, 20, 50, 100, 1000 (1180 in the room); the other program adds 2000 to C2 and 5000 to the notes.
    const QList<int> twoBooths = {16, 2020, 50, 120, 6200, 8406};
    QTest::newRow("count pipeline") << int(Pipeline) << twoBooths;
    QTest::newRow("hand entry") << int(HandEntry) << twoBooths;
    QTest::newRow("count correction") << int(CountCorrection) << twoBooths;
    QTest::newRow("archive addition") << int(ArchiveAddition) << twoBooths;
    QTest::newRow("archive correction") << int(ArchiveCorrection) << twoBooths;
    QTest::newRow("money receive into the coin room") << int(MoneyReceive) << twoBooths;
    // The payout leaves the coin and note fields as they are and lowers only Money_in_room: 1180 +
    // 7000 - 226 = 7954.
    QTest::newRow("payout lowers the room total") << int(Payout) << QList<int>{10, 2020, 50, 100, 6000, 7954};
    // After both rounds the first row holds 500 in C1 and 700 in C5, while Money_in_room stays at
    // 1180 + 7000 = 8180.
    QTest::newRow("books new day carries coins") << int(NewDay) << QList<int>{500, 2020, 700, 100, 6000, 8180};
}

void TestMoneyRules::writersKeepAnotherProgramsStock() {
    QFETCH(int, writer);
    QFETCH(QList<int>, stock);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    // The count correction needs two rows to rewrite, one per round.
    if (writer == CountCorrection) {
        for (int i = 1; i <= 2; ++i)
            m_inst->addCountRow(
                Installation::countRow(i, QStringLiteral("B%1").arg(i), QStringLiteral("R01"), kPickup, kReceive));
    }
    if (writer == ArchiveAddition || writer == ArchiveCorrection) {
        makeArchive();
        m_archive = std::make_unique<plat::Table>(plat::kArchiveAlias, kArchive);
        m_archive->open();
    }
    // The money-receive window needs the receive edition, installed before the job starts.
    if (writer == MoneyReceive)
        ovex::installEdition(receive::makeEdition());
    start();

    act(Writer(writer), 0);
    // Runs between the two rounds, so the second round's change has to start from the stored
    // stock, not from what the writer read in round 0.
    QVERIFY(otherProgramRaisesStock());
    act(Writer(writer), 1);

    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(messages(plat::MsgKind::Error), QStringList());
    QCOMPARE(messages(plat::MsgKind::Warning), QStringList());
    QCOMPARE(stockValues(), stock);
    // Amount follows Money_in_room for the writers that add a booth; the payout and the new day
    // leave it at 1180 + 7000 = 8180.
    QCOMPARE(Installation::stock().value("Amount").toInt(), writer == Payout || writer == NewDay ? 8180 : stock.last());
    QCOMPARE(Installation::stock().value("C1_Black").toInt(), 7);
}

// Rows appended through another cursor (or program) since the count query was read are counted too.
void TestMoneyRules::countRowNumberedFromStoredTable() {
    // Rows 1 and 2 are in the table when the job starts; the other program then adds row 3 behind
    // the program's back, so the count has to take index 4, not 3.
    for (int i = 1; i <= 2; ++i)
        m_inst->addCountRow(
            Installation::countRow(i, QStringLiteral("B%1").arg(i), QStringLiteral("R01"), kPickup, kReceive));
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 9, 2);
    start();
    const QVariantMap third = Installation::countRow(3, QStringLiteral("B3"), QStringLiteral("R01"), kPickup, kReceive);
    // Builds the column list and as many placeholders from the row's own fields, so the insert
    // matches whatever fields countRow fills.
    QStringList names, marks;
    for (auto it = third.cbegin(); it != third.cend(); ++it) {
        names << plat::Database::quoteIdentifier(it.key());
        marks << QStringLiteral("?");
    }
    QVERIFY(otherProgram(QStringLiteral("insert into Tbcount (%1) values (%2)")
                             .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                         third.values()));
    count(1, 0, 0);

    QList<int> indexes;
    for (const QVariantMap& r : Installation::rows(QStringLiteral("Tbcount")))
        indexes.append(r.value("Index").toInt());
    // Indexes are read in table order: the other program's row 3, then the program's row 4.
    QCOMPARE(indexes, (QList<int>{1, 2, 3, 4}));
    // The bag receipt's Count_num must read 4 after the count.
    QCOMPARE(Installation::rows(QStringLiteral("TbBagRcv")).first().value("Count_num").toInt(), 4);
}

// ---- Counts that cannot be real ----

void TestMoneyRules::countLimits_data() {
    QTest::addColumn<QList<qint64>>("counts"); // 1, 2, 5, 10 baht coins, 20 .. 1000 baht notes
    QTest::addColumn<QString>("refusal");      // empty: may be stored

    // Every refusal ends with this same not-stored line after a CR LF.
    const QString notStored = QStringLiteral("\r\nไม่ได้บันทึกข้อมูล");
    QTest::newRow("nothing counted") << QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0, 0} << QString();
    // 9,999,999 is the highest count of one kind that is accepted.
    QTest::newRow("every coin at the limit")
        << QList<qint64>{9999999, 9999999, 9999999, 9999999, 0, 0, 0, 0, 0} << QString();
    QTest::newRow("notes up to the largest stored value")
        << QList<qint64>{0, 0, 0, 0, 0, 0, 0, 4294967, 0} << QString(); // 2,147,483,500 baht
    QTest::newRow("negative coin count") << QList<qint64>{0, -1, 0, 0, 0, 0, 0, 0, 0}
                                         << QStringLiteral(
                                                "จำนวนเหรียญ 2 บาท ไม่ถูกต้อง: -1\r\nต้องอยู่ระหว่าง 0 ถึง 9,999,999") +
                                                notStored;
    // 10,000,000 is one past the limit; the refusal shows it with thousands separators.
    QTest::newRow("note count one past the limit")
        << QList<qint64>{0, 0, 0, 0, 10000000, 0, 0, 0, 0}
        << QStringLiteral("จำนวนธนบัตร 20 บาท ไม่ถูกต้อง: 10,000,000\r\nต้องอยู่ระหว่าง 0 ถึง 9,999,999") + notStored;
    // The 500-baht field (-5) comes before the 1000-baht field (99,999,999) in count order, and
    // only the first wrong field is named.
    QTest::newRow("first wrong field is named")
        << QList<qint64>{0, 0, 0, 0, 0, 0, 0, -5, 99999999}
        << QStringLiteral("จำนวนธนบัตร 500 บาท ไม่ถูกต้อง: -5\r\nต้องอยู่ระหว่าง 0 ถึง 9,999,999") + notStored;
    // 2,147,484 notes are within the count limit, but 2,147,484 * 1000 = 2,147,484,000 is past
    // 2,147,483,647, the largest 32-bit signed value.
    QTest::newRow("keypad slip: note value beyond 32 bits")
        << QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0, 2147484}
        << QStringLiteral("ยอดธนบัตร 2,147,484,000 บาท เกินกว่าที่ระบบบันทึกได้ (สูงสุด 2,147,483,647 บาท)") + notStored;
    // Neither part alone is too large: 100 ten-baht coins are 1000 baht and 2,147,483 notes
    // 2,147,483,000 baht; together they make 2,147,484,000.
    QTest::newRow("coins and notes together beyond 32 bits")
        << QList<qint64>{0, 0, 0, 100, 0, 0, 0, 0, 2147483}
        << QStringLiteral("ยอดเงินรวม 2,147,484,000 บาท เกินกว่าที่ระบบบันทึกได้ (สูงสุด 2,147,483,647 บาท)") + notStored;
}

void TestMoneyRules::countLimits() {
    QFETCH(QList<qint64>, counts);
    QFETCH(QString, refusal);
    ovex::BoothCounts c;
    // c.n takes the nine counts in the same order as the data rows.
    for (int i = 0; i < 9; ++i)
        c.n[i] = counts.at(i);
    // An empty refusal means the counts may be stored.
    QCOMPARE(ovex::countsRefusal(c), refusal);
}

void TestMoneyRules::pipelineRefusesImpossibleCounts_data() {
    QTest::addColumn<QString>("keypad"); // the keypad message of the booth
    QTest::addColumn<QString>("refusal");
    // The keypad message names the booth, then the five note counts, each field ended by |.
    const QString id = QStringLiteral("ID:1234|");
    QTest::newRow("1000-baht notes whose value wraps 32 bits")
        << id + QStringLiteral("BN20:0|BN50:0|BN100:0|BN500:0|BN1000:2147484|")
        << QStringLiteral("ยอดธนบัตร 2,147,484,000 บาท เกินกว่าที่ระบบบันทึกได้ (สูงสุด 2,147,483,647 บาท)");
    QTest::newRow("negative notes") << id + QStringLiteral("BN20:-5|BN50:0|BN100:0|BN500:0|BN1000:0|")
                                    << QStringLiteral("จำนวนธนบัตร 20 บาท ไม่ถูกต้อง: -5");
    // 33 characters, one more than the longest booth ID the program accepts.
    QTest::newRow("booth ID longer than any booth's") << QStringLiteral("ID:") + QString(33, QLatin1Char('7')) +
                                                             QStringLiteral("|BN20:0|BN50:0|BN100:0|BN500:0|BN1000:0|")
                                                      << QStringLiteral("หมายเลขตู้ยาวเกิน 32 ตัวอักษร โปรดตรวจสอบ");
}

void TestMoneyRules::pipelineRefusesImpossibleCounts() {
    QFETCH(QString, keypad);
    QFETCH(QString, refusal);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    start();
    // Taken after start, so any later change of the stock by the refused count would show.
    const QList<int> before = stockValues();

    DmQ740->FKeyPadMessage = keypad;
    // Runs the keypad timer's handler once by hand, so the message is read at this point.
    DmQ740->Timer1Timer();
    frmMain->Timer1->setEnabled(false); // the count comes before the lookup
    // The banknote dialog the count opens is answered with Escape in its EdtBN20 edit.
    ModalDriver::onNext([](QWidget* w) { ModalDriver::pressKey(lineEdit(w, "EdtBN20"), Qt::Key_Escape); });
    // The machine counts 3 one-baht coins and 1 ten-baht coin for the booth.
    DmQ740->process_data(body(3, 0, 0, 1));

    QVERIFY(ModalDriver::failures().isEmpty());
    const QStringList warned = messages(plat::MsgKind::Warning);
    QCOMPARE(warned.size(), 1);
    // Only the start of the warning is compared; the refusal text comes first.
    QVERIFY2(warned.first().startsWith(refusal), qPrintable(warned.first()));
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    QCOMPARE(stockValues(), before);
    // The refused count leaves the bag receipt's Count_num at 0.
    QCOMPARE(Installation::rows(QStringLiteral("TbBagRcv")).first().value("Count_num").toInt(), 0);

    // The refused counts are gone: the next count of the booth is stored as counted.
    plat::MessageHook::clear();
    // The same booth counted again, now with no keypad message: 113 baht and no 1000-baht notes,
    // so nothing of the refused message remains.
    setBooth(QStringLiteral("1234"));
    count(3, 1, 1);
    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().value("BN1000").toInt(), 0);
    QCOMPARE(stored.first().value("Total").toInt(), 113);
    QCOMPARE(stockValues().last(), before.last() + 113);
    QVERIFY(messages(plat::MsgKind::Warning).isEmpty());
}

void TestMoneyRules::banknoteDialogRefusesImpossibleCount_data() {
    QTest::addColumn<QString>("typed"); // 50-baht notes
    // How the warning shows the typed text: 4294967296 is shown with separators as typed, not
    // wrapped round to 0.
    QTest::addColumn<QString>("shown");
    QTest::newRow("negative") << "-1"
                              << "-1";
    QTest::newRow("beyond 32 bits") << "4294967296"
                                    << "4,294,967,296";
}

void TestMoneyRules::banknoteDialogRefusesImpossibleCount() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    start();
    bool stayedOpen = false;
    int storedWhileOpen = -1;
    // One dialog answered twice: first with the impossible count, which must leave it open and
    // DmQ740->FBN50 at 0, then with 2 notes, which saves.
    ModalDriver::onNext([&](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("EdtBN50"), typed);
        ModalDriver::clickButton(w, QStringLiteral("Btnsave"));
        stayedOpen = w->isVisible();
        storedWhileOpen = DmQ740->FBN50;
        ModalDriver::setText(w, QStringLiteral("EdtBN50"), QStringLiteral("2"));
        ModalDriver::clickButton(w, QStringLiteral("Btnsave"));
    });
    DmQ740->process_data(body(0, 0, 0, 0));

    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY(stayedOpen);
    QCOMPARE(storedWhileOpen, 0);
    // Exactly one warning, from the first try; the second try says nothing.
    QCOMPARE(messages(plat::MsgKind::Warning),
             QStringList{QStringLiteral("จำนวนธนบัตร 50 บาท ไม่ถูกต้อง: %1\r\nต้องอยู่ระหว่าง 0 ถึง 9,999,999\r\n"
                                        "ไม่ได้บันทึกข้อมูล")
                             .arg(shown)});
    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    QCOMPARE(stored.size(), 1);
    // The one stored row holds the 2 notes of the second try.
    QCOMPARE(stored.first().value("BN50").toInt(), 2);
}

void TestMoneyRules::windowsRefuseImpossibleCounts_data() {
    QTest::addColumn<int>("writer");
    // The field number picks the edit in each window; see the mapping where the edits are typed.
    QTest::addColumn<int>("field"); // 0 .. 8: 1 baht coins .. 1000 baht notes
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    const QString limit = QStringLiteral("\r\nต้องอยู่ระหว่าง 0 ถึง 9,999,999\r\nไม่ได้บันทึกข้อมูล");
    const QString wraps =
        QStringLiteral("ยอดธนบัตร 2,147,484,000 บาท เกินกว่าที่ระบบบันทึกได้ (สูงสุด 2,147,483,647 บาท)\r\nไม่ได้บันทึกข้อมูล");
    // Field 1 is the 2-baht coin count, typed into Edit2 of the hand entry.
    QTest::newRow("hand entry, negative coins")
        << int(HandEntry) << 1 << "-1" << QStringLiteral("จำนวนเหรียญ 2 บาท ไม่ถูกต้อง: -1") + limit;
    QTest::newRow("hand entry, notes that wrap") << int(HandEntry) << 8 << "2147484" << wraps;
    // Field 7 is the 500-baht note count, DBEdit13 in the correction window; 12,000,000 is past
    // 9,999,999.
    QTest::newRow("count correction, too many notes")
        << int(CountCorrection) << 7 << "12000000" << QStringLiteral("จำนวนธนบัตร 500 บาท ไม่ถูกต้อง: 12,000,000") + limit;
    QTest::newRow("archive addition, notes that wrap") << int(ArchiveAddition) << 8 << "2147484" << wraps;
    QTest::newRow("archive correction, negative coins")
        << int(ArchiveCorrection) << 0 << "-3" << QStringLiteral("จำนวนเหรียญ 1 บาท ไม่ถูกต้อง: -3") + limit;
}

void TestMoneyRules::windowsRefuseImpossibleCounts() {
    QFETCH(int, writer);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    // Count row B1 for the correction to rewrite, the archive rows and the printer are all set up,
    // whichever window the row drives.
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("B1"), QStringLiteral("R01"), kPickup, kReceive, 4));
    makeArchive();
    m_archive = std::make_unique<plat::Table>(plat::kArchiveAlias, kArchive);
    m_archive->open();
    openPrinter();
    start();
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->VaComm3->isOpen(); }, 20000));
    // Snapshots of the stock, the count rows and the archive rows; a refusal must leave all three
    // equal to these.
    const QList<int> stockBefore = stockValues();
    const QList<QVariantMap> countsBefore = Installation::rows(QStringLiteral("Tbcount"));
    const QList<QVariantMap> archiveBefore = archiveRows();

    bool stayedOpen = false;
    if (writer == HandEntry || writer == CountCorrection) {
        ModalDriver::onNext([&](QWidget* w) {
            // Field index to edit name: Edit1 .. Edit9 in the hand entry, DBEdit6 .. DBEdit14 in
            // the correction window.
            const QString edit = writer == HandEntry ? QStringLiteral("Edit%1").arg(field + 1)
                                                     : QStringLiteral("DBEdit%1").arg(field + 6);
            ModalDriver::setText(w, edit, text);
            ModalDriver::clickButton(w, QStringLiteral("RzBitBtn2"));
            // Read right after the save click, when a refused save has left the window visible;
            // the driver then closes it.
            stayedOpen = w->isVisible();
            ModalDriver::closeWindow(w);
        });
        if (writer == HandEntry)
            openHandEntryWindow(frmMain);
        else
            openCountCorrectionWindow(frmMain);
    } else {
        // The QPointer reads null if the window has been deleted by the time it is checked.
        QPointer<QDialog> w;
        if (writer == ArchiveAddition) {
            auto* add = new TAddWork(m_archive.get());
            add->edt_id->setText(QStringLiteral("1234"));
            w = add;
        } else {
            w = new Tchang_money(m_archive.get());
        }
        w->show();
        archiveEdits(w)[field]->setText(text);
        if (writer == ArchiveAddition)
            static_cast<TAddWork*>(w.data())->Btn_SaveClick();
        else
            static_cast<Tchang_money*>(w.data())->Btn_SaveClick();
        // Runs pending deleteLater calls now, so a window that deleted itself on save reads null
        // on the next step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stayedOpen = !w.isNull() && w->isVisible();
        delete w;
    }

    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY(stayedOpen);
    QCOMPARE(messages(plat::MsgKind::Warning), QStringList{refusal});
    QCOMPARE(messages(plat::MsgKind::Error), QStringList());
    QCOMPARE(stockValues(), stockBefore);
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")), countsBefore);
    QCOMPARE(archiveRows(), archiveBefore);
    // No bytes read from the printer: no slip left the program.
    QCOMPARE(m_printer->readAvailable(200), QByteArray());
}

// ---- One count value, one set of limits, whatever the entry ----

void TestMoneyRules::prepareEntry(Writer writer) {
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("B1"), QStringLiteral("R01"), kPickup, kReceive, 4));
    // Stock emptied to zero, so after an entry the stock holds that entry's amounts and nothing
    // else.
    m_inst->exec(
        QStringLiteral("update tbMoney_in_room set C1 = 0, C2 = 0, C5 = 0, C10 = 0, Total_BN = 0, "
                       "Money_in_room = 0, Amount = 0 where rowid = (select min(rowid) from tbMoney_in_room)"));
    makeArchive();
    m_archive = std::make_unique<plat::Table>(plat::kArchiveAlias, kArchive);
    m_archive->open();
    // Both money-receive writers need the receive edition before the job starts.
    if (writer == MoneyReceive || writer == MoneyReceiveFromBag)
        ovex::installEdition(receive::makeEdition());
    openPrinter();
    start();
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->VaComm3->isOpen(); }, 20000));
}

void TestMoneyRules::enterCounts(Writer writer, const QStringList& texts) {
    switch (writer) {
    case Pipeline: {
        // Notes from the keypad, coins from the machine; the banknote dialog saves what the keypad sent.
        QList<qint64> coins;
        // Coin counts go into the machine frame as numbers; toLongLong keeps values past 32 bits.
        for (int i = 0; i < 4; ++i)
            coins.append(texts.at(i).toLongLong());
        // Note counts, texts 4 .. 8, go into the keypad message as typed.
        DmQ740->FKeyPadMessage = QStringLiteral("ID:1234|BN20:%1|BN50:%2|BN100:%3|BN500:%4|BN1000:%5|")
                                     .arg(texts.at(4), texts.at(5), texts.at(6), texts.at(7), texts.at(8));
        DmQ740->Timer1Timer();
        frmMain->Timer1->setEnabled(false); // the count comes before the lookup
        ModalDriver::onNext([](QWidget* w) { ModalDriver::pressKey(lineEdit(w, "EdtBN20"), Qt::Key_Escape); });
        DmQ740->process_data(machineBody(coins));
        break;
    }
    case HandEntry:
    case CountCorrection: {
        // The correction rewrites count row 1, the B1 row of prepareEntry.
        if (writer == CountCorrection) {
            DmQ740->QrCount->refresh();
            QVERIFY(DmQ740->QrCount->locate(QStringLiteral("Index"), {1}));
        }
        ModalDriver::onNext([&](QWidget* w) {
            // All nine counts, kinds 0 .. 8, are typed in, with the same edit names as in
            // windowsRefuseImpossibleCounts.
            for (int i = 0; i < ovex::kCountKinds; ++i)
                ModalDriver::setText(w,
                                     writer == HandEntry ? QStringLiteral("Edit%1").arg(i + 1)
                                                         : QStringLiteral("DBEdit%1").arg(i + 6),
                                     texts.at(i));
            ModalDriver::clickButton(w, QStringLiteral("RzBitBtn2"));
            // A refused save leaves the window open; it is closed here so the window ends either
            // way.
            if (w->isVisible())
                ModalDriver::closeWindow(w);
        });
        if (writer == HandEntry)
            openHandEntryWindow(frmMain);
        else
            openCountCorrectionWindow(frmMain);
        break;
    }
    case ArchiveAddition:
    case ArchiveCorrection: {
        QPointer<QDialog> w;
        if (writer == ArchiveAddition) {
            auto* add = new TAddWork(m_archive.get());
            add->edt_id->setText(QStringLiteral("1234"));
            w = add;
        } else {
            // The correction rewrites the first archive row, booth 1111.
            m_archive->first();
            w = new Tchang_money(m_archive.get());
        }
        w->show();
        for (int i = 0; i < ovex::kCountKinds; ++i)
            archiveEdits(w)[i]->setText(texts.at(i));
        if (writer == ArchiveAddition)
            static_cast<TAddWork*>(w.data())->Btn_SaveClick();
        else
            static_cast<Tchang_money*>(w.data())->Btn_SaveClick();
        // Pending deleteLater calls run before the delete, so a window that deleted itself is not
        // deleted twice.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete w;
        break;
    }
    case MoneyReceive:
    case MoneyReceiveFromBag: {
        // A new window on each call; enterCounts runs once per test, and cleanup deletes it.
        m_receive = new TfrmReceive;
        m_receive->setAttribute(Qt::WA_DeleteOnClose, false);
        m_receive->show();
        m_receive->Timer2->stop();
        if (writer == MoneyReceive) {
            // Money straight into the coin room, as in act.
            m_receive->RzBitBtn2Click();
        } else {
            // From a bag: the booth ID is typed and Timer3 stopped, and the route box must already
            // show R01 from the route detail.
            m_receive->edt_id->setText(QStringLiteral("1234"));
            m_receive->Timer3->stop();
            QCOMPARE(m_receive->edt_route->currentText(), QStringLiteral("R01"));
        }
        // The money-receive window's edits in count order; Edit5 is not among them.
        QLineEdit* const edits[] = {m_receive->Edit1,  m_receive->Edit2,  m_receive->Edit3,
                                    m_receive->Edit4,  m_receive->Edit6_, m_receive->Edit7_,
                                    m_receive->Edit8_, m_receive->Edit9_, m_receive->Edit10_};
        for (int i = 0; i < ovex::kCountKinds; ++i)
            edits[i]->setText(texts.at(i));
        // A throw from the save is handed to the program's handler, so its message is recorded
        // like any other and the test goes on.
        try {
            m_receive->Btn_SaveClick();
        } catch (...) {
            plat::handleException(); // as the window's button shows it
        }
        break;
    }
    case Payout:
    case NewDay:
        QFAIL("no count entry");
    }
}

void TestMoneyRules::everyEntryRefusesTheSameCounts_data() {
    QTest::addColumn<int>("writer");
    QTest::addColumn<int>("kind"); // 0 .. 8: 1 baht coins .. 1000 baht notes
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    const QString notStored = QStringLiteral("\r\nไม่ได้บันทึกข้อมูล");
    const QString range = QStringLiteral("\r\nต้องอยู่ระหว่าง 0 ถึง 9,999,999") + notStored;
    // 3,000,000 notes of 1000 baht are within the count limit but are worth 3,000,000,000 baht,
    // past 2,147,483,647; each of the other counts fails the count limit itself, past 9,999,999 or
    // below 0.
    const struct {
        int kind;
        const char* text;
        QString refusal;
        const char* name;
        bool fromDevices; // the keypad's 32 bits can carry it (the machine's seven digits never pass the limit)
    } counts[] = {
        {8, "3000000",
         QStringLiteral("ยอดธนบัตร 3,000,000,000 บาท เกินกว่าที่ระบบบันทึกได้ (สูงสุด 2,147,483,647 บาท)") + notStored,
         "3,000,000 notes of 1000 baht", true},
        {3, "300000000", QStringLiteral("จำนวนเหรียญ 10 บาท ไม่ถูกต้อง: 300,000,000") + range,
         "300,000,000 coins of 10 baht", false},
        {7, "2147483647", QStringLiteral("จำนวนธนบัตร 500 บาท ไม่ถูกต้อง: 2,147,483,647") + range,
         "2,147,483,647 notes of 500 baht", true},
        {0, "4294967296", QStringLiteral("จำนวนเหรียญ 1 บาท ไม่ถูกต้อง: 4,294,967,296") + range,
         "4,294,967,296 coins of 1 baht", false},
        {1, "-2", QStringLiteral("จำนวนเหรียญ 2 บาท ไม่ถูกต้อง: -2") + range, "-2 coins of 2 baht", false},
    };
    const struct {
        Writer writer;
        const char* name;
    } entries[] = {{Pipeline, "pipeline"},
                   {HandEntry, "hand entry"},
                   {CountCorrection, "count correction"},
                   {MoneyReceiveFromBag, "money receipt from a bag"},
                   {MoneyReceive, "money receipt into the room"},
                   {ArchiveAddition, "archive addition"},
                   {ArchiveCorrection, "archive correction"}};
    // The pipeline only gets the counts the devices can carry, 2 of the 5; every other entry takes
    // all 5, so 2 + 6 * 5 = 32 rows in all.
    for (const auto& e : entries)
        for (const auto& c : counts)
            if (e.writer != Pipeline || c.fromDevices)
                QTest::addRow("%s, %s", e.name, c.name) << int(e.writer) << c.kind << c.text << c.refusal;
}

// Counts no bag holds, or whose value no stored field holds, are refused by every entry with the one message of
// the limits; nothing is stored, the stock stays, nothing is printed.
void TestMoneyRules::everyEntryRefusesTheSameCounts() {
    QFETCH(int, writer);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    prepareEntry(Writer(writer));
    const QList<int> stockBefore = stockValues();
    const QList<QVariantMap> countsBefore = Installation::rows(QStringLiteral("Tbcount"));
    const QList<QVariantMap> archiveBefore = archiveRows();
    const QList<QVariantMap> bagsBefore = Installation::rows(QStringLiteral("TbBagRcv"));

    // Every count is 0 but the one under test, so only that one can cause the refusal.
    QStringList texts(ovex::kCountKinds, QStringLiteral("0"));
    texts[kind] = text;
    enterCounts(Writer(writer), texts);

    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(messages(plat::MsgKind::Warning), QStringList{refusal});
    QCOMPARE(messages(plat::MsgKind::Error), QStringList());
    QCOMPARE(stockValues(), stockBefore);
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")), countsBefore);
    // The bag receipts are unchanged too: a refused count does not move Count_num.
    QCOMPARE(Installation::rows(QStringLiteral("TbBagRcv")), bagsBefore);
    QCOMPARE(archiveRows(), archiveBefore);
    QCOMPARE(m_printer->readAvailable(200), QByteArray());
}

void TestMoneyRules::everyEntryStoresTheLargestCountExactly_data() {
    QTest::addColumn<int>("writer");
    QTest::newRow("pipeline") << int(Pipeline);
    QTest::newRow("hand entry") << int(HandEntry);
    QTest::newRow("count correction") << int(CountCorrection);
    QTest::newRow("money receipt from a bag") << int(MoneyReceiveFromBag);
    QTest::newRow("money receipt into the room") << int(MoneyReceive);
    QTest::newRow("archive addition") << int(ArchiveAddition);
    QTest::newRow("archive correction") << int(ArchiveCorrection);
}

// The largest count the limits accept (647 one-baht coins and 2,147,483 notes of 1000 baht: 2,147,483,647 baht)
// goes through every entry whole: the row, the stock and the slip hold it to the baht.
void TestMoneyRules::everyEntryStoresTheLargestCountExactly() {
    QFETCH(int, writer);
    prepareEntry(Writer(writer));
    // 647 + 2,147,483 * 1000 = 2,147,483,647, the largest total the limits accept.
    const QStringList texts{"647", "0", "0", "0", "0", "0", "0", "0", "2147483"};
    // The count correction and the archive correction move the stock by the change from the row they rewrite.
    const qint64 replaced = writer == CountCorrection ? 4 : 0;
    enterCounts(Writer(writer), texts);

    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(messages(plat::MsgKind::Warning), QStringList());
    QCOMPARE(messages(plat::MsgKind::Error), QStringList());
    // The stock was emptied, so it holds the entry alone: 647 in C1 and 2,147,483,000 in Total_BN;
    // for the count correction 4 less, 643 in C1 and 2,147,483,643 in all.
    QCOMPARE(stockValues(), (QList<int>{int(647 - replaced), 0, 0, 0, 2147483000, int(2147483647 - replaced)}));

    QVariantMap row;
    if (writer == ArchiveAddition || writer == ArchiveCorrection) {
        const QList<QVariantMap> archived = archiveRows();
        // The addition appends after the two archive rows; the correction rewrites the first.
        row = writer == ArchiveAddition ? archived.last() : archived.first();
    } else if (writer != MoneyReceive) {
        const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
        // Likewise the count correction rewrites row 1 and the other entries append.
        row = writer == CountCorrection ? stored.first() : stored.last();
    }
    // The money receipt into the room stores no count row, so only the stock is checked for it.
    if (writer != MoneyReceive) {
        QCOMPARE(row.value("Coin1").toLongLong(), 647);
        QCOMPARE(row.value("BN1000").toLongLong(), 2147483);
        QCOMPARE(row.value("AmountCoin").toLongLong(), 647);
        QCOMPARE(row.value("AmountBN").toLongLong(), 2147483000);
        QCOMPARE(row.value("Total").toLongLong(), 2147483647);
    }
    // Every entry that stores a row prints its slip, except the archive correction.
    if (writer != MoneyReceive && writer != ArchiveCorrection) {
        // The slip is read as CP874 text; the checks look for the 1000-baht line and the total,
        // both to the baht.
        const QString slip = plat::fromCp874(m_printer->readAvailable(2000));
        QVERIFY2(slip.contains(QStringLiteral("1000.00 2147483  2147483000.00\r\n")), qPrintable(slip));
        QVERIFY2(slip.contains(QStringLiteral("Total             2147483647.00\r\n")), qPrintable(slip));
    }
}

void TestMoneyRules::boothIdLimitAtLookup_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("warning");
    // 32 characters are looked up: 32 nines are not in the route detail, so the lookup's not-found
    // warning comes instead of the length refusal.
    QTest::newRow("32 characters are looked up") << 32 << QStringLiteral("ไม่พบหมายเลขตู้ในฐานข้อมูล");
    QTest::newRow("33 characters are refused") << 33 << QStringLiteral("หมายเลขตู้ยาวเกิน 32 ตัวอักษร โปรดตรวจสอบ");
}

void TestMoneyRules::boothIdLimitAtLookup() {
    QFETCH(int, length);
    QFETCH(QString, warning);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    start();
    const QString id(length, QLatin1Char('9'));
    frmMain->Edt_BoothID->setText(id);
    // Runs the lookup timer's handler by hand, then stops the timer so it does not run a second
    // time.
    frmMain->Timer1Timer();
    frmMain->Timer1->setEnabled(false);

    QCOMPARE(messages(plat::MsgKind::Warning), QStringList{warning});
    // Too long: every booth field is emptied. Not too long: the typed ID stays, but DmQ740 takes
    // no booth.
    if (length > ovex::kMaxBoothIdLength) {
        QCOMPARE(frmMain->Edt_BoothID->text(), QString());
        QCOMPARE(frmMain->edt_RouteName->text(), QString());
        QCOMPARE(DmQ740->FBoothID, QString());
    } else {
        // Looked up and refused: the field shows it, nothing counts it.
        QCOMPARE(frmMain->Edt_BoothID->text(), id);
        QCOMPARE(DmQ740->FBoothID, QString());
    }
}

// ---- How a failed write is told ----

// One routine words every action's failure: Thai first (what was not stored, why, what to do), then English with
// the engine's own words in brackets; a text already written for the room is kept whole.
void TestMoneyRules::writeFailureWording_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("expected");
    // Each row gives the action, the subject named in the message (empty where there is none), the
    // engine's error text and the whole expected message.
    QTest::newRow("count, full disk")
        << int(ovex::WriteAction::Count) << "1234"
        << "database or disk is full Unable to fetch row"
        << QStringLiteral("ไม่ได้บันทึกการนับของตู้ 1234 โปรดนับตู้นี้ใหม่\r\nสาเหตุ: ดิสก์เต็ม ทำที่ว่างบนดิสก์แล้วทำรายการนี้ใหม่"
                          "\r\nThe count of booth 1234 was not stored: the disk is full (database or disk is full "
                          "Unable to fetch row). Make room on the disk, then do it again.");
    QTest::newRow("job start, disk error")
        << int(ovex::WriteAction::JobStart) << ""
        << "disk I/O error Unable to fetch row"
        << QStringLiteral("ยังไม่ได้เริ่มงานใหม่ งานเดิมยังอยู่ครบ\r\nสาเหตุ: เขียนข้อมูลลงดิสก์ไม่ได้ "
                          "ตรวจสอบดิสก์แล้วทำรายการนี้ใหม่\r\nThe new job did not start; the last job stays as it "
                          "was: the disk could not be written (disk I/O error Unable to fetch row). Check the disk, "
                          "then do it again.");
    QTest::newRow("Clear, file removed")
        << int(ovex::WriteAction::Clear) << ""
        << "the database file /x/db.sqlite is no longer there (removed while the program runs); restart the program "
           "once the file is back"
        << QStringLiteral("ไม่ได้ล้างงานค้างนับ รายการนับยังอยู่ครบ\r\nสาเหตุ: ไฟล์ฐานข้อมูลถูกลบหรือถูกแทนที่ระหว่างที่โปรแกรมทำงาน "
                          "ปิดโปรแกรมแล้วเปิดใหม่เมื่อไฟล์กลับมาอยู่ที่เดิม\r\nThe pending counts were not cleared; every "
                          "count row stays: the database file /x/db.sqlite is no longer there (removed while the "
                          "program runs); restart the program once the file is back");
    QTest::newRow("books save, busy")
        << int(ovex::WriteAction::BooksSave) << ""
        << "database is locked"
        << QStringLiteral("ไม่ได้บันทึกรายการของวัน ข้อมูลเดิมยังอยู่ครบ\r\nสาเหตุ: ฐานข้อมูลกำลังถูกใช้โดยโปรแกรมอื่น "
                          "รอสักครู่แล้วทำรายการนี้ใหม่\r\nThe day's entries were not stored; the books stay as they "
                          "were: the database is busy with another program (database is locked). Wait a moment, then "
                          "do it again.");
    // The error already holds the room's words, so it is appended after a colon, with no cause
    // line and no brackets.
    QTest::newRow("route close, archive, refusal in the room's words")
        << int(ovex::WriteAction::RouteArchive) << "R01"
        << "ค่าเกิน\r\nValue too large"
        << QStringLiteral("ปิด Route R01 แล้ว แต่ยังเก็บรายการนับเข้าประวัติไม่ได้ โปรแกรมจะเก็บให้เมื่อเริ่มงานใหม่ ล้างงานค้างนับ "
                          "หรือเปิดโปรแกรมครั้งถัดไป\r\nRoute R01 is closed, but its counts could not be archived yet; "
                          "the archive will be made at the next job start, \"Clear\" or program start: ค่าเกิน\r\nValue "
                          "too large");
    // What the start does is put right by the next start, not by doing it again.
    QTest::newRow("due archive at start, full disk")
        << int(ovex::WriteAction::DueArchive) << "R01 (2024/01/08)"
        << "database or disk is full"
        << QStringLiteral("ยังไม่ได้เก็บข้อมูลการนับของสาย R01 (2024/01/08) ที่ปิดแล้ว ลงแฟ้มข้อมูลเก่า ข้อมูลการนับยังอยู่ครบในระบบ "
                          "โปรแกรมจะเก็บให้เมื่อเปิดโปรแกรม และก่อนเริ่มงานใหม่หรือ Clear\r\nสาเหตุ: ดิสก์เต็ม "
                          "ทำที่ว่างบนดิสก์แล้วเปิดโปรแกรมใหม่\r\nThe archive of closed route R01 (2024/01/08) is not "
                          "made yet; its counts are kept in the count table, and the archive is made at the next "
                          "start, and before a new job or \"Clear\" empties the count table: the disk is full "
                          "(database or disk is full). Make room on the disk, then restart the program.");
}

void TestMoneyRules::writeFailureWording() {
    QFETCH(int, action);
    QFETCH(QString, subject);
    QFETCH(QString, error);
    QFETCH(QString, expected);
    // The subject is passed last, after the error text.
    QCOMPARE(ovex::writeFailureMessage(ovex::WriteAction(action), error, subject), expected);
}

// ---- A count whose write fails ----

void TestMoneyRules::failedWriteSaysCountNotStored_data() {
    QTest::addColumn<QString>("trigger");
    QTest::newRow("count row") << QStringLiteral("before insert on Tbcount");
    QTest::newRow("room stock") << QStringLiteral("before update on tbMoney_in_room");
    // One trigger on each of the three tables a count writes; whichever write fails, the test
    // checks that all three stay unchanged.
    QTest::newRow("bag progress") << QStringLiteral("before update on TbBagRcv");
}

void TestMoneyRules::failedWriteSaysCountNotStored() {
    QFETCH(QString, trigger);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    start();
    const QList<int> before = stockValues();
    // The disk fills up: the write of the count fails as SQLite reports it.
    QVERIFY(otherProgram(QStringLiteral("create trigger disk_full %1 begin select raise(abort, 'database or disk "
                                        "is full'); end")
                             .arg(trigger)));

    bool thrown = false;
    try {
        count(3, 1, 1);
    } catch (...) {
        thrown = true;
    }

    QVERIFY(!thrown); // said where it happened, not left to an outer handler
    const QStringList shown = messages(plat::MsgKind::Error);
    // One error message, from the count path itself.
    QCOMPARE(shown.size(), 1);
    // Thai first (what, why, what to do), then English, the engine's own words in brackets.
    const QString said = QStringLiteral("ไม่ได้บันทึกการนับของตู้ 1234 โปรดนับตู้นี้ใหม่\r\nสาเหตุ: ดิสก์เต็ม");
    QVERIFY2(
        shown.first().startsWith(said) &&
            shown.first().contains(QStringLiteral("\r\nThe count of booth 1234 was not stored: the disk is full")) &&
            shown.first().contains(QStringLiteral("database or disk is full")),
        qPrintable(shown.first()));
    // Nothing of the count is left: no row, the stock and Count_num as before, and DmQ740's count
    // query empty.
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    QCOMPARE(stockValues(), before);
    QCOMPARE(Installation::rows(QStringLiteral("TbBagRcv")).first().value("Count_num").toInt(), 0);
    QCOMPARE(DmQ740->QrCount->recordCount(), 0);

    // Once there is room again the booth is counted as usual.
    QVERIFY(otherProgram(QStringLiteral("drop trigger disk_full")));
    // With the trigger dropped and the messages cleared, the same count is stored and says
    // nothing.
    plat::MessageHook::clear();
    count(3, 1, 1);
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 1);
    QCOMPARE(stockValues().last(), before.last() + 113);
    QVERIFY(plat::MessageHook::messages().isEmpty());
}

// A stock field never wraps round: a change that would carry it past what a 32-bit field holds is refused, on
// the paths that check counts and on those that do not.
void TestMoneyRules::stockNeverWraps_data() {
    QTest::addColumn<int>("writer");
    QTest::newRow("count pipeline") << int(Pipeline);
    QTest::newRow("money receive into the coin room") << int(MoneyReceive);
}

void TestMoneyRules::stockNeverWraps() {
    QFETCH(int, writer);
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    // Total_BN starts 483,647 baht below the 32-bit limit; 5000 hundred-baht notes are 500,000
    // baht, which would take it to 2,147,500,000.
    m_inst->exec(QStringLiteral("update tbMoney_in_room set Total_BN = 2147000000, Money_in_room = 2147000180, "
                                "Amount = 2147000180 where rowid = (select min(rowid) from tbMoney_in_room)"));
    if (writer == MoneyReceive)
        ovex::installEdition(receive::makeEdition());
    start();
    const QList<int> before = stockValues();
    const QString refusal = QStringLiteral("The room stock cannot take this amount: Total_BN would become "
                                           "2,147,500,000 baht, beyond what the stock can hold (2,147,483,647 baht). "
                                           "Nothing was stored.");
    QString said;
    if (writer == Pipeline) {
        // 5000 hundred-baht notes are within the count limits and worth only 500,000 baht, so only
        // the stock check can refuse them.
        count(0, 0, 5000);
        const QStringList shown = messages(plat::MsgKind::Error);
        QCOMPARE(shown.size(), 1);
        said = shown.first();
    } else {
        m_receive = new TfrmReceive;
        m_receive->setAttribute(Qt::WA_DeleteOnClose, false);
        m_receive->show();
        m_receive->Timer2->stop();
        m_receive->RzBitBtn2Click();
        // Edit8_ is the 100-baht note edit.
        m_receive->Edit8_->setText(QStringLiteral("5000"));
        m_receive->Btn_SaveClick();
        // Told by the window itself.
        const QStringList shown = messages(plat::MsgKind::Error);
        QCOMPARE(shown.size(), 1);
        said = shown.first();
    }
    // The stock's refusal is the last part of the message, so only its end is compared.
    QVERIFY2(said.endsWith(refusal), qPrintable(said));
    QCOMPARE(stockValues(), before);
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
}

// ---- Hand entry: nothing leaves the program before the commit ----

void TestMoneyRules::handEntryCommitsBeforeSlipAndSheet() {
    // Count row 1 is already stored; the hand entry adds the second.
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"), kPickup, kReceive, 4));
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 2, 1);
    openPrinter();
    start();
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->VaComm3->isOpen(); }, 20000));

    // While the route sheet is open another program already sees the whole count, and the slip is out.
    int committedRows = -1, committedSums = -1, committedC1 = -1;
    QByteArray slipBeforeSheet;
    m_onPreview = [&] {
        {
            // A connection of its own, like otherProgram's, sees only what the program has
            // committed.
            QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            probe.setDatabaseName(plat::Database::aliasFile(plat::kMainAlias));
            if (probe.open()) {
                QSqlQuery q(probe);
                if (q.exec(QStringLiteral("select (select count(*) from Tbcount), (select count(*) from TbRoute_Sum), "
                                          "(select C1 from tbMoney_in_room order by rowid limit 1)")) &&
                    q.next()) {
                    committedRows = q.value(0).toInt();
                    committedSums = q.value(1).toInt();
                    committedC1 = q.value(2).toInt();
                }
            }
            probe.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        // Slip bytes already sent by the time the preview is shown.
        slipBeforeSheet = m_printer->readAvailable(5000);
    };
    // 5 one-baht coins, then save.
    ModalDriver::onNext([](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("Edit1"), QStringLiteral("5"));
        ModalDriver::clickButton(w, QStringLiteral("RzBitBtn2"));
    });
    openHandEntryWindow(frmMain);

    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(m_previews.size(), 1);
    // Two count rows, one route-sum row and C1 at 10 + 5 = 15, all seen by the probe while the
    // preview was being shown.
    QCOMPARE(committedRows, 2);
    QCOMPARE(committedSums, 1);
    QCOMPARE(committedC1, 15);
    QVERIFY(slipBeforeSheet.contains("Booth ID  :            1234"));
    // After the save the bag receipt's Status reads finish.
    QCOMPARE(Installation::rows(QStringLiteral("TbBagRcv")).first().value("Status").toString(),
             QStringLiteral("finish"));
}

void TestMoneyRules::handEntryFailureSendsNothing() {
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 1);
    openPrinter();
    start();
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->VaComm3->isOpen(); }, 20000));
    const QList<int> before = stockValues();
    // The route's bag progress cannot be written: the count is not stored, so no slip and no sheet either.
    QVERIFY(otherProgram(QStringLiteral("create trigger no_progress before update on TbBagRcv "
                                        "begin select raise(abort, 'disk I/O error'); end")));
    bool stayedOpen = false;
    ModalDriver::onNext([&](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("Edit1"), QStringLiteral("5"));
        ModalDriver::clickButton(w, QStringLiteral("RzBitBtn2"));
        // Read right after the save click; the window is then closed so the hand entry ends.
        stayedOpen = w->isVisible();
        ModalDriver::closeWindow(w);
    });
    openHandEntryWindow(frmMain);

    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY(stayedOpen);
    // One error message, the window left open, and nothing stored, previewed or printed.
    QCOMPARE(messages(plat::MsgKind::Error).size(), 1);
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    QCOMPARE(stockValues(), before);
    QVERIFY(m_previews.isEmpty());
    QCOMPARE(m_printer->readAvailable(300), QByteArray());
}

// Qt Test's main for this class; the moc output is included after it because the class is declared
// in this .cpp.
QTEST_MAIN(TestMoneyRules)
#include "tst_moneyrules.moc"
