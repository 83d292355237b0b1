// Route totals window: the sums of a route's route sums by service date, the detail list by count date with the
// archive of each route sum and the count summary of a booth row, and the route list.
#include "core/CountSummary.h"
#include "core/Schema.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "records/uRoute_sum.h"
#include "support/Installation.h"
#include "support/ModalDriver.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

// Creates an archive table named by number with the count fields, then inserts each map as one
// row. Column names and their values come from the same pass over the map, so each placeholder
// lines up with its column. An empty row list leaves an empty table.
void makeArchive(const QString& number, const QList<QVariantMap>& countRows) {
    ovex::TableDef def{number, ovex::countFields(), {}};
    plat::Database::exec(plat::kArchiveAlias, ovex::createTableSql(def));
    for (const QVariantMap& row : countRows) {
        QStringList names, marks;
        QVariantList values;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names << plat::Database::quoteIdentifier(it.key());
            marks << QStringLiteral("?");
            values << it.value();
        }
        // One parameterised insert per row; the quoted table name and column list are spliced in,
        // and the values are bound in key order to the question marks.
        plat::Database::exec(plat::kArchiveAlias,
                             QStringLiteral("insert into %1 (%2) values (%3)")
                                 .arg(plat::Database::quoteIdentifier(number), names.join(QLatin1Char(',')),
                                      marks.join(QLatin1Char(','))),
                             values);
    }
}

// One route sum; coin1 .. BN1000 are values in baht, the totals follow from them.
void addRouteSum(Installation* inst, const QString& route, const QString& countDate, const QString& pickDate,
                 const QList<int>& values, const QString& file) {
    QVariantMap row{{"route_name", route}, {"count_date", countDate}, {"pick_date", pickDate}, {"File", file}};
    const char* const names[9] = {"coin1", "coin2", "coin5", "coin10", "BN20", "BN50", "BN100", "BN500", "BN1000"};
    int coin = 0, notes = 0;
    // Entries 0 to 3 are coins and entries 4 to 8 are notes. A missing entry reads as 0, so a list
    // of {1} gives coin1 = 1 and every total 1. For {1, 2, 5, 10, 20, 50, 100, 500, 1000} the coin
    // total is 18, the note total 1670 and Gran_total 1688.
    for (int i = 0; i < 9; ++i) {
        row.insert(QLatin1String(names[i]), values.value(i));
        (i < 4 ? coin : notes) += values.value(i);
    }
    row.insert("total_coin", coin);
    row.insert("total_bn", notes);
    row.insert("Gran_total", coin + notes);
    inst->insertRow(QStringLiteral("TbRoute_Sum"), row);
}

// Joins the current record's fields in field order with bars. With twelve fields that are all
// empty, the result is eleven bars alone, which is the line the empty cases expect.
QString lineOf(plat::DataSet* q) {
    QStringList values;
    for (const QString& name : q->fieldNames())
        values << q->fieldByName(name).asString();
    return values.join(QLatin1Char('|'));
}

} // namespace

class TstRouteTotals : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void totals_data();
    void totals();
    void detail_data();
    void detail();
    void detailHeadingFollowsLastRoute();
    void routeSumWithoutArchive();
    void summaryOfArchiveRow();
    void routeListDropDown();
    void openedModalAndFreed();

private:
    // R01: serviced 01/05 counted 01/06 (twice, a repeated close), serviced 01/09 counted 01/05,
    // serviced 01/02 counted 01/09; R02 and R1 inside the range.
    void prepareSums();
    // Rebuilt by init and dropped by cleanup, so each test row starts from a fresh installation.
    std::unique_ptr<Installation> m_inst;
};

void TstRouteTotals::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::MessageHook::install();
    // The clock is fixed so that nothing the window derives from the current date changes between
    // runs.
    plat::Clock::setNow(QDateTime(QDate(2024, 1, 10), QTime(9, 0)));
}

void TstRouteTotals::cleanup() {
    // Pending modal handlers are cancelled before the installation goes, so none of them runs
    // against a dropped database.
    ModalDriver::cancelAll();
    m_inst.reset();
    plat::MessageHook::uninstall();
    plat::Clock::reset();
}

// Route sums with File 1, 2 and 3 get archive tables of those names. Archive 1 holds two booths,
// so a route sum can show more than one row. The sums with File 4 and 5 have no archive table.
void TstRouteTotals::prepareSums() {
    Installation* i = m_inst.get();
    addRouteSum(i, "R01", "2024/01/06", "2024/01/05", {1, 2, 5, 10, 20, 50, 100, 500, 1000}, "1");
    addRouteSum(i, "R01", "2024/01/06", "2024/01/05", {1, 2, 5, 10, 20, 50, 100, 500, 1000}, "1");
    addRouteSum(i, "R01", "2024/01/05", "2024/01/09", {100, 0, 0, 0, 0, 0, 0, 0, 0}, "2");
    addRouteSum(i, "R01", "2024/01/09", "2024/01/02", {0, 0, 0, 0, 0, 0, 0, 0, 3000}, "3");
    addRouteSum(i, "R02", "2024/01/06", "2024/01/05", {7, 0, 0, 0, 0, 0, 0, 0, 0}, "4");
    addRouteSum(i, "R1", "2024/01/06", "2024/01/05", {9, 0, 0, 0, 0, 0, 0, 0, 0}, "5");
    makeArchive("1", {Installation::countRow(1, "1111", "R01", "2024/01/05", "2024/01/06", 1, 1, 1, 1, 1, 1, 1, 1, 1),
                      Installation::countRow(2, "1112", "R01", "2024/01/05", "2024/01/06", 0, 0, 0, 0, 0, 0, 0, 0, 3)});
    makeArchive("2", {Installation::countRow(1, "2221", "R01", "2024/01/09", "2024/01/05", 100)});
    makeArchive("3", {Installation::countRow(1, "3331", "R01", "2024/01/02", "2024/01/09", 0, 0, 0, 0, 0, 0, 0, 0, 3)});
}

void TstRouteTotals::totals_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("line");
    // From 01/01 to 01/05 the two R01 sums serviced 01/05 and the one serviced 01/02 count. coin1
    // is 1 + 1 + 0 = 2 and BN1000 is 1000 + 1000 + 3000 = 5000. The coin total is 2 × 18 = 36, the
    // note total is 2 × 1670 + 3000 = 6340, and the grand total is 6376.
    QTest::newRow("service dates in range, repeated close counted twice")
        << "R01" << QDate(2024, 1, 1) << QDate(2024, 1, 5) << "2|4|10|20|40|100|200|1000|5000|36|6340|6376";
    QTest::newRow("service date in range, count date outside")
        << "R01" << QDate(2024, 1, 2) << QDate(2024, 1, 2) << "0|0|0|0|0|0|0|0|3000|0|3000|3000";
    // Widening the range to 01/09 adds the sum serviced that day: coin1 becomes 2 + 100 = 102, the
    // coin total 136 and the grand total 6476.
    QTest::newRow("both ends included") << "R01" << QDate(2024, 1, 2) << QDate(2024, 1, 9)
                                        << "102|4|10|20|40|100|200|1000|5000|136|6340|6476";
    // Only the sum of route R1 counts; the R01 and R02 sums in the same range are left out, so the
    // line is coin1 = 9 and nothing else.
    QTest::newRow("names compared whole")
        << "R1" << QDate(2024, 1, 1) << QDate(2024, 1, 31) << "9|0|0|0|0|0|0|0|0|9|0|9";
    // Even with nothing matched, the query yields one row of twelve empty sums rather than no row,
    // as the count check in totals requires.
    QTest::newRow("empty route") << "" << QDate(2024, 1, 1) << QDate(2024, 1, 31) << "|||||||||||";
    QTest::newRow("no route sums in range") << "R01" << QDate(2024, 2, 1) << QDate(2024, 2, 28) << "|||||||||||";
}

// One line of twelve sums over the route's route sums whose service date lies in the range.
void TstRouteTotals::totals() {
    QFETCH(QString, route);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, line);
    prepareSums();
    std::unique_ptr<TfrmRoute_sum> w(new TfrmRoute_sum);
    // Kept off so that the unique_ptr alone deletes the window.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->DateTimePicker1->setDate(from);
    w->DateTimePicker2->setDate(to);
    w->edt_route->setEditText(route);
    w->RzBitBtn1Click();
    QCOMPARE(w->Query1->fieldNames(), (QStringList{"coin1", "coin2", "coin5", "coin10", "BN20", "BN50", "BN100",
                                                   "BN500", "BN1000", "Total_Coin", "Total_BN", "TOTAL"}));
    QCOMPARE(w->Query1->recordCount(), 1);
    QCOMPARE(w->DBGrid1->model()->rowCount(), 1);
    QCOMPARE(lineOf(w->Query1), line);
    QVERIFY(plat::MessageHook::messages().isEmpty());
}

void TstRouteTotals::detail_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("countDates");
    QTest::addColumn<QString>("heading");
    // Count dates 01/06 twice and 01/05 fall in the range. The sum serviced 01/09 was counted on
    // 01/05, so it is listed too.
    QTest::newRow("count dates in range")
        << "R01" << QDate(2024, 1, 1) << QDate(2024, 1, 6) << QStringList{"2024/01/06", "2024/01/06", "2024/01/05"}
        << "รายงานแบบแจกแจง Route R01";
    // The sum serviced 01/02 was counted on 01/09, so only it is listed. The two sums serviced on
    // 01/09 and in range were counted on 01/05 and 01/06.
    QTest::newRow("count date outside, service date inside")
        << "R01" << QDate(2024, 1, 7) << QDate(2024, 1, 9) << QStringList{"2024/01/09"} << "รายงานแบบแจกแจง Route R01";
    // With no route the heading has no route suffix and the detail list is empty.
    QTest::newRow("empty route") << "" << QDate(2024, 1, 1) << QDate(2024, 1, 31) << QStringList{} << "รายงานแบบแจกแจง";
}

// The detail shows the route's route sums by count date; the first one's archive opens in the booth grid.
void TstRouteTotals::detail() {
    QFETCH(QString, route);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, countDates);
    QFETCH(QString, heading);
    prepareSums();
    std::unique_ptr<TfrmRoute_sum> w(new TfrmRoute_sum);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    // The detail grid and memo stay hidden until the detail button is pressed.
    QVERIFY(!w->DBGrid3->isVisible());
    QVERIFY(!w->Memo1->isVisible());
    w->DateTimePicker1->setDate(from);
    w->DateTimePicker2->setDate(to);
    w->edt_route->setEditText(route);
    w->RzBitBtn2Click();
    QVERIFY(w->DBGrid3->isVisible());
    QVERIFY(w->DBGrid4->isVisible());
    QVERIFY(w->Memo1->isVisible());
    QCOMPARE(w->Label4->text(), heading);
    QStringList listed;
    for (int r = 0; r < w->DBGrid3->model()->rowCount(); ++r)
        listed << w->DBGrid3->model()->index(r, 1).data().toString();
    QCOMPARE(listed, countDates);
    // The booth grid's table is opened only when the detail has a current route sum, and its name
    // is that sum's File value.
    QCOMPARE(w->TbviewReport->active(), !countDates.isEmpty());
    if (!countDates.isEmpty()) {
        QCOMPARE(w->TbviewReport->tableName(), w->Query3->fieldByName("File").asString());
        QVERIFY(w->DBGrid4->model()->rowCount() > 0);
    }
    QVERIFY(plat::MessageHook::messages().isEmpty());
}

void TstRouteTotals::detailHeadingFollowsLastRoute() {
    prepareSums();
    std::unique_ptr<TfrmRoute_sum> w(new TfrmRoute_sum);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->DateTimePicker1->setDate(QDate(2024, 1, 1));
    w->DateTimePicker2->setDate(QDate(2024, 1, 31));
    w->edt_route->setEditText("R01");
    // A second press with another route replaces both the listed sums and the heading rather than
    // adding to them.
    w->RzBitBtn2Click();
    w->edt_route->setEditText("R02");
    w->RzBitBtn2Click();
    QCOMPARE(w->Label4->text(), QStringLiteral("รายงานแบบแจกแจง Route R02"));
    QCOMPARE(w->Query3->recordCount(), 1);
}

// A route sum naming no archive table: the engine's error in the error box and an empty booth grid; moving to
// a route sum with an archive shows it again.
void TstRouteTotals::routeSumWithoutArchive() {
    prepareSums();
    // The first R03 sum names no archive, and the second names archive 2, whose only booth is
    // 2221.
    addRouteSum(m_inst.get(), "R03", "2024/01/06", "2024/01/05", {1}, "");
    addRouteSum(m_inst.get(), "R03", "2024/01/07", "2024/01/05", {1}, "2");
    std::unique_ptr<TfrmRoute_sum> w(new TfrmRoute_sum);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->DateTimePicker1->setDate(QDate(2024, 1, 1));
    w->DateTimePicker2->setDate(QDate(2024, 1, 31));
    w->edt_route->setEditText("R03");
    w->RzBitBtn2Click();
    QCOMPARE(plat::MessageHook::messages().size(), 1);
    QCOMPARE(plat::MessageHook::messages().at(0).kind, plat::MsgKind::Error);
    QVERIFY(!w->TbviewReport->active());
    QCOMPARE(w->DBGrid4->model()->rowCount(), 0);
    // With the booth table closed, the summary leaves the memo empty.
    w->show_Boxdata();
    QVERIFY(w->Memo1->toPlainText().isEmpty());
    w->Query3->next();
    QVERIFY(w->TbviewReport->active());
    QCOMPARE(w->TbviewReport->fieldByName("BoothID").asString(), QStringLiteral("2221"));
}

// The summary of the current archive row on a double click or a key; an empty count stops it with the
// conversion error and the memo keeps its text.
void TstRouteTotals::summaryOfArchiveRow() {
    prepareSums();
    // Making Coin5 of booth 1112 null gives that archive row an empty count, which the summary
    // cannot convert.
    plat::Database::exec(plat::kArchiveAlias, QStringLiteral("update \"1\" set Coin5 = null where BoothID = '1112'"));
    std::unique_ptr<TfrmRoute_sum> w(new TfrmRoute_sum);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // Only count date 01/06 is in range, so the current route sum uses archive 1.
    w->DateTimePicker1->setDate(QDate(2024, 1, 6));
    w->DateTimePicker2->setDate(QDate(2024, 1, 6));
    w->edt_route->setEditText("R01");
    w->RzBitBtn2Click();
    QCOMPARE(w->TbviewReport->tableName(), QStringLiteral("1"));
    QVERIFY(w->Memo1->toPlainText().isEmpty());
    w->show_Boxdata();
    const CountSummaryInput in = countSummaryInput("1111", QStringList(9, "1"));
    // The summary text is compared with its CR LF pairs turned into LF, since the memo reads back
    // single line feeds.
    const QString first = countSummaryText(in).replace("\r\n", "\n");
    QCOMPARE(w->Memo1->toPlainText(), first);

    // Booth 1112, the row with the null count, is the last row of archive 1.
    w->TbviewReport->last();
    QVERIFY_THROWS_EXCEPTION(plat::EConvertError, w->show_Boxdata());
    QCOMPARE(w->Memo1->toPlainText(), first);
}

// Dropping the route list down lists each route once, without the empty name, and clears a typed route.
void TstRouteTotals::routeListDropDown() {
    prepareSums();
    // A route sum with an empty route name, which the drop-down must leave out.
    addRouteSum(m_inst.get(), "", "2024/01/06", "2024/01/05", {1}, "");
    std::unique_ptr<TfrmRoute_sum> w(new TfrmRoute_sum);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->edt_route->setEditText("typed by hand");
    w->edt_routeDropDown();
    QVERIFY(w->edt_route->currentText().isEmpty());
    QStringList items;
    for (int i = 0; i < w->edt_route->count(); ++i)
        items << w->edt_route->itemText(i);
    QCOMPARE(items, (QStringList{"R01", "R02", "R1"}));
    // A second drop-down rebuilds the list rather than appending, so the count stays at three.
    w->edt_routeDropDown();
    QCOMPARE(w->edt_route->count(), 3);
}

void TstRouteTotals::openedModalAndFreed() {
    QPointer<QWidget> seen;
    // The handler runs once the modal window is shown. It checks the window's title and both
    // starting dates, then leaves the window through its Exit button.
    ModalDriver::onNext([&seen](QWidget* w) {
        seen = w;
        QCOMPARE(w->windowTitle(), QStringLiteral("ยอดสะสม(route)"));
        QCOMPARE(w->findChild<QDateEdit*>("DateTimePicker1")->date(), QDate(2010, 7, 31));
        QCOMPARE(w->findChild<QDateEdit*>("DateTimePicker2")->date(), QDate(2010, 7, 31));
        ModalDriver::clickButton(w, "Exit");
    });
    openRouteSumWindow(nullptr);
    // No handler is left waiting, so the window did open and the handler ran.
    QCOMPARE(ModalDriver::pending(), 0);
    // Deferred deletions are flushed so that a window freed on close is actually gone before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(seen.isNull());
}

OVEX_APP_TEST_MAIN(TstRouteTotals)
#include "tst_routetotals.moc"
