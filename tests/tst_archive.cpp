// Archive windows: the list of archived routes by day range and by one day, the archive table of the chosen
// entry, the count summary of a booth row, the route count sheet, and the addition to and correction of an
// archived count table with their effect on the coin room's stock.
#include "core/CountSummary.h"
#include "core/Schema.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Report.h"
#include "records/uAddwork.h"
#include "records/uEdit_BagData.h"
#include "records/uOldReport.h"
#include "records/uchang_money.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// A fixed clock for every test: the date editors open on its day, and rows added through the add
// window take its time of day as Count_time.
const QDateTime kNow(QDate(2024, 1, 8), QTime(16, 30, 5));

// The coin room's stock is the first row of tbMoney_in_room; value(0) gives an empty map when the
// table has no row.
QVariantMap stock() {
    return rowsOf(plat::kMainAlias, QStringLiteral("tbMoney_in_room")).value(0);
}

// An archive table as the route close makes it: a count table's layout under its number.
void makeArchive(const QString& number) {
    // The archive alias holds one table per index entry, named by the entry's Filename number and
    // laid out with the count fields.
    ovex::TableDef def{number, ovex::countFields(), {}};
    plat::Database::exec(plat::kArchiveAlias, ovex::createTableSql(def));
}

// One parameterised insert per row; names, marks and values are built in the same pass over the
// map's keys, so they stay paired.
void insertArchiveRows(const QString& number, const QList<QVariantMap>& countRows) {
    for (const QVariantMap& row : countRows) {
        QStringList names, marks;
        QVariantList values;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names << plat::Database::quoteIdentifier(it.key());
            marks << QStringLiteral("?");
            values << it.value();
        }
        plat::Database::exec(plat::kArchiveAlias,
                             QStringLiteral("insert into %1 (%2) values (%3)")
                                 .arg(plat::Database::quoteIdentifier(number), names.join(QLatin1Char(',')),
                                      marks.join(QLatin1Char(','))),
                             values);
    }
}

// The nine counts after route follow the faces 1, 2, 5 and 10 baht coins, then 20, 50, 100, 500
// and 1000 notes; unnamed counts are zero.
QVariantMap booth(int index, const QString& id, const QString& route, int coin1 = 0, int coin2 = 0, int coin5 = 0,
                  int coin10 = 0, int bn20 = 0, int bn50 = 0, int bn100 = 0, int bn500 = 0, int bn1000 = 0) {
    return Installation::countRow(index, id, route, QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), coin1,
                                  coin2, coin5, coin10, bn20, bn50, bn100, bn500, bn1000);
}

// Bumped by the preview hook set in init for each report handed to it, and reset to 0 before every
// test.
int previews = 0;

} // namespace

class TstArchive : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void searchByRange_data();
    void searchByRange();
    void listMovesSwitchArchiveSummaryFollowsBoothGrid();
    void archiveWithoutRowsKeepsSummary();
    void entryWithoutArchiveTable();
    void summaryOfEmptyCount();
    void oneDayViewer_data();
    void oneDayViewer();
    void oneDayViewerRefusesTypedNoDate();

    void correction_data();
    void correction();
    void correctionRefusesBadCount();
    void correctionClosedWithoutSave();
    void correctionFromDoubleClick();

    void addConsecutiveRows();
    void addZerosAndCategory();
    void addLookupPerCharacter();
    void addRefusals_data();
    void addRefusals();
    void addToArchiveWithoutRows();
    void addWithoutOpenArchive_data();
    void addWithoutOpenArchive();
    void addEnterOnSaveSaves();
    void rowLeftDueIsFinishedByTheNextSave_data();
    void rowLeftDueIsFinishedByTheNextSave();

private:
    // Entries: 1 R01 and 2 R02 archived on 2024/01/05, 3 R01 on 2024/01/07.
    void prepareArchives();
    // Built in init for each test and released in cleanup, so every test starts from the same
    // installation.
    std::unique_ptr<Installation> m_inst;
};

void TstArchive::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::MessageHook::install();
    plat::Clock::setNow(kNow);
    previews = 0;
    // Each report handed to the preview hook counts once, which lets tests count Print clicks by
    // their reports.
    plat::setPreviewHook([](const plat::ReportDocument&) { ++previews; });
}

void TstArchive::cleanup() {
    // Waiting modal actions are dropped first so none can act on a window of the next test;
    // frmMain, built by some tests, is freed and its global cleared.
    ModalDriver::cancelAll();
    delete frmMain;
    frmMain = nullptr;
    m_inst.reset();
    plat::MessageHook::uninstall();
    plat::Clock::reset();
    plat::clearPreviewHook();
}

void TstArchive::prepareArchives() {
    // Writes one OldReport index row naming an archive table, its route and its archive day.
    auto entry = [this](const char* file, const char* route, const char* day) {
        m_inst->insertRow(QStringLiteral("OldReport"), {{QStringLiteral("Filename"), QString::fromLatin1(file)},
                                                        {QStringLiteral("Routename"), QString::fromLatin1(route)},
                                                        {QStringLiteral("Countdate"), QString::fromLatin1(day)}});
    };
    entry("1", "R01", "2024/01/05");
    entry("2", "R02", "2024/01/05");
    entry("3", "R01", "2024/01/07");
    // Archive 1 holds booth 1111 (10 one-baht and 2 ten-baht coins: 30) and 1112 (3 two-baht
    // coins: 6); archive 2 holds 2221 with one 20 note; archive 3 holds 3331 with 5 one-baht
    // coins.
    makeArchive(QStringLiteral("1"));
    insertArchiveRows(QStringLiteral("1"), {booth(1, QStringLiteral("1111"), QStringLiteral("R01"), 10, 0, 0, 2),
                                            booth(2, QStringLiteral("1112"), QStringLiteral("R01"), 0, 3)});
    makeArchive(QStringLiteral("2"));
    insertArchiveRows(QStringLiteral("2"), {booth(1, QStringLiteral("2221"), QStringLiteral("R02"), 0, 0, 0, 0, 1)});
    makeArchive(QStringLiteral("3"));
    insertArchiveRows(QStringLiteral("3"), {booth(1, QStringLiteral("3331"), QStringLiteral("R01"), 5)});
}

void TstArchive::searchByRange_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("routes");
    QTest::newRow("one day, two routes") << QDate(2024, 1, 5) << QDate(2024, 1, 5) << QStringList{"R01", "R02"};
    QTest::newRow("both ends included") << QDate(2024, 1, 5) << QDate(2024, 1, 7) << QStringList{"R01", "R02", "R01"};
    QTest::newRow("range without entries") << QDate(2024, 1, 6) << QDate(2024, 1, 6) << QStringList{};
    // A start after the end finds nothing, as the range is taken as given.
    QTest::newRow("dates the wrong way round") << QDate(2024, 1, 7) << QDate(2024, 1, 5) << QStringList{};
}

// The list holds the entries archived in the range; with none both grids are empty and "Print" does nothing.
void TstArchive::searchByRange() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, routes);
    prepareArchives();
    QPointer<TfrmOldReport> w = openOldReportWindow(nullptr);
    QCOMPARE(w->d1->date(), kNow.date());
    QCOMPARE(w->d2->date(), kNow.date());
    // A first search that shows an archive, so that an empty result must empty the booth grid again.
    w->d1->setDate(QDate(2024, 1, 5));
    w->d2->setDate(QDate(2024, 1, 5));
    w->RzBitBtn2->click();
    QVERIFY(w->TbviewReport->active());

    w->d1->setDate(from);
    w->d2->setDate(to);
    w->RzBitBtn2->click();
    QStringList listed;
    // An inactive list query means no result to read, and listed stays empty.
    if (w->Query1->active()) {
        for (int r = 0; r < w->DBGrid1->model()->rowCount(); ++r)
            listed << w->DBGrid1->model()->index(r, 0).data().toString();
    }
    QCOMPARE(listed, routes);
    // The booth grid follows the list's current entry: with entries it shows the first one's
    // archive, without any it is closed and empty.
    QCOMPARE(w->TbviewReport->active(), !routes.isEmpty());
    QCOMPARE(w->DbgBooth->model()->rowCount() > 0, !routes.isEmpty());
    w->RzBitBtn1->click();
    // Print previews once when there is an archive to show and not at all otherwise.
    QCOMPARE(previews, routes.isEmpty() ? 0 : 1);
    QVERIFY(plat::MessageHook::messages().isEmpty());
    delete w;
}

// Moving through the list switches the booth grid to each entry's archive; the summary changes only on a click
// or a key in the booth grid.
void TstArchive::listMovesSwitchArchiveSummaryFollowsBoothGrid() {
    prepareArchives();
    std::unique_ptr<TfrmOldReport> w(new TfrmOldReport);
    w->d1->setDate(QDate(2024, 1, 5));
    w->d2->setDate(QDate(2024, 1, 7));
    // The click handler is called directly; the window is never shown.
    w->RzBitBtn2Click();
    // The search leaves the list on its first entry, archive 1 with its 2 rows, and the summary
    // stays empty until show_Boxdata runs.
    QCOMPARE(w->TbviewReport->tableName(), QStringLiteral("1"));
    QCOMPARE(w->TbviewReport->recordCount(), 2);
    QVERIFY(w->Memo1->toPlainText().isEmpty());

    w->show_Boxdata();
    const QString first = w->Memo1->toPlainText();
    QVERIFY(first.contains(QStringLiteral(" ID = 1111")));

    // Down in the list moves to the second entry: the booth grid switches to archive 2 while the
    // summary keeps 1111's text.
    QTest::keyClick(w->DBGrid1, Qt::Key_Down);
    QCOMPARE(w->TbviewReport->tableName(), QStringLiteral("2"));
    QCOMPARE(w->TbviewReport->fieldByName(QStringLiteral("BoothID")).asString(), QStringLiteral("2221"));
    QCOMPARE(w->Memo1->toPlainText(), first);
    w->Query1->next();
    QCOMPARE(w->TbviewReport->tableName(), QStringLiteral("3"));

    w->Query1->first();
    // Back on the first entry, Down in the booth grid moves to 1112 and rewrites the summary from
    // that row.
    QTest::keyClick(w->DbgBooth, Qt::Key_Down);
    const CountSummaryInput expected =
        countSummaryInput(QStringLiteral("1112"), {"0", "3", "0", "0", "0", "0", "0", "0", "0"});
    QCOMPARE(w->Memo1->toPlainText(), countSummaryText(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// An entry whose archive holds no rows: empty booth grid, the summary keeps its text and "Print" does nothing.
void TstArchive::archiveWithoutRowsKeepsSummary() {
    prepareArchives();
    m_inst->insertRow(QStringLiteral("OldReport"), {{QStringLiteral("Filename"), QStringLiteral("4")},
                                                    {QStringLiteral("Routename"), QStringLiteral("R04")},
                                                    {QStringLiteral("Countdate"), QStringLiteral("2024/01/07")}});
    makeArchive(QStringLiteral("4"));
    std::unique_ptr<TfrmOldReport> w(new TfrmOldReport);
    w->d1->setDate(QDate(2024, 1, 7));
    w->d2->setDate(QDate(2024, 1, 7));
    w->RzBitBtn2Click();
    // A summary of 3331 is shown first so that the empty archive has text to keep.
    w->show_Boxdata();
    const QString before = w->Memo1->toPlainText();
    QVERIFY(before.contains(QStringLiteral(" ID = 3331")));
    w->Query1->last();
    QCOMPARE(w->TbviewReport->tableName(), QStringLiteral("4"));
    QVERIFY(w->TbviewReport->active());
    QCOMPARE(w->DbgBooth->model()->rowCount(), 0);
    // A click and a key in an empty booth grid must leave the summary as it was.
    QTest::mouseClick(w->DbgBooth->viewport(), Qt::LeftButton);
    QTest::keyClick(w->DbgBooth, Qt::Key_Down);
    QCOMPARE(w->Memo1->toPlainText(), before);
    w->RzBitBtn1Click();
    QCOMPARE(previews, 0);
    // Neither add nor correction can reach an archive without a row to take from.
    w->DbgBoothDblClick();
    // Amount still at 0 shows no dialog saved anything into the stock.
    QCOMPARE(stock().value(QStringLiteral("Amount")).toInt(), 0);
}

// An entry naming no archive table: the engine's error in the error box, the booth grid empty, the list usable.
void TstArchive::entryWithoutArchiveTable() {
    prepareArchives();
    m_inst->insertRow(QStringLiteral("OldReport"), {{QStringLiteral("Filename"), QStringLiteral("9")},
                                                    {QStringLiteral("Routename"), QStringLiteral("R09")},
                                                    {QStringLiteral("Countdate"), QStringLiteral("2024/01/07")}});
    std::unique_ptr<TfrmOldReport> w(new TfrmOldReport);
    w->d1->setDate(QDate(2024, 1, 7));
    w->d2->setDate(QDate(2024, 1, 7));
    w->RzBitBtn2Click();
    QVERIFY(plat::MessageHook::messages().isEmpty());
    w->Query1->last();
    // Moving onto entry 9, whose table does not exist, raises exactly one error box.
    QCOMPARE(plat::MessageHook::messages().size(), 1);
    QCOMPARE(plat::MessageHook::messages().at(0).kind, plat::MsgKind::Error);
    QVERIFY(!w->TbviewReport->active());
    QCOMPARE(w->DbgBooth->model()->rowCount(), 0);
    w->RzBitBtn1Click();
    QCOMPARE(previews, 0);
    // Back on the first day entry archive 3 opens again, so the failed open left the list usable.
    w->Query1->first();
    QVERIFY(w->TbviewReport->active());
    QCOMPARE(w->TbviewReport->fieldByName(QStringLiteral("BoothID")).asString(), QStringLiteral("3331"));
}

// A count field without a value is summarised as none, without moving the booth grid off its row.
void TstArchive::summaryOfEmptyCount() {
    prepareArchives();
    // The table name is a number, so it is quoted as an identifier.
    plat::Database::exec(plat::kArchiveAlias, QStringLiteral("update \"1\" set BN50 = null where BoothID = '1112'"));
    std::unique_ptr<TfrmOldReport> w(new TfrmOldReport);
    w->d1->setDate(QDate(2024, 1, 5));
    w->d2->setDate(QDate(2024, 1, 5));
    w->RzBitBtn2Click();
    w->TbviewReport->last();
    w->show_Boxdata();
    // The grid still stands on its second row after the summary is built from it.
    QCOMPARE(w->TbviewReport->recNo(), 2);
    const QStringList lines = w->Memo1->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.value(1), QStringLiteral(" ID = 1112"));
    QCOMPARE(lines.value(12), QStringLiteral("  50.00       0           0.00"));
    QCOMPARE(lines.value(5), QStringLiteral("   2.00       3           6.00"));
}

void TstArchive::oneDayViewer_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("routes");
    QTest::newRow("entries of two routes") << QDate(2024, 1, 5) << QStringList{"R01", "R02"};
    QTest::newRow("day without entries") << QDate(2024, 1, 6) << QStringList{};
}

// The one-day viewer lists one line per entry archived that day; choosing a line shows its archive.
void TstArchive::oneDayViewer() {
    QFETCH(QDate, day);
    QFETCH(QStringList, routes);
    prepareArchives();
    QPointer<TEdit_BagData> w = openEditBagDataWindow(nullptr);
    QCOMPARE(w->windowTitle(), QStringLiteral("รายงานย้อนหลัง"));
    QCOMPARE(w->d1->date(), kNow.date());
    // A first day with an archive shown, so that a day without entries must close it again.
    w->d1->setDate(QDate(2024, 1, 7));
    w->RzBitBtn2Click();
    QCOMPARE(w->TbviewReport->tableName(), QStringLiteral("3"));

    w->d1->setDate(day);
    w->RzBitBtn2Click();
    QStringList listed;
    for (int r = 0; r < w->DBGrid1->model()->rowCount(); ++r)
        listed << w->DBGrid1->model()->index(r, 0).data().toString();
    QCOMPARE(listed, routes);
    QCOMPARE(w->TbviewReport->active(), !routes.isEmpty());
    if (!routes.isEmpty()) {
        // With entries the first is archive 1; moving the list on opens archive 2, which holds one
        // row.
        QCOMPARE(w->TbviewReport->tableName(), QStringLiteral("1"));
        w->Query1->next();
        QCOMPARE(w->TbviewReport->tableName(), QStringLiteral("2"));
        QCOMPARE(w->DbgBooth->model()->rowCount(), 1);
    }
    w->RzBitBtn1Click();
    QCOMPARE(previews, routes.isEmpty() ? 0 : 1);
    delete w;
}

void TstArchive::correction_data() {
    // In face order 1, 2, 5, 10, 20, 50, 100, 500, 1000; they are typed into the nine edits as
    // they stand.
    QTest::addColumn<QStringList>("typed"); // nine counts
    QTest::addColumn<QVariantMap>("stockAfter");
    // The row corrected holds 1111's counts: 10 one-baht coins, 2 ten-baht coins, nothing else.
    QTest::newRow("nothing changed") << QStringList{"10", "0", "0", "2", "0", "0", "0", "0", "0"}
                                     << QVariantMap{{"C1", 1000},
                                                    {"C2", 400},
                                                    {"C5", 500},
                                                    {"C10", 2000},
                                                    {"Total_BN", 10000},
                                                    {"Amount", 13900},
                                                    {"Money_in_room", 13900}};
    // C1 to C10 and Total_BN hold baht: 3 fewer one-baht coins take 3 from C1, 2 more 100 notes
    // add 200 to Total_BN, and Amount is the sum 997 + 400 + 500 + 2000 + 10200 = 14097.
    QTest::newRow("100 up by 2, 1 down by 3")
        << QStringList{"7", "0", "0", "2", "0", "0", "2", "0", "0"} << QVariantMap{{"C1", 997},
                                                                                   {"C2", 400},
                                                                                   {"C5", 500},
                                                                                   {"C10", 2000},
                                                                                   {"Total_BN", 10200},
                                                                                   {"Amount", 14097},
                                                                                   {"Money_in_room", 14097}};
    // Notes lump into Total_BN: +20 +50 +500 +11000 = 11570 over 10000; two fewer ten-baht coins
    // take 20 from C10; Amount sums to 25447.
    QTest::newRow("every kind, some lowered below the stock")
        << QStringList{"0", "1", "1", "0", "1", "1", "0", "1", "11"} << QVariantMap{{"C1", 990},
                                                                                    {"C2", 402},
                                                                                    {"C5", 505},
                                                                                    {"C10", 1980},
                                                                                    {"Total_BN", 21570},
                                                                                    {"Amount", 25447},
                                                                                    {"Money_in_room", 25447}};
}

// Saving rewrites the row's counts and amounts and moves the difference into the stock; the stock is
// rewritten even when nothing changed.
void TstArchive::correction() {
    QFETCH(QStringList, typed);
    QFETCH(QVariantMap, stockAfter);
    prepareArchives();
    // Amount and Money_in_room start at 1 and 2, not at the sum of the parts, so the expected
    // values show they are recomputed from the parts.
    m_inst->exec(QStringLiteral("update tbMoney_in_room set C1 = 1000, C2 = 400, C5 = 500, C10 = 2000, "
                                "Total_BN = 10000, Amount = 1, Money_in_room = 2 where rowid = 1"));
    plat::Table archive(plat::kArchiveAlias, QStringLiteral("1"));
    archive.open();
    auto* w = new Tchang_money(&archive);
    QPointer<Tchang_money> alive(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("chang_money"));
    QCOMPARE(w->edt_C1->text(), QStringLiteral("10"));
    QCOMPARE(w->edt_C10->text(), QStringLiteral("2"));
    QCOMPARE(w->edt_BN1000->text(), QStringLiteral("0"));
    QLineEdit* edits[9] = {w->edt_C1,   w->edt_C2,    w->edt_C5,    w->edt_C10,   w->edt_BN20,
                           w->edt_BN50, w->edt_BN100, w->edt_BN500, w->edt_BN1000};
    for (int i = 0; i < 9; ++i)
        edits[i]->setText(typed.at(i));
    w->Btn_SaveClick();
    // The saved window goes through a deferred delete; delivering the posted deletions now lets
    // the QPointer show it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive.isNull());

    const QVariantMap s = stock();
    for (auto it = stockAfter.cbegin(); it != stockAfter.cend(); ++it)
        QCOMPARE(qMakePair(it.key(), s.value(it.key()).toInt()), qMakePair(it.key(), it.value().toInt()));
    const QList<QVariantMap> rows = rowsOf(plat::kArchiveAlias, QStringLiteral("1"));
    const QVariantMap row = rows.at(0);
    const int face[9] = {1, 2, 5, 10, 20, 50, 100, 500, 1000};
    int coin = 0, notes = 0;
    // The expected amounts are rebuilt from the typed counts: coins are the first four faces,
    // notes the other five.
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(row.value(QLatin1String(ovex::kCountField[i])).toInt(), typed.at(i).toInt());
        (i < 4 ? coin : notes) += face[i] * typed.at(i).toInt();
    }
    QCOMPARE(row.value("AmountCoin").toInt(), coin);
    QCOMPARE(row.value("AmountBN").toInt(), notes);
    QCOMPARE(row.value("Total").toInt(), coin + notes);
    // Nothing else of the row, and no other row, changes.
    QVariantMap expectedRest = booth(1, QStringLiteral("1111"), QStringLiteral("R01"));
    for (const char* f : {"Index", "BoothID", "Location", "Pickup_Date", "Count_time", "O_id", "Adj"})
        QCOMPARE(row.value(QLatin1String(f)), expectedRest.value(QLatin1String(f)));
    // The second row, 1112, still holds 3 two-baht coins and its total of 6.
    QCOMPARE(rows.at(1).value("Coin2").toInt(), 3);
    QCOMPARE(rows.at(1).value("Total").toInt(), 6);
}

// A count that is no whole number stops the save: row and stock untouched, the window stays open.
void TstArchive::correctionRefusesBadCount() {
    prepareArchives();
    const QVariantMap stockBefore = stock();
    plat::Table archive(plat::kArchiveAlias, QStringLiteral("1"));
    archive.open();
    QPointer<Tchang_money> w = new Tchang_money(&archive);
    w->edt_C1->setText(QStringLiteral("99"));
    w->edt_BN500->setText(QStringLiteral("1x"));
    // The bad count throws out of the save before anything is written, and the window stays alive.
    QVERIFY_THROWS_EXCEPTION(plat::EConvertError, w->Btn_SaveClick());
    QVERIFY(!w.isNull());
    QCOMPARE(stock(), stockBefore);
    QCOMPARE(rowsOf(plat::kArchiveAlias, QStringLiteral("1")).at(0).value("Coin1").toInt(), 10);
    delete w;
}

void TstArchive::correctionClosedWithoutSave() {
    prepareArchives();
    const QVariantMap stockBefore = stock();
    const QList<QVariantMap> rowsBefore = rowsOf(plat::kArchiveAlias, QStringLiteral("1"));
    plat::Table archive(plat::kArchiveAlias, QStringLiteral("1"));
    archive.open();
    // The action types 500 into the first count and closes the window without saving.
    ModalDriver::onNext([](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("edt_C1"), QStringLiteral("500"));
        ModalDriver::closeWindow(w);
    });
    // Opens the window modally; it returns only once the driver's action has closed it.
    openChangeMoneyWindow(&archive, nullptr);
    // No action left waiting shows that the window did appear and was answered.
    QCOMPARE(ModalDriver::pending(), 0);
    QCOMPARE(stock(), stockBefore);
    QCOMPARE(rowsOf(plat::kArchiveAlias, QStringLiteral("1")), rowsBefore);
}

// A double click on a booth row of the archive report corrects that row; Enter walks the fields to "save".
void TstArchive::correctionFromDoubleClick() {
    prepareArchives();
    std::unique_ptr<TfrmOldReport> w(new TfrmOldReport);
    w->d1->setDate(QDate(2024, 1, 5));
    w->d2->setDate(QDate(2024, 1, 5));
    w->RzBitBtn2Click();
    w->TbviewReport->last(); // booth 1112: three 2-baht coins
    ModalDriver::onNext([](QWidget* dlg) {
        auto* c2 = dlg->findChild<QLineEdit*>(QStringLiteral("edt_C2"));
        QCOMPARE(c2->text(), QStringLiteral("3"));
        c2->setText(QStringLiteral("5"));
        // Enter in the last count moves focus to Btn_Save, and Enter on the button saves.
        QWidget* focus = dlg->findChild<QLineEdit*>(QStringLiteral("edt_BN1000"));
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
        QTest::keyClick(dlg->findChild<QWidget*>(QStringLiteral("Btn_Save")), Qt::Key_Return);
    });
    w->DbgBoothDblClick();
    QCOMPARE(ModalDriver::pending(), 0);
    // 2 more two-baht coins add 4 baht to C2; the stock began empty, so Amount is 4; the row's
    // total becomes 5 × 2 = 10.
    QCOMPARE(stock().value("C2").toInt(), 4);
    QCOMPARE(stock().value("Amount").toInt(), 4);
    QCOMPARE(rowsOf(plat::kArchiveAlias, QStringLiteral("1")).at(1).value("Total").toInt(), 10);
    // The summary shows the new counts at the next click in the booth grid.
    w->show_Boxdata();
    // The summary's 2-baht line now shows 5 coins worth 10.00.
    QVERIFY(w->Memo1->toPlainText().contains(QStringLiteral("   2.00       5          10.00")));
}

namespace {

// counts.value(i) gives an empty text beyond the list's end, so a short list leaves the remaining
// edits empty.
void fillCounts(TAddWork* w, const QStringList& counts) {
    QLineEdit* edits[9] = {w->edt_C1,   w->edt_C2,    w->edt_C5,    w->edt_C10,   w->edt_BN20,
                           w->edt_BN50, w->edt_BN100, w->edt_BN500, w->edt_BN1000};
    for (int i = 0; i < 9; ++i)
        edits[i]->setText(counts.value(i));
}

// Two booths on R05; A5 is a prefix of A501, so typing A501 passes through a known booth on the
// way.
void addBoothDetails(Installation* inst) {
    inst->insertRow(QStringLiteral("TbRouteDetail"), {{"Route_Name", "R05"},
                                                      {"BoothID", "A501"},
                                                      {"BoothType", "Wash"},
                                                      {"Route_opt", "ช่างเอ"},
                                                      {"Location", "ปั๊มน้ำมัน"}});
    inst->insertRow(
        QStringLiteral("TbRouteDetail"),
        {{"Route_Name", "R05"}, {"BoothID", "A5"}, {"BoothType", "Dry"}, {"Route_opt", "ช่างบี"}, {"Location", "ตลาด"}});
    // Only the upper-case type has a category: the Wash booth gets it when added, the Dry booth
    // gets none.
    inst->insertRow(QStringLiteral("TbMapeBoothType"), {{"BoothType", "WASH"}, {"MapeName", "ซักผ้า"}});
}

} // namespace

// Two booths added one after the other get consecutive Index values after the archive's last row; each row
// takes dates, operator and collector from the archive and the operator captions from the main window.
void TstArchive::addConsecutiveRows() {
    prepareArchives();
    addBoothDetails(m_inst.get());
    frmMain = new TfrmMain;
    // These captions become O_id and O_name of the rows added below.
    frmMain->disp_opt_id->setCaption(QStringLiteral("ID: 042"));
    frmMain->disp_opt_name->setCaption(QStringLiteral("Name: มานี"));
    plat::Table archive(plat::kArchiveAlias, QStringLiteral("1"));
    archive.open();
    // The last row's Index is raised to 7 so the added rows must follow it, as 8 and 9, rather
    // than count the rows.
    plat::Database::exec(plat::kArchiveAlias, QStringLiteral("update \"1\" set \"Index\" = 7 where BoothID = '1112'"));
    archive.refresh();
    QPointer<TAddWork> w = new TAddWork(&archive);
    QCOMPARE(w->windowTitle(), QStringLiteral("เพิ่มรายการ"));
    QCOMPARE(w->lb_date->text(), QStringLiteral("2024/01/05"));
    // The labels show the archive's date and operator, not the main window's captions set above.
    QCOMPARE(w->lb_id->text(), QStringLiteral("ID: 007"));
    QCOMPARE(w->lb_name->text(), QStringLiteral(" สมศรี"));

    // Lower-case text still finds A501 and fills its route; the row keeps BoothID as typed.
    w->edt_id->setText(QStringLiteral("a501"));
    QCOMPARE(w->edt_route->currentText(), QStringLiteral("R05"));
    fillCounts(w, {"3", "1", "0", "2", "1", "0", "2", "0", "0"});
    // After a save the window stays open with its form cleared, the route and zero counts kept for
    // the next booth.
    w->Btn_SaveClick();
    QVERIFY(!w.isNull());
    QVERIFY(w->edt_id->text().isEmpty());
    QVERIFY(w->edt_location->text().isEmpty());
    QCOMPARE(w->edt_route->currentText(), QStringLiteral("R05"));
    QCOMPARE(w->edt_C1->text(), QStringLiteral("0"));
    w->edt_id->setText(QStringLiteral("A5"));
    fillCounts(w, {"0", "0", "0", "0", "0", "0", "0", "0", "1"});
    w->Btn_SaveClick();
    delete w;

    const QList<QVariantMap> rows = rowsOf(plat::kArchiveAlias, QStringLiteral("1"));
    QCOMPARE(rows.size(), 4);
    const QVariantMap a = rows.at(2);
    QCOMPARE(a.value("Index").toInt(), 8);
    QCOMPARE(rows.at(3).value("Index").toInt(), 9);
    const QVariantMap expected{{"BoothID", "a501"},          {"BoothType", "Wash"},
                               {"MapeBoothType", "ซักผ้า"},    {"Route_Name", "R05"},
                               {"Route_OptName", "ช่างเอ"},   {"Location", "ปั๊มน้ำมัน"},
                               {"MCTYPE", "Wash"},           {"Operator_Name", " สมศรี"},
                               {"Branch_Name", "R05"},       {"Pickup_Date", "2024/01/05"},
                               {"Count_Date", "2024/01/06"}, {"Picker_name", "สมปอง"},
                               {"Count_time", "16:30:05"},   {"O_id", "ID: 042"},
                               {"O_name", "Name: มานี"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(qMakePair(it.key(), a.value(it.key()).toString()), qMakePair(it.key(), it.value().toString()));
    QCOMPARE(a.value("Coin1").toInt(), 3);
    QCOMPARE(a.value("BN100").toInt(), 2);
    // Coins 3 × 1 + 1 × 2 + 2 × 10 = 25, notes 1 × 20 + 2 × 100 = 220, total 245.
    QCOMPARE(a.value("AmountCoin").toInt(), 25);
    QCOMPARE(a.value("AmountBN").toInt(), 220);
    QCOMPARE(a.value("Total").toInt(), 245);
    QCOMPARE(a.value("Adj").toInt(), 0);
    QVERIFY(a.value("RCV_DATE").toString().isEmpty());

    const QVariantMap s = stock();
    // From an empty stock: C1 3, C2 2, C10 20, Total_BN 220 plus the second row's 1000 note =
    // 1220, Amount 25 + 1220 = 1245.
    QCOMPARE(s.value("C1").toInt(), 3);
    QCOMPARE(s.value("C2").toInt(), 2);
    QCOMPARE(s.value("C10").toInt(), 20);
    QCOMPARE(s.value("Total_BN").toInt(), 1220);
    QCOMPARE(s.value("Amount").toInt(), 1245);
    QCOMPARE(s.value("Money_in_room").toInt(), 1245);
    // The index and the route sums are left alone.
    QCOMPARE(rowsOf(plat::kMainAlias, QStringLiteral("OldReport")).size(), 3);
    QVERIFY(rowsOf(plat::kMainAlias, QStringLiteral("TbRoute_Sum")).isEmpty());
}

// All-zero counts save a row of zeros and add nothing; a booth type without a category saves none.
void TstArchive::addZerosAndCategory() {
    prepareArchives();
    addBoothDetails(m_inst.get());
    // A stock that is not empty, so a zero row can be seen to leave it unchanged.
    m_inst->exec(QStringLiteral("update tbMoney_in_room set C1 = 5, Total_BN = 100, Amount = 105, "
                                "Money_in_room = 105 where rowid = 1"));
    plat::Table archive(plat::kArchiveAlias, QStringLiteral("2"));
    archive.open();
    std::unique_ptr<TAddWork> w(new TAddWork(&archive));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->edt_id->setText(QStringLiteral("A5"));
    w->Btn_SaveClick();
    const QVariantMap row = rowsOf(plat::kArchiveAlias, QStringLiteral("2")).at(1);
    // Archive 2's only row has Index 1, so the added row takes 2.
    QCOMPARE(row.value("Index").toInt(), 2);
    QCOMPARE(row.value("BoothType").toString(), QStringLiteral("Dry"));
    QVERIFY(row.value("MapeBoothType").toString().isEmpty());
    for (int i = 0; i < 9; ++i)
        QCOMPARE(row.value(QLatin1String(ovex::kCountField[i])).toInt(), 0);
    QCOMPARE(row.value("Total").toInt(), 0);
    const QVariantMap s = stock();
    QCOMPARE(s.value("C1").toInt(), 5);
    QCOMPARE(s.value("Total_BN").toInt(), 100);
    QCOMPARE(s.value("Amount").toInt(), 105);
    QCOMPARE(s.value("Money_in_room").toInt(), 105);
}

// The booth ID is looked up after every character: fields fill when the whole ID is found and clear again
// when the text no longer names a booth.
void TstArchive::addLookupPerCharacter() {
    prepareArchives();
    addBoothDetails(m_inst.get());
    plat::Table archive(plat::kArchiveAlias, QStringLiteral("1"));
    archive.open();
    std::unique_ptr<TAddWork> w(new TAddWork(&archive));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->edt_route->setEditText(QStringLiteral("typed"));
    QStringList routes;
    // One character at a time: A finds no booth and clears the typed route, A5 finds the Dry
    // booth, A50 none, A501 the Wash booth.
    for (const QChar c : QStringLiteral("A501")) {
        w->edt_id->setText(w->edt_id->text() + c);
        routes << w->edt_route->currentText() + QLatin1Char('/') + w->edt_boothtype->text();
    }
    QCOMPARE(routes, (QStringList{"/", "R05/Dry", "/", "R05/Wash"}));
    QCOMPARE(w->edt_location->text(), QStringLiteral("ปั๊มน้ำมัน"));
    QCOMPARE(w->edt_RouteOPT->text(), QStringLiteral("ช่างเอ"));
    QVERIFY(plat::MessageHook::messages().isEmpty());
}

void TstArchive::addRefusals_data() {
    QTest::addColumn<QString>("boothId");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<QString>("warning");
    const QStringList zeros{"0", "0", "0", "0", "0", "0", "0", "0", "0"};
    // ZZ names no booth, so the route stays as typed.
    QTest::newRow("route empty") << "ZZ"
                                 << "" << zeros << "กรุณาใส่ข้อมูลให้ครบ";
    QTest::newRow("booth ID empty") << ""
                                    << "R05" << zeros << "กรุณาใส่ข้อมูลให้ครบ";
    QTest::newRow("a count empty") << "ZZ"
                                   << "R05" << QStringList{"1", "0", "0", "0", "0", "0", "", "0", "0"}
                                   << "จำนวนเงินไม่ถูกต้อง";
    // The empty last count gives the count warning even though a bad x comes before it.
    QTest::newRow("empty count before a wrong one")
        << "ZZ"
        << "R05" << QStringList{"x", "0", "0", "0", "0", "0", "0", "0", ""} << "จำนวนเงินไม่ถูกต้อง";
    // An empty warning means a count that throws EConvertError instead of a warning box.
    QTest::newRow("count no whole number") << "ZZ"
                                           << "R05" << QStringList{"1", "0", "0", "0", "0", "0", "0", "0", "2.5"} << "";
}

// Refused saves write nothing: no archive row and no stock change.
void TstArchive::addRefusals() {
    QFETCH(QString, boothId);
    QFETCH(QString, route);
    QFETCH(QStringList, counts);
    QFETCH(QString, warning);
    prepareArchives();
    const QVariantMap stockBefore = stock();
    plat::Table archive(plat::kArchiveAlias, QStringLiteral("1"));
    archive.open();
    std::unique_ptr<TAddWork> w(new TAddWork(&archive));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->edt_id->setText(boothId); // not a known booth: the route stays for hand entry
    w->edt_route->setEditText(route);
    fillCounts(w.get(), counts);
    if (warning.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(plat::EConvertError, w->Btn_SaveClick());
        QVERIFY(plat::MessageHook::messages().isEmpty());
    } else {
        w->Btn_SaveClick();
        QCOMPARE(plat::MessageHook::texts(), QStringList{warning});
        QCOMPARE(plat::MessageHook::messages().at(0).kind, plat::MsgKind::Warning);
    }
    // Archive 1 still has its two rows.
    QCOMPARE(rowsOf(plat::kArchiveAlias, QStringLiteral("1")).size(), 2);
    QCOMPARE(stock(), stockBefore);
}

// An archive without rows gives nothing to take: every booth ID is refused and cleared.
void TstArchive::addToArchiveWithoutRows() {
    prepareArchives();
    addBoothDetails(m_inst.get());
    makeArchive(QStringLiteral("5"));
    plat::Table archive(plat::kArchiveAlias, QStringLiteral("5"));
    archive.open();
    std::unique_ptr<TAddWork> w(new TAddWork(&archive));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // An archive without rows gives no date for the label.
    QVERIFY(w->lb_date->text().isEmpty());
    w->edt_id->setText(QStringLiteral("A5"));
    // The ID is refused with a warning and the ID, route and booth type are cleared.
    QCOMPARE(plat::MessageHook::texts(), QStringList{QStringLiteral("ยังไม่สั่งเริ่มงานใหม่")});
    QVERIFY(w->edt_id->text().isEmpty());
    QVERIFY(w->edt_route->currentText().isEmpty());
    QVERIFY(w->edt_boothtype->text().isEmpty());
}

// No archive table open in the opener: the error box says so when the window opens, and every booth ID is
// refused as for an archive without rows.
void TstArchive::addWithoutOpenArchive_data() {
    QTest::addColumn<bool>("tableGiven");
    QTest::newRow("closed archive table") << true;
    QTest::newRow("no archive table") << false;
}

void TstArchive::addWithoutOpenArchive() {
    QFETCH(bool, tableGiven);
    prepareArchives();
    addBoothDetails(m_inst.get());
    // Constructed but never opened, which the window treats like no table at all.
    plat::Table archive(plat::kArchiveAlias, QStringLiteral("1")); // never opened
    std::unique_ptr<TAddWork> w(new TAddWork(tableGiven ? &archive : nullptr));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // The error comes from building the window, before any ID is typed.
    QCOMPARE(plat::MessageHook::messages().size(), 1);
    QCOMPARE(plat::MessageHook::messages().at(0).kind, plat::MsgKind::Error);
    QCOMPARE(plat::MessageHook::texts(),
             QStringList{QStringLiteral("Cannot perform this operation on a closed dataset")});
    QVERIFY(w->lb_date->text().isEmpty());
    plat::MessageHook::clear();
    w->edt_id->setText(QStringLiteral("A5"));
    QCOMPARE(plat::MessageHook::texts(), QStringList{QStringLiteral("ยังไม่สั่งเริ่มงานใหม่")});
    QVERIFY(w->edt_id->text().isEmpty());
}

// Enter on "Save" saves, after Enter has walked from the booth ID through the nine counts to the button.
void TstArchive::addEnterOnSaveSaves() {
    prepareArchives();
    addBoothDetails(m_inst.get());
    plat::Table archive(plat::kArchiveAlias, QStringLiteral("1"));
    archive.open();
    std::unique_ptr<TAddWork> w(new TAddWork(&archive));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // Shown in normal state and activated, so focus and Return keys move as they do for a user.
    w->setWindowState(Qt::WindowNoState);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->activateWindow();
    w->edt_id->setFocus();
    QTest::keyClicks(w->edt_id, QStringLiteral("A5"));
    QTest::keyClick(w->edt_id, Qt::Key_Return);
    // Each Return moves from one count edit to the next, nine in all.
    for (int i = 0; i < 9; ++i) {
        QWidget* field = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(field));
        QTest::keyClick(field, Qt::Key_Return);
    }
    QCOMPARE(QApplication::focusWidget(), w->Btn_Save);
    QTest::keyClick(w->Btn_Save, Qt::Key_Return);
    QVERIFY(plat::MessageHook::messages().isEmpty());
    const QList<QVariantMap> rows = rowsOf(plat::kArchiveAlias, QStringLiteral("1"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.last().value("BoothID").toString(), QStringLiteral("A5"));
    QCOMPARE(rows.last().value("Route_Name").toString(), QStringLiteral("R05"));
    QVERIFY(w->edt_id->text().isEmpty());
}

// The day is typed with the keys: a text that makes no date leaves the day shown, and a good one is taken.
void TstArchive::oneDayViewerRefusesTypedNoDate() {
    QPointer<TEdit_BagData> w = openEditBagDataWindow(nullptr);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->d1->setFocus();
    // A text that makes no date leaves the editor on the clock's day.
    QTest::keyClicks(w->d1, QStringLiteral("1/1/1"));
    QTest::keyClick(w->d1, Qt::Key_Tab);
    QCOMPARE(w->d1->date(), kNow.date());
    w->d1->setFocus();
    QTest::keyClicks(w->d1, QStringLiteral("05/01/2024"));
    QTest::keyClick(w->d1, Qt::Key_Return);
    QCOMPARE(w->d1->date(), QDate(2024, 1, 5));
    delete w;
}

void TstArchive::rowLeftDueIsFinishedByTheNextSave_data() {
    QTest::addColumn<bool>("add");
    QTest::newRow("addition") << true;
    QTest::newRow("correction") << false;
}

// The archive file moved away while a save runs: the stock takes the money, the room is told that the archived row
// follows, and the window moves on (an addition's form emptied, a correction's window closed), so a second save
// cannot book the money twice. With the file back, the next save writes that row first, says so, and then its own;
// a correction of the same row moves the stock by the difference against the row as that first save left it.
void TstArchive::rowLeftDueIsFinishedByTheNextSave() {
    QFETCH(bool, add);
    prepareArchives();
    addBoothDetails(m_inst.get());
    plat::Table archive(plat::kArchiveAlias, QStringLiteral("1"));
    archive.open();
    const QList<QVariantMap> before = rowsOf(plat::kArchiveAlias, QStringLiteral("1"));
    // Renaming the archive's file away makes the save's archive write fail while the stock write
    // still goes through.
    const QString file = plat::Database::aliasFile(plat::kArchiveAlias);
    const QString away = file + QStringLiteral(".away");
    // An addition uses the given booth ID; a correction ignores it and always corrects the
    // archive's first row, booth 1111.
    auto save = [&](const QString& boothId, const QStringList& counts) -> QPointer<StockChangeDialog> {
        QPointer<StockChangeDialog> w;
        if (add) {
            auto* a = new TAddWork(&archive);
            a->edt_id->setText(boothId);
            w = a;
        } else {
            archive.first();
            w = new Tchang_money(&archive);
        }
        QLineEdit* edits[9] = {w->edt_C1,   w->edt_C2,    w->edt_C5,    w->edt_C10,   w->edt_BN20,
                               w->edt_BN50, w->edt_BN100, w->edt_BN500, w->edt_BN1000};
        for (int i = 0; i < 9; ++i)
            edits[i]->setText(counts.at(i));
        if (add)
            static_cast<TAddWork*>(w.data())->Btn_SaveClick();
        else
            static_cast<Tchang_money*>(w.data())->Btn_SaveClick();
        // Delivers deferred deletions so a correction window that closed itself is gone before the
        // QPointer is returned.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w;
    };

    QVERIFY(QFile::rename(file, away));
    plat::MessageHook::clear();
    // 3 one-baht, 1 ten-baht coin and 1 100 note: 3 + 10 + 100 = 113 baht.
    QPointer<StockChangeDialog> first = save(QStringLiteral("A5"), {"3", "0", "0", "1", "0", "0", "1", "0", "0"});
    QVERIFY(QFile::rename(away, file));
    const QString booth = add ? QStringLiteral("A5") : QStringLiteral("1111");
    const QStringList told = plat::MessageHook::texts(plat::MsgKind::Error);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(QStringLiteral("บันทึกเงินของตู้ %1 เข้ายอดเงินในห้องแล้ว").arg(booth)),
             qPrintable(told.first()));
    QVERIFY(told.first().contains(QStringLiteral("do not save it again")));
    // The row of booth 1111 held 10 one-baht and 2 ten-baht coins.
    QCOMPARE(stock().value("Money_in_room").toInt(), add ? 113 : 113 - 30);
    // With the file away the archive rows stay as they were.
    QCOMPARE(rowsOf(plat::kArchiveAlias, QStringLiteral("1")), before);
    if (add) {
        QVERIFY(!first.isNull());
        QVERIFY(first->findChild<QLineEdit*>(QStringLiteral("edt_id"))->text().isEmpty());
        QCOMPARE(first->edt_C1->text(), QStringLiteral("0"));
        delete first;
    } else {
        QVERIFY(first.isNull());
    }

    plat::MessageHook::clear();
    // Counts worth 5 + 10 + 100 = 115; with the file back, the pending row is written before this
    // save's own.
    delete save(QStringLiteral("A501"), {"5", "0", "0", "1", "0", "0", "1", "0", "0"});
    QVERIFY(plat::MessageHook::texts(plat::MsgKind::Error).isEmpty());
    const QStringList finished = plat::MessageHook::texts(plat::MsgKind::Warning);
    QCOMPARE(finished.size(), 1);
    QVERIFY2(finished.first().startsWith(QStringLiteral("ทำรายการที่ค้างไว้ในแฟ้มข้อมูลเก่าเสร็จแล้ว")),
             qPrintable(finished.first()));
    QVERIFY(finished.first().contains(QStringLiteral("booth %1").arg(booth)));
    const QList<QVariantMap> rows = rowsOf(plat::kArchiveAlias, QStringLiteral("1"));
    if (add) {
        QCOMPARE(rows.size(), before.size() + 2);
        QCOMPARE(rows.at(2).value("BoothID").toString(), QStringLiteral("A5"));
        // The pending A5 row is written first with Index 3, then A501 with 4; the stock holds 113
        // + 115 = 228.
        QCOMPARE(rows.at(2).value("Index").toInt(), 3);
        QCOMPARE(rows.at(2).value("Total").toInt(), 113);
        QCOMPARE(rows.at(3).value("BoothID").toString(), QStringLiteral("A501"));
        QCOMPARE(rows.at(3).value("Index").toInt(), 4);
        QCOMPARE(stock().value("Money_in_room").toInt(), 113 + 115);
    } else {
        QCOMPARE(rows.size(), before.size());
        QCOMPARE(rows.at(0).value("Coin1").toInt(), 5);
        QCOMPARE(rows.at(0).value("Total").toInt(), 115);
        QCOMPARE(stock().value("Money_in_room").toInt(), 115 - 30);
        // C1 started at 0: the first save moved it by 3 - 10 = -7, the second by 5 - 3 = +2
        // against the row the first left, ending at -5.
        QCOMPARE(stock().value("C1").toInt(), 5 - 10);
    }
    // No row is left due once the next save has finished it.
    QVERIFY(rowsOf(plat::kMainAlias, QStringLiteral("TbArchiveRowDue")).isEmpty());
}

OVEX_APP_TEST_MAIN(TstArchive)
#include "tst_archive.moc"
