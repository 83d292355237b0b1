/*
 * Drives the payout and employee-advance books and the TfrmSpend window against a new test
 * installation for every test. init builds the installation and records warning and error boxes
 * through the message hook. It also sets the clock, collects report previews in m_previews, and
 * seeds four coin and five note stock values plus a room total of 200000; cleanup undoes this in
 * reverse. Tests either call the books functions directly or fill the window's controls and click
 * its buttons, then read the tables back with the small query helpers. Amount lists hold nine
 * entries: the four coin kinds first, then the five note kinds.
 */
#include "books/uSpend.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/DropDownComboBox.h"
#include "platform/Errors.h"
#include "platform/Report.h"
#include "support/Installation.h"
#include "support/ModalDriver.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// The instant init sets as the clock and that the advance tests pass to saveAdvance. The window
// shows its day, and advances are looked up later by its time of day.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 15, 30));

QList<int> ints(const QVariantList& values) {
    QList<int> out;
    for (const QVariant& v : values)
        out << v.toInt();
    return out;
}

// Returns the first column of every row, in the query's own order, from the main database. An
// empty result gives an empty list, and value(0) on that list is an invalid variant that reads as
// 0 or an empty string.
QVariantList column(const QString& sql) {
    plat::Query query(plat::kMainAlias, sql);
    query.open();
    QVariantList out;
    for (query.first(); !query.eof(); query.next())
        out << query.field(0).value();
    return out;
}

// The table name is joined into the SQL as it stands, so it must be a plain table name taken from
// this file.
int rowCount(const QString& table) {
    return column(QStringLiteral("select count(*) from ") + table).value(0).toInt();
}

// Keeps only the warning boxes recorded since the hook was installed or last cleared, in the order
// they were raised.
QStringList warnings() {
    QStringList out;
    for (const plat::RecordedMessage& m : plat::MessageHook::messages()) {
        if (m.kind == plat::MsgKind::Warning)
            out << m.text;
    }
    return out;
}

QStringList errors() {
    return plat::MessageHook::texts(plat::MsgKind::Error);
}

} // namespace

class TstPayouts : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void payoutLowersStockAndRoomTotal_data();
    void payoutLowersStockAndRoomTotal();
    void payoutLeavesOtherBooksAlone();
    void payoutWithoutStockValueWritesNothing();
    void missingStockRecordsAreCreated();
    void amountAboveStockIsRefused_data();
    void amountAboveStockIsRefused();
    void emptiedAmountShowsConversionError();
    void amountBelowZeroIsRefused();
    void enterMovesRoundTheGroup_data();
    void enterMovesRoundTheGroup();
    void saveNeedsDepartment();
    void saveWithBadAmountWritesNothing();
    void failedPayoutTold();
    void saveThroughWindow();
    void commentStoredWithCrLf_data();
    void commentStoredWithCrLf();
    void sameSlipNumberFoundByDateAndNumber();
    void printButtonAfterSearchPreview();
    void printWithoutPayoutDoesNotPreview();
    void branchCodeOfferedAgain();
    void tabCaption();
    void menusShowOnTheBar();
    void dropDownSkipsRepeats();

    void fundComma_data();
    void fundComma();
    void advanceCode_data();
    void advanceCode();
    void advanceUpToFund();
    void firstAdvanceNumber();
    void fundChangeMovesCeiling_data();
    void fundChangeMovesCeiling();
    void advanceWithoutFundWritesNothing();
    void slipQueryMatchesTimeOnAnyDay();
    void advanceWindowChecksEntries_data();
    void advanceWindowChecksEntries();
    void advanceWindowSavesAndPreviews();
    void fundLabelsOnShow();
    void fundEntry();
    void windowLife_data();
    void windowLife();

private:
    void setStock(const QString& table, const QList<int>& values);
    TfrmSpend* openWindow();

    std::unique_ptr<Installation> m_inst;
    QList<plat::ReportDocument> m_previews;
    QList<TfrmSpend*> m_windows;
};

// Every test starts from a new installation. The hook, the clock and the preview hook are set
// before any window opens, so boxes and previews raised by the window are recorded here. Only the
// first row of tbMoney_in_room gets the room total of 200000, and the tests read it back ordered
// by rowid.
void TstPayouts::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::MessageHook::install();
    plat::Clock::setNow(kNow);
    m_previews.clear();
    plat::setPreviewHook([this](const plat::ReportDocument& doc) { m_previews.append(doc); });
    setStock(QStringLiteral("TbCoin_in_room"), {100, 200, 500, 1000});
    setStock(QStringLiteral("TbBanknote_in_room"), {2000, 5000, 10000, 50000, 100000});
    m_inst->exec(QStringLiteral("update tbMoney_in_room set Money_in_room = 200000 where rowid = "
                                "(select min(rowid) from tbMoney_in_room)"));
}

// Windows are deleted before the installation is reset, so none outlives the database it shows.
// The hooks and the clock are then restored for the next test.
void TstPayouts::cleanup() {
    for (TfrmSpend* w : m_windows)
        delete w;
    m_windows.clear();
    plat::clearPreviewHook();
    plat::MessageHook::uninstall();
    plat::Clock::reset();
    m_inst.reset();
}

// Replaces all records of a stock table with one record per value, in list order. The n-th record
// then holds the stock of the n-th kind as the tests read it back.
void TstPayouts::setStock(const QString& table, const QList<int>& values) {
    m_inst->exec(QStringLiteral("delete from ") + table);
    for (int v : values)
        m_inst->insertRow(table, {{QStringLiteral("value"), v}});
}

// Delete-on-close is turned off so that only cleanup deletes the window, through m_windows. A
// window closed during a test is therefore not deleted a second time.
TfrmSpend* TstPayouts::openWindow() {
    auto* w = new TfrmSpend;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    m_windows.append(w);
    w->show();
    return w;
}

// Each row gives the nine payout amounts, the coin and note stock expected after saving, and the
// expected room total, which is 200000 less the sum of the amounts. For example, 100 + 1000 +
// 100000 = 101100 empties the first and fourth coin kinds and the last note kind, and
// 1+2+5+10+20+50+100+500+1000 = 1688.
void TstPayouts::payoutLowersStockAndRoomTotal_data() {
    QTest::addColumn<QList<int>>("amounts");
    QTest::addColumn<QList<int>>("coins");
    QTest::addColumn<QList<int>>("notes");
    QTest::addColumn<int>("inRoom");
    QTest::newRow("all zero") << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0} << QList<int>{100, 200, 500, 1000}
                              << QList<int>{2000, 5000, 10000, 50000, 100000} << 200000;
    QTest::newRow("equal to stock") << QList<int>{100, 0, 0, 1000, 0, 0, 0, 0, 100000} << QList<int>{0, 200, 500, 0}
                                    << QList<int>{2000, 5000, 10000, 50000, 0} << 200000 - 101100;
    QTest::newRow("each kind its own") << QList<int>{1, 2, 5, 10, 20, 50, 100, 500, 1000}
                                       << QList<int>{99, 198, 495, 990} << QList<int>{1980, 4950, 9900, 49500, 99000}
                                       << 200000 - 1688;
}

// Saves through books::savePayout without the window, then checks every stock kind, the room total
// and the columns of the single TbPay row. The slip number is the branch and the department joined
// by a slash. The date is stored as year, month and day separated by slashes, and the branch
// becomes the last branch code.
void TstPayouts::payoutLowersStockAndRoomTotal() {
    QFETCH(QList<int>, amounts);
    QFETCH(QList<int>, coins);
    QFETCH(QList<int>, notes);
    QFETCH(int, inRoom);
    books::PayoutEntry entry;
    for (int i = 0; i < 9; ++i)
        entry.amounts.at(size_t(i)) = amounts.at(i);
    entry.branch = QStringLiteral("ST");
    entry.department = QStringLiteral("ACC");
    entry.comment = QStringLiteral("line 1\nline 2");
    books::savePayout(entry, QDate(2024, 3, 5));

    QCOMPARE(books::readCoinStock(), coins);
    QCOMPARE(books::readNoteStock(), notes);
    QCOMPARE(column(QStringLiteral("select Money_in_room from tbMoney_in_room order by rowid")).value(0).toInt(),
             inRoom);
    const QVariantMap row = books::lastPayout();
    QCOMPARE(rowCount(QStringLiteral("TbPay")), 1);
    for (int i = 0; i < 9; ++i)
        QCOMPARE(row.value(books::payAmountFields().at(i)).toInt(), amounts.at(i));
    QCOMPARE(row.value(QStringLiteral("PDate")).toString(), QStringLiteral("2024/03/05"));
    QCOMPARE(row.value(QStringLiteral("ReturnStatus")).toString(), QStringLiteral("1"));
    QCOMPARE(row.value(QStringLiteral("AmountDay")).toString(), QStringLiteral("0"));
    QCOMPARE(row.value(QStringLiteral("PayNum")).toString(), QStringLiteral("ST/ACC"));
    QCOMPARE(row.value(QStringLiteral("Loginname")).toString(), QString());
    QCOMPARE(row.value(QStringLiteral("Department")).toString(), QStringLiteral("ACC"));
    QCOMPARE(row.value(QStringLiteral("Comment")).toString(), QStringLiteral("line 1\nline 2"));
    QCOMPARE(books::lastBranchCode(), QStringLiteral("ST"));
}

void TstPayouts::payoutLeavesOtherBooksAlone() {
    // Puts non-zero values into other columns of every room row, so the snapshot would notice if
    // savePayout wrote to any of them.
    m_inst->exec(QStringLiteral("update tbMoney_in_room set C1 = 7, B100 = 9, Amount = 11"));
    // Collects every cell of tbMoney_in_room except the room total of the first row, which is the
    // only cell the payout may change.
    const auto snapshot = [] {
        QVariantList all;
        plat::Table money(plat::kMainAlias, QStringLiteral("tbMoney_in_room"));
        money.open();
        for (int r = 0; r < money.recordCount(); ++r)
            for (int c = 0; c < money.fieldCount(); ++c)
                if (!(r == 0 && money.fieldNames().at(c) == QStringLiteral("Money_in_room")))
                    all << money.value(r, c);
        return all;
    };
    const QVariantList before = snapshot();
    books::PayoutEntry entry;
    entry.amounts = {10, 0, 0, 0, 0, 0, 100, 0, 0};
    entry.branch = QStringLiteral("ST");
    entry.department = QStringLiteral("ACC");
    books::savePayout(entry, QDate(2024, 3, 5));
    QCOMPARE(snapshot(), before);
    // Only the first row's total moves, by 10 + 100 = 110.
    QCOMPARE(column(QStringLiteral("select Money_in_room from tbMoney_in_room order by rowid")).value(0).toInt(),
             200000 - 110);
}

void TstPayouts::payoutWithoutStockValueWritesNothing() {
    // A note stock record without a value stops the payout; the payout row and the coin stock are not kept.
    m_inst->exec(QStringLiteral("update TbBanknote_in_room set value = null where rowid = "
                                "(select max(rowid) from TbBanknote_in_room)"));
    books::PayoutEntry entry;
    entry.amounts = {10, 0, 0, 0, 0, 0, 0, 0, 0};
    entry.department = QStringLiteral("ACC");
    // Had the coin amount of 10 been kept, the first coin stock would be 90; it stays at 100, and
    // the room total stays too.
    QVERIFY_THROWS_EXCEPTION(plat::EConvertError, books::savePayout(entry, QDate(2024, 3, 5)));
    QCOMPARE(rowCount(QStringLiteral("TbPay")), 0);
    QCOMPARE(books::readCoinStock(), (QList<int>{100, 200, 500, 1000}));
    QCOMPARE(column(QStringLiteral("select Money_in_room from tbMoney_in_room order by rowid")).value(0).toInt(),
             200000);
}

// With one coin record and no note records, the readers fill the missing kinds with 0. Saving a
// payout then writes a record for every kind: the first coin goes from 100 to 60 after 40, and the
// note table ends up with five records.
void TstPayouts::missingStockRecordsAreCreated() {
    setStock(QStringLiteral("TbCoin_in_room"), {100});
    setStock(QStringLiteral("TbBanknote_in_room"), {});
    QCOMPARE(books::readCoinStock(), (QList<int>{100, 0, 0, 0}));
    QCOMPARE(books::readNoteStock(), (QList<int>{0, 0, 0, 0, 0}));
    books::PayoutEntry entry;
    entry.amounts = {40, 0, 0, 0, 0, 0, 0, 0, 0};
    entry.department = QStringLiteral("ACC");
    books::savePayout(entry, QDate(2024, 3, 5));
    QCOMPARE(ints(column(QStringLiteral("select value from TbCoin_in_room order by rowid"))),
             (QList<int>{60, 0, 0, 0}));
    QCOMPARE(rowCount(QStringLiteral("TbBanknote_in_room")), 5);
}

// Index picks one of the nine amount entries: 0 to 3 are coins, 4 to 8 notes. An amount equal to
// the seeded stock is taken and one above it is refused; index 4 holds 2000, so 1999 passes.
void TstPayouts::amountAboveStockIsRefused_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("1 baht equal") << 0 << "100" << false;
    QTest::newRow("1 baht above") << 0 << "101" << true;
    QTest::newRow("10 baht above") << 3 << "1010" << true;
    QTest::newRow("20 baht below") << 4 << "1999" << false;
    QTest::newRow("1000 baht equal") << 8 << "100000" << false;
    QTest::newRow("1000 baht above") << 8 << "100001" << true;
}

// Setting the text alone runs the check, with no save. A refused amount raises one warning and is
// reset to 0, and no error box appears in either case.
void TstPayouts::amountAboveStockIsRefused() {
    QFETCH(int, index);
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    TfrmSpend* w = openWindow();
    QLineEdit* amount = w->amountEdits.at(size_t(index));
    amount->setText(typed);
    QCOMPARE(warnings(), refused ? QStringList{QStringLiteral("ยอดเงินไม่พอจ่าย")} : QStringList());
    QCOMPARE(amount->text(), refused ? QStringLiteral("0") : typed);
    QVERIFY(errors().isEmpty());
}

void TstPayouts::emptiedAmountShowsConversionError() {
    // An entry emptied while typing opens no box: it is checked once it holds a number again.
    TfrmSpend* w = openWindow();
    QLineEdit* amount = w->amountEdits.at(1);
    amount->setFocus();
    amount->selectAll();
    // Backspace over the selected text leaves the entry empty, and this must raise neither a
    // warning nor a conversion error.
    QTest::keyClick(amount, Qt::Key_Backspace);
    QCOMPARE(amount->text(), QString());
    QVERIFY(plat::MessageHook::messages().isEmpty());
    QTest::keyClick(amount, Qt::Key_5);
    QCOMPARE(amount->text(), QStringLiteral("5"));
    QVERIFY(plat::MessageHook::messages().isEmpty());
}

// A minus typed in front of a payout amount is not taken, and no box opens; an amount below 0 that arrives
// otherwise is refused at once: it would put money back into the stock. The amount is then typed again and saved
// as usual.
void TstPayouts::amountBelowZeroIsRefused() {
    TfrmSpend* w = openWindow();
    w->activateWindow();
    w->PageControl1->setCurrentIndex(1);
    w->cb_Dep_name->setEditText(QStringLiteral("ACC"));
    QLineEdit* amount = w->amountEdits.at(0);
    amount->setFocus();
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("50"));
    // With the cursor in front of 50, the entry itself rejects all three stray characters, so the
    // text stays 50 and no box is recorded.
    QTest::keyClick(amount, Qt::Key_Home);
    for (const QString& stray : {QStringLiteral("-"), QStringLiteral("x"), QStringLiteral(" ")})
        QTest::keyClicks(amount, stray);
    QCOMPARE(amount->text(), QStringLiteral("50"));
    QVERIFY(plat::MessageHook::messages().isEmpty());
    // setText goes around the key filter, so here it is the below-zero check that resets the entry
    // to 0 without touching the coin stock.
    amount->setText(QStringLiteral("-50"));
    QCOMPARE(warnings(), QStringList{books::kNegativePayout});
    QCOMPARE(amount->text(), QStringLiteral("0"));
    QCOMPARE(books::readCoinStock().value(0), 100);

    // Clearing the recorded boxes lets the check after the save see only what the save raised.
    plat::MessageHook::clear();
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("50"));
    // The save lowers the first coin stock from 100 to 50 and the room total by 50, and writes one
    // TbPay row.
    w->RzBitBtn3->click();
    QVERIFY(plat::MessageHook::messages().isEmpty());
    QCOMPARE(books::readCoinStock().value(0), 50);
    QCOMPARE(column(QStringLiteral("select PayCoin1 from TbPay")).value(0).toInt(), 50);
    QCOMPARE(rowCount(QStringLiteral("TbPay")), 1);
    QCOMPARE(column(QStringLiteral("select Money_in_room from tbMoney_in_room order by rowid")).value(0).toInt(),
             200000 - 50);
}

// Return moves focus within its group and wraps around. Coins cycle through indexes 0 to 3 and
// notes through 4 to 8, so 3 goes to 0 and 8 goes to 4.
void TstPayouts::enterMovesRoundTheGroup_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("1 -> 2") << 0 << 1;
    QTest::newRow("5 -> 10") << 2 << 3;
    QTest::newRow("10 -> 1") << 3 << 0;
    QTest::newRow("20 -> 50") << 4 << 5;
    QTest::newRow("500 -> 1000") << 7 << 8;
    QTest::newRow("1000 -> 20") << 8 << 4;
}

void TstPayouts::enterMovesRoundTheGroup() {
    QFETCH(int, from);
    QFETCH(int, to);
    TfrmSpend* w = openWindow();
    w->activateWindow();
    w->PageControl1->setCurrentIndex(1);
    w->amountEdits.at(size_t(from))->setFocus();
    QTest::keyClick(w->amountEdits.at(size_t(from)), Qt::Key_Return);
    // Polls rather than checking once, because the focus move may come after the key event
    // returns.
    QVERIFY(ModalDriver::waitFor([&] { return w->focusWidget() == w->amountEdits.at(size_t(to)); }, 1000));
}

// An empty department stops the save with one warning before anything is written. The print button
// stays disabled because no payout was saved.
void TstPayouts::saveNeedsDepartment() {
    TfrmSpend* w = openWindow();
    w->amountEdits.at(0)->setText(QStringLiteral("10"));
    w->cb_Dep_name->setEditText(QString());
    w->RzBitBtn3->click();
    QCOMPARE(warnings(), QStringList{QStringLiteral("กรุณาใส่หมายเลขใบเบิก")});
    QCOMPARE(rowCount(QStringLiteral("TbPay")), 0);
    QCOMPARE(books::readCoinStock().value(0), 100);
    QVERIFY(!w->RzBitBtn2->isEnabled());
}

// A single entry that is not a whole number fails the whole save with the integer conversion
// error. The valid first amount is neither stored nor cleared.
void TstPayouts::saveWithBadAmountWritesNothing() {
    TfrmSpend* w = openWindow();
    w->cb_Dep_name->setEditText(QStringLiteral("ACC"));
    w->amountEdits.at(0)->setText(QStringLiteral("10"));
    w->amountEdits.at(6)->setText(QStringLiteral("1x"));
    plat::MessageHook::clear();
    w->RzBitBtn3->click();
    QCOMPARE(errors(), QStringList{plat::invalidIntegerMessage(QStringLiteral("1x"))});
    QCOMPARE(rowCount(QStringLiteral("TbPay")), 0);
    QCOMPARE(books::readCoinStock().value(0), 100);
    QCOMPARE(w->amountEdits.at(0)->text(), QStringLiteral("10"));
}

// The disk fails as the payout commits: nothing of it is stored, the entries stay, and the room is told in Thai,
// then English, what was not stored and why.
void TstPayouts::failedPayoutTold() {
    TfrmSpend* w = openWindow();
    w->cb_Dep_name->setEditText(QStringLiteral("ACC"));
    w->amountEdits.at(0)->setText(QStringLiteral("10"));
    // The hook throws just before the commit, so the save has done all its writes and must roll
    // every one of them back.
    plat::Database::setBeforeCommit(
        [](const QString&) { throw plat::EDatabaseError(QStringLiteral("disk I/O error")); });
    plat::MessageHook::clear();
    w->RzBitBtn3->click();
    // The hook is cleared right after the click so that later saves commit normally.
    plat::Database::setBeforeCommit({});
    const QStringList shown = errors();
    QCOMPARE(shown.size(), 1);
    // Only the start of the Thai part and one English phrase are required; if the check fails, the
    // whole text is printed.
    QVERIFY2(shown.first().startsWith(QStringLiteral("ไม่ได้บันทึกการจ่ายเงิน ยอดเงินในห้องยังเท่าเดิม\r\nสาเหตุ: "
                                                     "เขียนข้อมูลลงดิสก์ไม่ได้")) &&
                 shown.first().contains(QStringLiteral("\r\nThe payout was not stored")),
             qPrintable(shown.first()));
    QCOMPARE(rowCount(QStringLiteral("TbPay")), 0);
    QCOMPARE(books::readCoinStock().value(0), 100);
    QCOMPARE(w->amountEdits.at(0)->text(), QStringLiteral("10"));
}

// On opening, the window shows the seeded stock of each kind, the room total and the clock's day
// as day-month-year.
void TstPayouts::saveThroughWindow() {
    TfrmSpend* w = openWindow();
    QCOMPARE(w->stockEdits.at(3)->text(), QStringLiteral("1000"));
    QCOMPARE(w->stockEdits.at(8)->text(), QStringLiteral("100000"));
    QCOMPARE(w->DBEdit1->text(), QStringLiteral("200000"));
    QCOMPARE(w->Label25->text(), QStringLiteral("05-03-2024"));
    w->cb_Office_name->setEditText(QStringLiteral("BKK"));
    w->cb_Dep_name->setEditText(QStringLiteral("ACC"));
    w->amountEdits.at(3)->setText(QStringLiteral("1000"));
    w->amountEdits.at(6)->setText(QStringLiteral("2000"));
    w->M_Comment->setPlainText(QStringLiteral("ค่าใช้จ่าย"));
    // Saving 1000 from the fourth coin kind and 2000 from the seventh kind empties that coin stock
    // and lowers the seventh kind from 10000 to 8000. The room total falls from 200000 to 197000.
    w->RzBitBtn3->click();
    QVERIFY(plat::MessageHook::messages().isEmpty());

    // After a save, every amount returns to 0 and the department and comment are cleared. The
    // branch is kept for the next slip, and the print button becomes enabled.
    QCOMPARE(w->stockEdits.at(3)->text(), QStringLiteral("0"));
    QCOMPARE(w->stockEdits.at(6)->text(), QStringLiteral("8000"));
    QCOMPARE(w->DBEdit1->text(), QStringLiteral("197000"));
    for (QLineEdit* amount : w->amountEdits)
        QCOMPARE(amount->text(), QStringLiteral("0"));
    QCOMPARE(w->cb_Dep_name->currentText(), QString());
    QCOMPARE(w->M_Comment->toPlainText(), QString());
    QCOMPARE(w->cb_Office_name->currentText(), QStringLiteral("BKK"));
    QVERIFY(w->RzBitBtn2->isEnabled());
    const QVariantMap row = books::lastPayout();
    QCOMPARE(row.value(QStringLiteral("PayNum")).toString(), QStringLiteral("BKK/ACC"));
    QCOMPARE(row.value(QStringLiteral("Comment")).toString(), QStringLiteral("ค่าใช้จ่าย"));

    // Print without the search: the newest payout; afterwards the button waits for the next save.
    w->RzBitBtn2->click();
    QCOMPARE(m_previews.size(), 1);
    QCOMPARE(m_previews.at(0).pages.size(), 1);
    QVERIFY(m_previews.at(0).pages.at(0).findText(QStringLiteral("BKK/ACC")));
    // The slip shows the payout total, 1000 + 2000, with a thousands separator and two decimals.
    QVERIFY(m_previews.at(0).pages.at(0).findText(QStringLiteral("3,000.00")));
    QVERIFY(!w->RzBitBtn2->isEnabled());
}

// A comment of several lines typed into either tab's memo is stored with CR LF line breaks.
void TstPayouts::commentStoredWithCrLf_data() {
    QTest::addColumn<bool>("advance");
    QTest::newRow("accounting payout") << false;
    QTest::newRow("employee advance") << true;
}

// The advance case needs a fund first, while the payout case switches to the second tab before
// filling a coin entry. In both cases Return in the memo gives a line feed in the widget, and the
// stored text must carry CR LF instead.
void TstPayouts::commentStoredWithCrLf() {
    QFETCH(bool, advance);
    books::saveFund(10000);
    TfrmSpend* w = openWindow();
    w->cb_Office_name->setEditText(QStringLiteral("BKK"));
    w->cb_Dep_name->setEditText(QStringLiteral("ACC"));
    QPlainTextEdit* memo = advance ? w->Memo1 : w->M_Comment;
    if (advance) {
        w->ComboBox1->setEditText(QStringLiteral("somchai"));
        w->Edit5->setText(QStringLiteral("1500"));
    } else {
        w->PageControl1->setCurrentIndex(1);
        w->amountEdits.at(3)->setText(QStringLiteral("10"));
    }
    memo->clear();
    QTest::keyClicks(memo, QStringLiteral("fuel"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("tolls"));
    (advance ? w->RzBitBtn6 : w->RzBitBtn3)->click();
    QVERIFY(errors().isEmpty() && warnings().isEmpty());
    const QString stored =
        advance ? books::advancesAtTime(QStringLiteral("09:15:30")).value(0).value(QStringLiteral("comment")).toString()
                : books::lastPayout().value(QStringLiteral("Comment")).toString();
    QCOMPARE(stored, QStringLiteral("fuel\r\ntolls"));
}

// Saves four payouts under slip ST/ACC: two on the searched day, one on the next day, and one
// whose department holds a quote. The search must match both the day and the whole slip number.
// The two same-day rows come back in saving order, and the quoted number finds its own row. A
// number that carries a quoted or-clause is matched as plain text and finds nothing.
void TstPayouts::sameSlipNumberFoundByDateAndNumber() {
    books::PayoutEntry entry;
    entry.branch = QStringLiteral("ST");
    entry.department = QStringLiteral("ACC");
    entry.amounts = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    books::savePayout(entry, QDate(2024, 3, 5));
    entry.amounts = {2, 0, 0, 0, 0, 0, 0, 0, 0};
    books::savePayout(entry, QDate(2024, 3, 5));
    entry.amounts = {4, 0, 0, 0, 0, 0, 0, 0, 0};
    books::savePayout(entry, QDate(2024, 3, 6));
    entry.department = QStringLiteral("ACC'");
    books::savePayout(entry, QDate(2024, 3, 5));

    const QList<QVariantMap> found = books::findPayouts(QDate(2024, 3, 5), QStringLiteral("ST/ACC"));
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).value(QStringLiteral("PayCoin1")).toInt(), 1);
    QCOMPARE(found.at(1).value(QStringLiteral("PayCoin1")).toInt(), 2);
    QCOMPARE(books::findPayouts(QDate(2024, 3, 5), QStringLiteral("ST/ACC'")).size(), 1);
    QCOMPARE(books::findPayouts(QDate(2024, 3, 5), QStringLiteral("ST/ACC' or '1'='1")).size(), 0);
}

// The search fields start disabled, and CheckBox2 enables them together with print. Printing
// previews every payout of the chosen day under the typed slip number, one page each, then
// disables print again while the box stays ticked. Unticking disables print and the fields, and
// ticking again enables print.
void TstPayouts::printButtonAfterSearchPreview() {
    books::PayoutEntry entry;
    entry.branch = QStringLiteral("ST");
    entry.department = QStringLiteral("ACC");
    entry.amounts = {10, 0, 0, 0, 0, 0, 0, 0, 0};
    books::savePayout(entry, QDate(2024, 3, 1));
    entry.amounts = {20, 0, 0, 0, 0, 0, 0, 0, 0};
    books::savePayout(entry, QDate(2024, 3, 1));

    TfrmSpend* w = openWindow();
    QVERIFY(!w->Edit11->isEnabled());
    QVERIFY(!w->DateTimePicker1->isEnabled());
    w->CheckBox2->click();
    QVERIFY(w->Edit11->isEnabled());
    QVERIFY(w->DateTimePicker1->isEnabled());
    QVERIFY(w->RzBitBtn2->isEnabled());
    w->Edit11->setText(QStringLiteral("ST/ACC"));
    w->DateTimePicker1->setDate(QDate(2024, 3, 1));
    w->RzBitBtn2->click();
    QCOMPARE(m_previews.size(), 1);
    // Both payouts of the day under that slip number are on the slip, one page each.
    QCOMPARE(m_previews.at(0).pages.size(), 2);
    QVERIFY(m_previews.at(0).pages.at(0).findText(QStringLiteral("10.00")));
    QVERIFY(m_previews.at(0).pages.at(1).findText(QStringLiteral("20.00")));
    QVERIFY(!w->RzBitBtn2->isEnabled());
    QVERIFY(w->CheckBox2->isChecked());

    w->CheckBox2->click();
    QVERIFY(!w->RzBitBtn2->isEnabled());
    QVERIFY(!w->Edit11->isEnabled());
    w->CheckBox2->click();
    QVERIFY(w->RzBitBtn2->isEnabled());
}

// A search with no matching payout raises a warning and opens no preview. Print stays enabled so
// the search can be corrected.
void TstPayouts::printWithoutPayoutDoesNotPreview() {
    TfrmSpend* w = openWindow();
    w->CheckBox2->click();
    w->Edit11->setText(QStringLiteral("XX/YY"));
    w->RzBitBtn2->click();
    QVERIFY(m_previews.isEmpty());
    QCOMPARE(warnings(), QStringList{QStringLiteral("ไม่พบข้อมูลใบนำจ่าย")});
    QVERIFY(w->RzBitBtn2->isEnabled());
}

// After a save with branch CNX, a new window offers CNX, and text typed afterwards without saving
// is not kept. The branch is held as a single TbOffice_name row whose SN column stays empty.
void TstPayouts::branchCodeOfferedAgain() {
    TfrmSpend* first = openWindow();
    QCOMPARE(first->cb_Office_name->currentText(), QStringLiteral("ST"));
    first->cb_Office_name->setEditText(QStringLiteral("CNX"));
    first->cb_Dep_name->setEditText(QStringLiteral("ACC"));
    first->RzBitBtn3->click();
    first->cb_Office_name->setEditText(QStringLiteral("typed but not saved"));

    TfrmSpend* second = openWindow();
    QCOMPARE(second->cb_Office_name->currentText(), QStringLiteral("CNX"));
    QCOMPARE(rowCount(QStringLiteral("TbOffice_name")), 1);
    QCOMPARE(column(QStringLiteral("select SN from TbOffice_name")).value(0).toString(), QString());
}

// Label42 follows the selected tab. The first tab's caption at opening differs from the one set
// when that tab is selected again, so both texts are checked.
void TstPayouts::tabCaption() {
    TfrmSpend* w = openWindow();
    QCOMPARE(w->Label42->text(), QStringLiteral("นำจ่ายสำหรับ  พนักงาน "));
    QCOMPARE(w->PageControl1->currentIndex(), 0);
    w->PageControl1->setCurrentIndex(1);
    QCOMPARE(w->Label42->text(), QStringLiteral("นำจ่ายสำหรับ  แผนกบัญชี(KWB)"));
    w->PageControl1->setCurrentIndex(0);
    QCOMPARE(w->Label42->text(), QStringLiteral("นำจ่ายสำหรับ  พนักงาน(Adv.)"));
}

// Each menu sits on the bar itself, none behind the overflow button, and no control below covers the bar.
void TstPayouts::menusShowOnTheBar() {
    TfrmSpend* w = openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* bar = w->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(bar);
    QStringList shown;
    for (QAction* a : bar->actions()) {
        const QRect r = bar->actionGeometry(a);
        // An action counts as shown only when its rectangle is not empty and lies wholly inside
        // the bar.
        if (!r.isEmpty() && bar->rect().contains(r))
            shown << a->text();
    }
    QCOMPARE(shown, (QStringList{QStringLiteral("เมนู"), QStringLiteral("ยอดตั้งเบิก"), QStringLiteral("จบการทำงาน")}));
    // The overflow button may not exist at all; the test passes if it is either absent or hidden.
    const auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(!overflow || !overflow->isVisible());
    // Every visible direct child other than the bar must start below it, and every direct child,
    // visible or not, must fit inside the window.
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != bar && child->isVisible())
            QVERIFY2(child->y() >= bar->height(), qPrintable(child->objectName()));
        QVERIFY2(w->rect().contains(child->geometry()), qPrintable(child->objectName()));
    }
}

// Adds department rows empty, empty, ACC, ACC, HR, ACC. The drop-down leaves out empty names and
// drops only a name that repeats the one right before it, so the later ACC appears again: ACC, HR,
// ACC. Filling the list keeps the typed HR as the current text.
void TstPayouts::dropDownSkipsRepeats() {
    for (const char* name : {"", "", "ACC", "ACC", "HR", "ACC"})
        m_inst->insertRow(QStringLiteral("Dep_list"), {{QStringLiteral("Dep_Name"), QString::fromUtf8(name)}});
    TfrmSpend* w = openWindow();
    w->cb_Dep_name->setEditText(QStringLiteral("HR"));
    w->cb_Dep_nameDropDown();
    QStringList items;
    for (int i = 0; i < w->cb_Dep_name->count(); ++i)
        items << w->cb_Dep_name->itemText(i);
    QCOMPARE(items, (QStringList{QStringLiteral("ACC"), QStringLiteral("HR"), QStringLiteral("ACC")}));
    QCOMPARE(w->cb_Dep_name->currentText(), QStringLiteral("HR"));
}

// fundComma adds at most one comma, before the last three digits, and only when there are more
// than three digits. So 1500 gives 1,500 and 1234567 gives 1234,567.
void TstPayouts::fundComma_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short") << "999"
                           << "999";
    QTest::newRow("four") << "1500"
                          << "1,500";
    QTest::newRow("seven: one comma only") << "1234567"
                                           << "1234,567";
    QTest::newRow("empty") << ""
                           << "";
}

void TstPayouts::fundComma() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(books::fundComma(text), shown);
}

// The number is padded with zeros to five digits, and a longer number is kept whole: 12 gives
// 00012, while 123456 stays as it is.
void TstPayouts::advanceCode_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("code");
    QTest::newRow("first") << 1 << "ST-ACC-00001";
    QTest::newRow("twelve") << 12 << "ST-ACC-00012";
    QTest::newRow("five digits") << 99999 << "ST-ACC-99999";
    QTest::newRow("six digits") << 123456 << "ST-ACC-123456";
}

void TstPayouts::advanceCode() {
    QFETCH(int, number);
    QFETCH(QString, code);
    QCOMPARE(books::advanceCode(QStringLiteral("ST"), QStringLiteral("ACC"), number), code);
}

// An advance equal to the fund is saved. The saved record's amount is what remains (0), its source
// is the fund (10000), and its date and time come from the instant passed. A further advance of 1
// is refused and adds no row.
void TstPayouts::advanceUpToFund() {
    books::saveFund(10000);
    books::AdvanceEntry entry;
    entry.amount = 10000;
    entry.branch = QStringLiteral("ST");
    entry.department = QStringLiteral("ACC");
    QVariantMap saved;
    QCOMPARE(books::saveAdvance(entry, kNow, &saved), books::AdvanceResult::Saved);
    QCOMPARE(saved.value(QStringLiteral("amount")).toInt(), 0);
    QCOMPARE(saved.value(QStringLiteral("source")).toInt(), 10000);
    QCOMPARE(saved.value(QStringLiteral("spend_date")).toString(), QStringLiteral("2024/03/05"));
    QCOMPARE(saved.value(QStringLiteral("spend_time")).toString(), QStringLiteral("09:15:30"));
    entry.amount = 1;
    QCOMPARE(books::saveAdvance(entry, kNow), books::AdvanceResult::NotEnough);
    QCOMPARE(rowCount(QStringLiteral("spend_adv")), 1);
    // A refused advance uses up no number.
    QCOMPARE(column(QStringLiteral("select id from spend_source")).value(0).toInt(), 1);
}

// A fund row with id 0 makes the first code end in 00001, so the id holds the last number used.
// With the id set to 123455 the next code ends in 123456, and the remaining amount after two
// advances is 5000 - 300 - 300 = 4400.
void TstPayouts::firstAdvanceNumber() {
    m_inst->insertRow(QStringLiteral("spend_source"), {{QStringLiteral("price"), 5000}, {QStringLiteral("id"), 0}});
    books::AdvanceEntry entry;
    entry.amount = 300;
    entry.branch = QStringLiteral("ST");
    entry.department = QStringLiteral("ACC");
    QVariantMap saved;
    books::saveAdvance(entry, kNow, &saved);
    QCOMPARE(saved.value(QStringLiteral("spend_code")).toString(), QStringLiteral("ST-ACC-00001"));
    m_inst->exec(QStringLiteral("update spend_source set id = 123455"));
    books::saveAdvance(entry, kNow, &saved);
    QCOMPARE(saved.value(QStringLiteral("spend_code")).toString(), QStringLiteral("ST-ACC-123456"));
    QCOMPARE(saved.value(QStringLiteral("amount")).toInt(), 4400);
}

// Starts from a fund of 5000 with 4000 already advanced, then changes the fund. Raising it to 9000
// leaves 9000 - 4000 = 5000, so 5000 passes and 5001 does not. Lowering it to 3000 or 4000 leaves
// nothing, so even 1 is refused.
void TstPayouts::fundChangeMovesCeiling_data() {
    QTest::addColumn<int>("newFund");
    QTest::addColumn<int>("advance");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("raised: the raise is available") << 9000 << 5000 << true;
    QTest::newRow("raised: no more than the raise") << 9000 << 5001 << false;
    QTest::newRow("lowered below the total") << 3000 << 1 << false;
    QTest::newRow("lowered to the total") << 4000 << 1 << false;
}

void TstPayouts::fundChangeMovesCeiling() {
    QFETCH(int, newFund);
    QFETCH(int, advance);
    QFETCH(bool, accepted);
    books::saveFund(5000);
    books::AdvanceEntry entry;
    entry.amount = 4000;
    entry.department = QStringLiteral("ACC");
    QCOMPARE(books::saveAdvance(entry, kNow), books::AdvanceResult::Saved);
    // saveFund changes the one fund row rather than adding another.
    books::saveFund(newFund);
    QCOMPARE(rowCount(QStringLiteral("spend_source")), 1);
    entry.amount = advance;
    QCOMPARE(books::saveAdvance(entry, kNow), accepted ? books::AdvanceResult::Saved : books::AdvanceResult::NotEnough);
    QCOMPARE(books::totalAdvanced(), accepted ? 4000 + advance : 4000);
}

// With no fund row at all, and again with a fund row that has a price but no id, saveAdvance
// throws EConvertError and stores no advance.
void TstPayouts::advanceWithoutFundWritesNothing() {
    books::AdvanceEntry entry;
    entry.amount = 1;
    entry.department = QStringLiteral("ACC");
    QVERIFY_THROWS_EXCEPTION(plat::EConvertError, books::saveAdvance(entry, kNow));
    m_inst->insertRow(QStringLiteral("spend_source"), {{QStringLiteral("price"), 5000}});
    QVERIFY_THROWS_EXCEPTION(plat::EConvertError, books::saveAdvance(entry, kNow));
    QCOMPARE(rowCount(QStringLiteral("spend_adv")), 0);
    QCOMPARE(books::totalAdvanced(), 0);
}

// advancesAtTime matches the time of day on any date and ignores surrounding blanks. Two advances
// at 09:15:30 on different days are both found, and the one a second later is found alone.
void TstPayouts::slipQueryMatchesTimeOnAnyDay() {
    books::saveFund(100000);
    books::AdvanceEntry entry;
    entry.amount = 100;
    entry.department = QStringLiteral("ACC");
    books::saveAdvance(entry, QDateTime(QDate(2024, 3, 4), QTime(9, 15, 30)));
    books::saveAdvance(entry, QDateTime(QDate(2024, 3, 5), QTime(9, 15, 30)));
    books::saveAdvance(entry, QDateTime(QDate(2024, 3, 5), QTime(9, 15, 31)));
    QCOMPARE(books::advancesAtTime(QStringLiteral(" 09:15:30 ")).size(), 2);
    QCOMPARE(books::advancesAtTime(QStringLiteral("09:15:31")).size(), 1);
}

// Each row leaves out or spoils one entry; with a fund of 1000, 1001 is above it. Missing input
// and too large an amount raise warnings, a value below 0 raises its own warning, and text that is
// not a number raises the integer conversion error.
void TstPayouts::advanceWindowChecksEntries_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("error");
    QTest::newRow("no amount") << ""
                               << "ACC"
                               << "กรุณาใส่ข้อมูลให้ครบ"
                               << "";
    QTest::newRow("no department") << "100"
                                   << ""
                                   << "กรุณาใส่ข้อมูลให้ครบ"
                                   << "";
    QTest::newRow("above the fund") << "1001"
                                    << "ACC"
                                    << "ยอดเงินไม่พอจ่าย"
                                    << "";
    QTest::newRow("below 0") << "-500"
                             << "ACC" << books::kNegativeAdvance << "";
    QTest::newRow("not a number") << "12a"
                                  << "ACC"
                                  << "" << plat::invalidIntegerMessage(QStringLiteral("12a"));
}

// Whatever the failure, no advance row is written, the number counter stays at the 0 that saveFund
// left, and no slip is previewed.
void TstPayouts::advanceWindowChecksEntries() {
    QFETCH(QString, amount);
    QFETCH(QString, department);
    QFETCH(QString, warning);
    QFETCH(QString, error);
    books::saveFund(1000);
    TfrmSpend* w = openWindow();
    w->Edit5->setText(amount);
    w->cb_Dep_name->setEditText(department);
    w->RzBitBtn6->click();
    QCOMPARE(warnings(), warning.isEmpty() ? QStringList() : QStringList{warning});
    QCOMPARE(errors(), error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(rowCount(QStringLiteral("spend_adv")), 0);
    QCOMPARE(column(QStringLiteral("select id from spend_source")).value(0).toInt(), 0);
    QVERIFY(m_previews.isEmpty());
}

// With a fund of 10000, the fund label shows 10,000 and the advanced label shows dashes until
// something is advanced. Saving 1500 sets advanced to 1500 and remaining to 8500 and replaces the
// memo with a dash, keeping the amount and the department. It also previews a slip with the new
// code, the comma-formatted amount and the comment.
void TstPayouts::advanceWindowSavesAndPreviews() {
    books::saveFund(10000);
    TfrmSpend* w = openWindow();
    QCOMPARE(w->Label35->text(), QStringLiteral(" 10,000 "));
    QCOMPARE(w->Label37->text(), QStringLiteral("      -      "));
    w->cb_Office_name->setEditText(QStringLiteral("ST"));
    w->cb_Dep_name->setEditText(QStringLiteral("ACC"));
    w->ComboBox1->setEditText(QStringLiteral("สมชาย"));
    w->Edit5->setText(QStringLiteral("1500"));
    w->Memo1->setPlainText(QStringLiteral("ค่าน้ำมัน"));
    w->RzBitBtn6->click();
    QVERIFY(plat::MessageHook::messages().isEmpty());

    QCOMPARE(w->Label37->text(), QStringLiteral(" 1500 "));
    QCOMPARE(w->Label39->text(), QStringLiteral(" 8500 "));
    QCOMPARE(w->Memo1->toPlainText(), QStringLiteral("-"));
    QCOMPARE(w->Edit5->text(), QStringLiteral("1500"));
    QCOMPARE(w->cb_Dep_name->currentText(), QStringLiteral("ACC"));
    QCOMPARE(m_previews.size(), 1);
    const plat::ReportPage& page = m_previews.at(0).pages.at(0);
    QVERIFY(page.findText(QStringLiteral("เลขที่ ST-ACC-00001")));
    QVERIFY(page.findText(QStringLiteral("1,500")));
    QVERIFY(page.findText(QStringLiteral("ค่าน้ำมัน")));

    const QVariantMap row = books::advancesAtTime(QStringLiteral("09:15:30")).value(0);
    QCOMPARE(row.value(QStringLiteral("receive_name")).toString(), QStringLiteral("สมชาย"));
    // The stored amount is what remains after this advance, 10000 - 1500, not the amount advanced.
    QCOMPARE(row.value(QStringLiteral("amount")).toInt(), 8500);

    // The list and its reprint.
    QVERIFY(!w->Panel12->isVisible());
    // RzBitBtn5 shows the list panel, a double-click on its grid previews the slip again, and
    // RzBitBtn4 hides the panel.
    w->RzBitBtn5->click();
    QVERIFY(w->Panel12->isVisible());
    w->DBGrid1DblClick();
    QCOMPARE(m_previews.size(), 2);
    QVERIFY(m_previews.at(1).pages.at(0).findText(QStringLiteral("เลขที่ ST-ACC-00001")));
    w->RzBitBtn4->click();
    QVERIFY(!w->Panel12->isVisible());
}

// The labels are filled when the window opens. The fund goes through fundComma, and the remainder
// 1234567 - 4567 = 1230000 is shown without commas.
void TstPayouts::fundLabelsOnShow() {
    books::saveFund(1234567);
    books::AdvanceEntry entry;
    entry.amount = 4567;
    entry.department = QStringLiteral("ACC");
    books::saveAdvance(entry, kNow);
    TfrmSpend* w = openWindow();
    QCOMPARE(w->Label35->text(), QStringLiteral(" 1234,567 "));
    QCOMPARE(w->Label37->text(), QStringLiteral(" 4567 "));
    QCOMPARE(w->Label39->text(), QStringLiteral(" 1230000 "));
}

// N5Click opens the fund entry with its buttons. Button1 does nothing on an empty entry and keeps
// it open, and on text that is not a number it shows the conversion error and saves nothing. With
// 2500 it saves the fund, shows it with a comma and hides the entry, while Button2 closes the
// entry without saving.
void TstPayouts::fundEntry() {
    TfrmSpend* w = openWindow();
    QCOMPARE(w->Label35->text(), QStringLiteral("      -      "));
    QVERIFY(!w->Edit21->isVisible());
    w->N5Click();
    QVERIFY(w->Edit21->isVisible());
    QVERIFY(w->Button1->isVisible());
    w->Button1->click(); // empty: nothing
    QVERIFY(w->Edit21->isVisible());
    QVERIFY(!books::fundExists());
    w->Edit21->setText(QStringLiteral("7x"));
    w->Button1->click();
    QCOMPARE(errors(), QStringList{plat::invalidIntegerMessage(QStringLiteral("7x"))});
    QVERIFY(!books::fundExists());
    w->Edit21->setText(QStringLiteral("2500"));
    w->Button1->click();
    QCOMPARE(w->Label35->text(), QStringLiteral(" 2,500 "));
    QVERIFY(!w->Edit21->isVisible());
    QVERIFY(!w->Button2->isVisible());
    QCOMPARE(books::fundPrice(), 2500);
    w->N5Click();
    w->Button2->click();
    QVERIFY(!w->Edit21->isVisible());
    // Enter in the entry saves as the button does.
    w->N5Click();
    w->Edit21->selectAll();
    QTest::keyClicks(w->Edit21, QStringLiteral("3000"));
    QTest::keyClick(w->Edit21, Qt::Key_Return);
    QCOMPARE(books::fundPrice(), 3000);
    QVERIFY(!w->Edit21->isVisible());
}

void TstPayouts::windowLife_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Exit button") << false;
    QTest::newRow("menu") << true;
}

// The callback given to ModalDriver::onNext receives the window that openSpendWindow shows. It
// records whether the global frmSpend is that window and whether its modality, fit on screen,
// title and day are right. It then closes the window by the N4 menu action or by RzBitBtn1, and
// afterwards frmSpend must be null again.
void TstPayouts::windowLife() {
    QFETCH(bool, byMenu);
    bool seen = false;
    ModalDriver::onNext([&](QWidget* w) {
        auto* spend = qobject_cast<TfrmSpend*>(w);
        QVERIFY(spend);
        // QVERIFY inside the callback only returns from the callback, so the outcome is kept in
        // seen and checked after openSpendWindow returns.
        seen = frmSpend == spend && spend->isModal() &&
               spend->screen()->availableGeometry().contains(spend->frameGeometry()) &&
               spend->windowTitle() == QStringLiteral(" ข้อมูลการเบิกจ่าย") &&
               spend->Label25->text() == QStringLiteral("05-03-2024");
        if (byMenu) {
            for (QAction* action : spend->findChildren<QAction*>()) {
                if (action->objectName() == QStringLiteral("N4"))
                    action->trigger();
            }
        } else {
            ModalDriver::clickButton(w, QStringLiteral("RzBitBtn1"));
        }
    });
    openSpendWindow(nullptr);
    QVERIFY(seen);
    QCOMPARE(frmSpend, nullptr);
    QVERIFY(ModalDriver::failures().isEmpty());
}

OVEX_APP_TEST_MAIN(TstPayouts)

#include "tst_payouts.moc"
