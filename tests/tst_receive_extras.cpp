// Second edition extras: the payout-slip return window (overdue flags and recorded returns) and the archive
// viewer of the second edition (service date, edit buttons, printing the running job).
#include "books/uaccount.h"
#include "core/Edition.h"
#include "core/Schema.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Report.h"
#include "receive_edition/ReceiveEdition.h"
#include "receive_edition/uEdit_Data.h"
#include "receive_edition/uReturnStatur.h"
#include "records/uOldReport.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QStyle>
#include <QtTest>

#include <memory>

namespace {

// One TbPay row read back as text, so tests compare the stored values exactly, for example the
// flag "1" against "0", and not as converted numbers.
struct PayRow {
    QString payNum;
    QString pdate;
    QString returnStatus;
    QString amountDay;
};

// Reads every TbPay row in rowid order, which is insertion order here, so index 0 is the row from
// the first addPay call of a test.
QList<PayRow> payRows() {
    QList<PayRow> out;
    QSqlQuery q(plat::Database::connection(plat::kMainAlias));
    q.exec(QStringLiteral("select PayNum, PDate, ReturnStatus, AmountDay from TbPay order by rowid"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

// The PDate values the list grid shows, in its order.
QStringList listed(TfrmReturnStatus* w) {
    // Builds "PayNum PDate" entries, such as "ST/ACC 2024/01/02", from the form's Query2. An
    // inactive dataset gives an empty list, so a window that never opened its list matches an
    // empty expectation.
    QStringList out;
    plat::DataSet* list = w->Query2;
    if (!list->active())
        return out;
    // Walking the dataset moves its cursor and leaves it at eof; callers do not rely on the cursor
    // position afterwards.
    for (list->first(); !list->eof(); list->next())
        out << list->fieldByName(QStringLiteral("PayNum")).asString() + QLatin1Char(' ') +
                   list->fieldByName(QStringLiteral("PDate")).asString();
    return out;
}

// Keeps the texts of the messages recorded by MessageHook that have the given kind, in the order
// they were recorded.
QStringList messagesOf(plat::MsgKind kind) {
    QStringList out;
    for (const plat::RecordedMessage& m : plat::MessageHook::messages())
        if (m.kind == kind)
            out << m.text;
    return out;
}

// Creates archive table `number` in the archive database with the count-table fields, then inserts
// each map as one row.
void makeArchive(const QString& number, const QList<QVariantMap>& rows) {
    plat::Database::exec(plat::kArchiveAlias, ovex::createTableSql(ovex::TableDef{number, ovex::countFields(), {}}));
    for (const QVariantMap& row : rows) {
        QStringList names, marks;
        QVariantList values;
        // Column names, placeholders and values are appended in the same pass, so the three lists
        // stay aligned in the map's key order whatever keys a row carries.
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names << plat::Database::quoteIdentifier(it.key());
            marks << QStringLiteral("?");
            values << it.value();
        }
        // Values are bound positionally to the "?" marks rather than spliced into the SQL, so
        // dates with slashes need no quoting.
        plat::Database::exec(plat::kArchiveAlias,
                             QStringLiteral("insert into %1 (%2) values (%3)")
                                 .arg(plat::Database::quoteIdentifier(number), names.join(QLatin1Char(',')),
                                      marks.join(QLatin1Char(','))),
                             values);
    }
}

} // namespace

class TstReceiveExtras : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openingFlagsOutstandingPayouts_data();
    void openingFlagsOutstandingPayouts();
    void openingWithoutOutstandingPayoutsTouchesNothing();
    void payoutDateThatIsNoDateStopsFlagging();
    void okFollowsCheckBox();
    void returnRecordsFirstMatchingPayout();
    void returnRefused_data();
    void returnRefused();

    void viewerServiceDateAndEditButtons();
    void viewerPrintShowsRunningJob();
    void viewerCorrectsItsOwnRow();
    void viewerWholeOnTheScreenAndLeftByKeys_data();
    void viewerWholeOnTheScreenAndLeftByKeys();

    void booksCloseWithEmptyRemainingCoinStaysOpen();

private:
    void addPay(const QString& payNum, const QString& pdate, const QString& returnStatus, const QString& amountDay);
    // A fresh installation for every test function; resetting it in cleanup discards all rows
    // written by the test.
    std::unique_ptr<Installation> m_inst;
    // Every report document that reaches the preview hook, in order, so print tests can count
    // previews and search their texts.
    QList<plat::ReportDocument> m_previews;
};

// The edition and the hooks are installed after the installation is checked, and the clock is
// pinned to 2024-01-05 10:00 so the date-dependent flagging gives the same result on every run.
void TstReceiveExtras::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    ovex::installEdition(receive::makeEdition());
    plat::MessageHook::install();
    plat::Clock::setNow(QDateTime(QDate(2024, 1, 5), QTime(10, 0, 0)));
    m_previews.clear();
    // The lambda captures this, so the hook must be cleared in cleanup before the test object's
    // state goes away.
    plat::setPreviewHook([this](const plat::ReportDocument& doc) { m_previews.append(doc); });
}

void TstReceiveExtras::cleanup() {
    // Pending modal handlers are cancelled first, so none of them fires while the later teardown
    // steps run.
    ModalDriver::cancelAll();
    endJobState();
    plat::clearPreviewHook();
    plat::MessageHook::uninstall();
    plat::Clock::reset();
    // The installation is reset last, after everything that could still reach its databases has
    // been unhooked.
    ovex::installEdition(nullptr);
    m_inst.reset();
}

void TstReceiveExtras::addPay(const QString& payNum, const QString& pdate, const QString& returnStatus,
                              const QString& amountDay) {
    // Every test payout also gets PayCoin1 = 10, so no row is written without a coin amount.
    m_inst->insertRow(QStringLiteral("TbPay"), {{QStringLiteral("PayNum"), payNum},
                                                {QStringLiteral("PDate"), pdate},
                                                {QStringLiteral("ReturnStatus"), returnStatus},
                                                {QStringLiteral("AmountDay"), amountDay},
                                                {QStringLiteral("PayCoin1"), 10}});
}

// Each row gives the clock's day, the payout date, its return status and the flag before and after
// opening.
void TstReceiveExtras::openingFlagsOutstandingPayouts_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("pdate");
    QTest::addColumn<QString>("returnStatus");
    QTest::addColumn<QString>("flagBefore");
    QTest::addColumn<QString>("flagAfter");
    // The expected flags agree with comparing day-of-month numbers only, flagging when the
    // difference is at least three: 5 − 2 = 3 is flagged and 5 − 3 = 2 is not.
    QTest::newRow("three days: overdue") << QDate(2024, 1, 5) << "2024/01/02"
                                         << "1"
                                         << "0"
                                         << "1";
    QTest::newRow("two days: not overdue") << QDate(2024, 1, 5) << "2024/01/03"
                                           << "1"
                                           << "0"
                                           << "0";
    QTest::newRow("same day loses an old flag") << QDate(2024, 1, 5) << "2024/01/05"
                                                << "1"
                                                << "1"
                                                << "0";
    // Four calendar days have passed, yet 2 − 30 is negative, so the old flag is cleared.
    QTest::newRow("across a month end: unflagged") << QDate(2024, 2, 2) << "2024/01/30"
                                                   << "1"
                                                   << "1"
                                                   << "0";
    // Over two months have passed, and 9 − 5 = 4 flags the row.
    QTest::newRow("day of month only") << QDate(2024, 3, 9) << "2024/01/05"
                                       << "1"
                                       << "0"
                                       << "1";
    // ReturnStatus "0" marks a returned payout; it is not outstanding, so its flag is not
    // recomputed.
    QTest::newRow("returned payout left alone") << QDate(2024, 1, 5) << "2024/01/01"
                                                << "0"
                                                << "0"
                                                << "0";
}

// Every opening re-flags each outstanding payout; the list shows exactly the flagged ones.
void TstReceiveExtras::openingFlagsOutstandingPayouts() {
    QFETCH(QDate, today);
    QFETCH(QString, pdate);
    QFETCH(QString, returnStatus);
    QFETCH(QString, flagBefore);
    QFETCH(QString, flagAfter);
    // The clock is moved before the window is built, because constructing the window is what
    // performs the flagging.
    plat::Clock::setNow(QDateTime(today, QTime(9, 0, 0)));
    addPay(QStringLiteral("ST/ACC"), pdate, returnStatus, flagBefore);

    TfrmReturnStatus w;
    const QList<PayRow> rows = payRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).amountDay, flagAfter);
    // Opening only writes AmountDay; the return status must come back unchanged.
    QCOMPARE(rows.at(0).returnStatus, returnStatus);
    // The list must hold the row exactly when the flag ends up as "1".
    const QStringList expected =
        flagAfter == QLatin1String("1") ? QStringList{QStringLiteral("ST/ACC ") + pdate} : QStringList{};
    QCOMPARE(listed(&w), expected);
    // A normal opening records no message of any kind.
    QVERIFY(plat::MessageHook::messages().isEmpty());
}

void TstReceiveExtras::openingWithoutOutstandingPayoutsTouchesNothing() {
    // The stale flag "1" survives because only outstanding payouts are re-flagged, and the list
    // stays empty since nothing is outstanding.
    addPay(QStringLiteral("ST/ACC"), QStringLiteral("2024/01/01"), QStringLiteral("0"), QStringLiteral("1"));
    TfrmReturnStatus w;
    QCOMPARE(payRows().at(0).amountDay, QStringLiteral("1"));
    QVERIFY(listed(&w).isEmpty());
    // With nothing outstanding, RzBitBtn2 stays hidden.
    QVERIFY(!w.RzBitBtn2->isVisible());
}

// A payout date that is no date stops the flagging with the conversion error; the window still opens on
// every outstanding payout and the flags written before stay.
void TstReceiveExtras::payoutDateThatIsNoDateStopsFlagging() {
    addPay(QStringLiteral("A/1"), QStringLiteral("2024/01/01"), QStringLiteral("1"), QStringLiteral("0"));
    // The empty PDate sits between two valid payouts, so the test can tell which rows were handled
    // before the conversion failed.
    addPay(QStringLiteral("A/2"), QString(), QStringLiteral("1"), QStringLiteral("0"));
    addPay(QStringLiteral("A/3"), QStringLiteral("2024/01/02"), QStringLiteral("1"), QStringLiteral("0"));

    TfrmReturnStatus w;
    // Exactly one error is recorded, so flagging stops at the first bad date instead of reporting
    // every row.
    QCOMPARE(messagesOf(plat::MsgKind::Error).size(), 1);
    const QList<PayRow> rows = payRows();
    // A/1, dated 2024/01/01 against the clock's 2024-01-05, was flagged before the failure (5 − 1
    // = 4); A/3 after it keeps "0".
    QCOMPARE(rows.at(0).amountDay, QStringLiteral("1"));
    QCOMPARE(rows.at(2).amountDay, QStringLiteral("0"));
    // Unlike a normal opening, the list here holds all three outstanding payouts, flagged or not.
    QCOMPARE(listed(&w).size(), 3);
}

void TstReceiveExtras::okFollowsCheckBox() {
    TfrmReturnStatus w;
    // OK (RzBitBtn1) starts disabled and tracks every tick and untick of CheckBox1.
    QVERIFY(!w.RzBitBtn1->isEnabled());
    w.CheckBox1->click();
    QVERIFY(w.RzBitBtn1->isEnabled());
    w.CheckBox1->click();
    QVERIFY(!w.RzBitBtn1->isEnabled());
}

// Two outstanding payouts of one number and day: each OK returns one, the first found first, and each
// needs the box ticked again.
void TstReceiveExtras::returnRecordsFirstMatchingPayout() {
    // Two identical outstanding rows show which one a return picks; ST/HR checks that other
    // numbers are left alone.
    addPay(QStringLiteral("ST/ACC"), QStringLiteral("2024/01/02"), QStringLiteral("1"), QStringLiteral("0"));
    addPay(QStringLiteral("ST/ACC"), QStringLiteral("2024/01/02"), QStringLiteral("1"), QStringLiteral("0"));
    addPay(QStringLiteral("ST/HR"), QStringLiteral("2024/01/01"), QStringLiteral("1"), QStringLiteral("0"));

    TfrmReturnStatus w;
    // The window is shown so the clicks go to visible, enabled widgets.
    w.show();
    QCOMPARE(listed(&w).size(), 3);
    // Edit1 and DateTimePicker1 name the payout to return; the box must be ticked before OK
    // accepts the click.
    w.Edit1->setText(QStringLiteral("ST/ACC"));
    w.DateTimePicker1->setDate(QDate(2024, 1, 2));
    w.CheckBox1->click();
    w.RzBitBtn1->click();

    QList<PayRow> rows = payRows();
    QCOMPARE(rows.at(0).returnStatus, QStringLiteral("0"));
    // The returned row also loses the overdue flag it got on opening (2024/01/02 against the 5th
    // is three days).
    QCOMPARE(rows.at(0).amountDay, QStringLiteral("0"));
    QCOMPARE(rows.at(1).returnStatus, QStringLiteral("1"));
    // The second identical row is still outstanding and keeps its flag.
    QCOMPARE(rows.at(1).amountDay, QStringLiteral("1"));
    // After a return the box is unticked and OK disabled, so each further return needs a new tick.
    QVERIFY(!w.CheckBox1->isChecked());
    QVERIFY(!w.RzBitBtn1->isEnabled());
    // The list is re-read after the return and drops the returned row.
    QCOMPARE(listed(&w), (QStringList{QStringLiteral("ST/ACC 2024/01/02"), QStringLiteral("ST/HR 2024/01/01")}));

    w.CheckBox1->click();
    w.RzBitBtn1->click();
    rows = payRows();
    QCOMPARE(rows.at(1).returnStatus, QStringLiteral("0"));
    QCOMPARE(rows.at(1).amountDay, QStringLiteral("0"));
    // ST/HR was never named, so it stays outstanding through both returns.
    QCOMPARE(rows.at(2).returnStatus, QStringLiteral("1"));
    QCOMPARE(listed(&w), QStringList{QStringLiteral("ST/HR 2024/01/01")});
    QVERIFY(plat::MessageHook::messages().isEmpty());
}

void TstReceiveExtras::returnRefused_data() {
    QTest::addColumn<QString>("slip");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("shown");
    // Only the empty slip number produces a warning, with this exact text; the other rows expect
    // no warning.
    QTest::newRow("empty slip number") << QString() << QDate(2024, 1, 2)
                                       << QStringList{QStringLiteral("กรุณาใส่หมาเลขใบนำจ่าย")};
    QTest::newRow("unknown number") << QStringLiteral("ST/XX") << QDate(2024, 1, 2) << QStringList{};
    QTest::newRow("other day") << QStringLiteral("ST/ACC") << QDate(2024, 1, 3) << QStringList{};
    // ST/OLD matches in number and day but was already returned, so it does not count as
    // outstanding.
    QTest::newRow("already returned") << QStringLiteral("ST/OLD") << QDate(2024, 1, 2) << QStringList{};
}

// A return that names no outstanding payout writes nothing; only an empty number is warned about.
void TstReceiveExtras::returnRefused() {
    QFETCH(QString, slip);
    QFETCH(QDate, day);
    QFETCH(QStringList, shown);
    addPay(QStringLiteral("ST/ACC"), QStringLiteral("2024/01/02"), QStringLiteral("1"), QStringLiteral("0"));
    // Both payouts share the date that the matching rows use, so only the number, the status or
    // the day can decide a refusal.
    addPay(QStringLiteral("ST/OLD"), QStringLiteral("2024/01/02"), QStringLiteral("0"), QStringLiteral("0"));

    TfrmReturnStatus w;
    w.show();
    // Snapshot of every row before the return, to prove that the refused return wrote nothing.
    const QList<PayRow> before = payRows();
    w.Edit1->setText(slip);
    w.DateTimePicker1->setDate(day);
    w.CheckBox1->click();
    w.RzBitBtn1->click();

    const QList<PayRow> after = payRows();
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(after.at(i).returnStatus, before.at(i).returnStatus);
        QCOMPARE(after.at(i).amountDay, before.at(i).amountDay);
    }
    QCOMPARE(messagesOf(plat::MsgKind::Warning), shown);
    // Even a refused return unticks the box and disables OK.
    QVERIFY(!w.CheckBox1->isChecked());
    QVERIFY(!w.RzBitBtn1->isEnabled());
    // ST/OLD never appears, because the list shows outstanding payouts only.
    QCOMPARE(listed(&w), QStringList{QStringLiteral("ST/ACC 2024/01/02")});
}

// The service date follows the current archived row; "แก้ไข" and "บันทึก" swap and write nothing.
void TstReceiveExtras::viewerServiceDateAndEditButtons() {
    // OldReport row that points at archive table "1" for route R01 counted on 2024/01/05.
    m_inst->insertRow(QStringLiteral("OldReport"), {{QStringLiteral("Filename"), QStringLiteral("1")},
                                                    {QStringLiteral("Routename"), QStringLiteral("R01")},
                                                    {QStringLiteral("Countdate"), QStringLiteral("2024/01/05")}});
    // Two archive rows with different fourth arguments, so DBText1 can be seen following the
    // current row.
    makeArchive(QStringLiteral("1"),
                {Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"), QStringLiteral("2024/01/03"),
                                        QStringLiteral("2024/01/04"), 7),
                 Installation::countRow(2, QStringLiteral("1112"), QStringLiteral("R01"), QStringLiteral("2024/01/04"),
                                        QStringLiteral("2024/01/04"), 9)});

    // openEditDataWindow also sets the global frmedit_data; the unique_ptr owns the window and
    // deletes it at the end of the test.
    std::unique_ptr<Tfrmedit_data> w(openEditDataWindow(nullptr));
    QCOMPARE(frmedit_data, w.get());
    QCOMPARE(w->d1->date(), QDate(2024, 1, 5));
    // RzBitBtn2 opens TbviewReport on the archive chosen by the date.
    w->RzBitBtn2->click();
    QVERIFY(w->TbviewReport->active());
    QCOMPARE(w->TbviewReport->recordCount(), 2);
    w->TbviewReport->first();
    QCOMPARE(w->DBText1->text(), QStringLiteral("2024/01/03"));
    w->TbviewReport->next();
    QCOMPARE(w->DBText1->text(), QStringLiteral("2024/01/04"));

    // RzBitBtn1 and RzBitBtn3 are always enabled opposite each other, and each click swaps them.
    QVERIFY(w->RzBitBtn1->isEnabled());
    QVERIFY(!w->RzBitBtn3->isEnabled());
    w->RzBitBtn1->click();
    QVERIFY(!w->RzBitBtn1->isEnabled());
    QVERIFY(w->RzBitBtn3->isEnabled());
    w->RzBitBtn3->click();
    QVERIFY(w->RzBitBtn1->isEnabled());
    QVERIFY(!w->RzBitBtn3->isEnabled());
    // Browse state after the swap means no edit or insert is left pending, so nothing is written.
    QCOMPARE(w->TbviewReport->state(), plat::DataSetState::Browse);

    // Closing only hides the viewer.
    w->close();
    QVERIFY(!w->isVisible());
    // The global still points at the hidden window, so closing neither deletes it nor clears the
    // pointer.
    QCOMPARE(frmedit_data, w.get());
}

// On the room's 1024 x 768 screen the viewer opens whole (maximised, being wider) with its buttons in view, shows
// booth IDs whole and tells two archives of one route on one day apart; Esc and its "Exit" leave it (hidden).
void TstReceiveExtras::viewerWholeOnTheScreenAndLeftByKeys_data() {
    // Esc is pressed on the booth grid, while "Exit" is RzBitBtn4 activated with Return.
    QTest::addColumn<bool>("escape");
    QTest::newRow("Esc") << true;
    QTest::newRow("Exit") << false;
}

void TstReceiveExtras::viewerWholeOnTheScreenAndLeftByKeys() {
    QFETCH(bool, escape);
    // Two archives of the same route and count date, so their list rows must differ in some
    // visible column.
    for (const char* number : {"1", "4"})
        m_inst->insertRow(QStringLiteral("OldReport"), {{QStringLiteral("Filename"), QLatin1String(number)},
                                                        {QStringLiteral("Routename"), QStringLiteral("R01")},
                                                        {QStringLiteral("Countdate"), QStringLiteral("2024/01/05")}});
    makeArchive(QStringLiteral("1"),
                {Installation::countRow(1, QStringLiteral("B001234"), QStringLiteral("R01"),
                                        QStringLiteral("2024/01/04"), QStringLiteral("2024/01/05"), 7)});
    makeArchive(QStringLiteral("4"),
                {Installation::countRow(1, QStringLiteral("B001235"), QStringLiteral("R01"),
                                        QStringLiteral("2024/01/03"), QStringLiteral("2024/01/05"), 8)});
    std::unique_ptr<Tfrmedit_data> w(openEditDataWindow(nullptr));
    // Waiting for exposure lets the window manager settle the final geometry before it is
    // measured.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QRect area = w->screen()->availableGeometry();
    // The test assumes a screen with a 1024 x 768 available area and fails on any other size.
    QCOMPARE(area.size(), QSize(1024, 768));
    // frameGeometry includes the title bar, so the whole window, decoration included, must fit.
    QVERIFY(area.contains(w->frameGeometry()));
    for (QPushButton* b : {w->RzBitBtn2, w->RzBitBtn1, w->RzBitBtn5, w->RzBitBtn4}) {
        // The button's own rectangle is mapped to global coordinates so it can be compared with
        // the screen area.
        const QRect global(b->mapToGlobal(QPoint(0, 0)), b->size());
        QVERIFY2(b->isVisible() && area.contains(global), qPrintable(b->objectName()));
    }

    w->RzBitBtn2->click();
    plat::DBGrid* list = w->DBGrid1;
    QCOMPARE(list->model()->rowCount(), 2);
    QStringList shown;
    // Only visible columns are joined, so the two rows must differ in text a user can actually
    // see.
    for (int row = 0; row < 2; ++row) {
        QStringList cells;
        for (int column = 0; column < list->model()->columnCount(); ++column)
            if (!list->isColumnHidden(column))
                cells << list->model()->index(row, column).data().toString();
        shown << cells.join(QLatin1Char(' '));
    }
    QVERIFY2(shown.at(0) != shown.at(1), qPrintable(shown.join(QStringLiteral(" / "))));
    // A header no wider than the viewport means the list needs no horizontal scrolling.
    QVERIFY(list->horizontalHeader()->length() <= list->viewport()->width());

    plat::DBGrid* grid = w->DbgBooth;
    // Column 1 of the booth grid holds the booth ID of the only archived row.
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("B001234"));
    const int text = grid->fontMetrics().horizontalAdvance(QStringLiteral("B001234"));
    // The column must fit the text plus a focus margin and one pixel on each side; with text 50 px
    // and margin 2 it must be at least 56 px.
    QVERIFY2(grid->columnWidth(1) >= text + 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1),
             qPrintable(QStringLiteral("%1 for %2").arg(grid->columnWidth(1)).arg(text)));

    if (escape) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Escape);
    } else {
        w->RzBitBtn4->setFocus();
        QTest::keyClick(w->RzBitBtn4, Qt::Key_Return);
    }
    // Both ways out only hide the window, and the global keeps pointing at it.
    QVERIFY(!w->isVisible());
    QCOMPARE(frmedit_data, w.get());
}

// "Print" previews the running job's count rows, not the archive the viewer shows.
void TstReceiveExtras::viewerPrintShowsRunningJob() {
    // The running job holds B0001, while the archive holds Z9999 on another route and date, so the
    // preview text shows which source was printed.
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("B0001"), QStringLiteral("R01"),
                                               QStringLiteral("2024/01/04"), QStringLiteral("2024/01/05"), 125));
    m_inst->insertRow(QStringLiteral("OldReport"), {{QStringLiteral("Filename"), QStringLiteral("1")},
                                                    {QStringLiteral("Routename"), QStringLiteral("R09")},
                                                    {QStringLiteral("Countdate"), QStringLiteral("2023/12/01")}});
    makeArchive(QStringLiteral("1"),
                {Installation::countRow(1, QStringLiteral("Z9999"), QStringLiteral("R09"), QStringLiteral("2023/11/30"),
                                        QStringLiteral("2023/12/01"))});
    // The main window and data module are built here because this test constructs the viewer
    // directly instead of through openEditDataWindow.
    makeMainWindowAndDataModule();

    std::unique_ptr<Tfrmedit_data> w(new Tfrmedit_data);
    w->d1->setDate(QDate(2023, 12, 1));
    w->RzBitBtn2->click();
    QVERIFY(w->TbviewReport->active());
    w->RzBitBtn5->click();
    // Exactly one preview per click, checked by counting what the preview hook collected.
    QCOMPARE(m_previews.size(), 1);
    const QString texts = m_previews.at(0).texts().join(QLatin1Char('\n'));
    QVERIFY2(texts.contains(QStringLiteral("B0001")), qPrintable(texts));
    QVERIFY(!texts.contains(QStringLiteral("Z9999")));

    // Without any archive open it still prints the running job.
    std::unique_ptr<Tfrmedit_data> empty(new Tfrmedit_data);
    empty->RzBitBtn5->click();
    // The second window opened no archive, and its print still adds one preview.
    QCOMPARE(m_previews.size(), 2);
}

// With the archive report window open on another row of the same archive, a double click in the viewer
// corrects the viewer's row only.
void TstReceiveExtras::viewerCorrectsItsOwnRow() {
    m_inst->insertRow(QStringLiteral("OldReport"), {{QStringLiteral("Filename"), QStringLiteral("1")},
                                                    {QStringLiteral("Routename"), QStringLiteral("R01")},
                                                    {QStringLiteral("Countdate"), QStringLiteral("2024/01/05")}});
    // Both rows share route and dates but differ in booth and coin, so the row that was edited can
    // be identified afterwards.
    makeArchive(QStringLiteral("1"),
                {Installation::countRow(1, QStringLiteral("1111"), QStringLiteral("R01"), QStringLiteral("2024/01/04"),
                                        QStringLiteral("2024/01/05"), 7),
                 Installation::countRow(2, QStringLiteral("1112"), QStringLiteral("R01"), QStringLiteral("2024/01/04"),
                                        QStringLiteral("2024/01/05"), 9)});
    // The report window is left on the first row of the same archive while the viewer moves to the
    // last one.
    std::unique_ptr<TfrmOldReport> report(new TfrmOldReport);
    report->d1->setDate(QDate(2024, 1, 5));
    report->d2->setDate(QDate(2024, 1, 5));
    report->RzBitBtn2Click();
    report->TbviewReport->first();
    std::unique_ptr<Tfrmedit_data> viewer(new Tfrmedit_data);
    viewer->RzBitBtn2->click();
    viewer->TbviewReport->last();

    QString shown;
    // The handler runs on the next modal dialog: it records the C1 value shown, replaces it with
    // 12 and saves.
    ModalDriver::onNext([&shown](QWidget* dlg) {
        auto* c1 = dlg->findChild<QLineEdit*>(QStringLiteral("edt_C1"));
        shown = c1->text();
        c1->setText(QStringLiteral("12"));
        ModalDriver::clickButton(dlg, QStringLiteral("Btn_Save"));
    });
    viewer->DbgBoothDblClick();
    // No handler left pending proves the dialog actually opened and was handled.
    QCOMPARE(ModalDriver::pending(), 0);
    // "9" is the second row's coin, so the dialog was filled from the viewer's row, not from the
    // report's row with 7.
    QCOMPARE(shown, QStringLiteral("9"));

    QSqlQuery q(plat::Database::connection(plat::kArchiveAlias));
    // The archive table is named "1", so its name must be quoted.
    QVERIFY(q.exec(QStringLiteral("select BoothID, Coin1 from \"1\" order by rowid")));
    QVERIFY(q.next());
    // The report's row keeps 7; only the viewer's row received 12.
    QCOMPARE(q.value(1).toInt(), 7);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("1112"));
    QCOMPARE(q.value(1).toInt(), 12);
}

// A remaining coin field without a value stops the carry-over before the stock is touched; the books stay open.
void TstReceiveExtras::booksCloseWithEmptyRemainingCoinStaysOpen() {
    // Subquery giving the rowid of the n-th tbMoney_in_room row by rowid: offset 0 is the first
    // row, offset 5 the sixth.
    const QString nthRow = QStringLiteral("(select rowid from tbMoney_in_room order by rowid limit 1 offset %1)");
    // The first row gets known remaining values and the sixth row a NULL C5, the empty remaining
    // field.
    m_inst->exec(QStringLiteral("update tbMoney_in_room set C1 = 1100, C5 = 300 where rowid = ") + nthRow.arg(0));
    m_inst->exec(QStringLiteral("update tbMoney_in_room set C1 = 900, C5 = NULL where rowid = ") + nthRow.arg(5));

    Taccount w;
    // The window lives on the stack, so deleting it on close would free it twice.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    // The window's own save is what its close carries over; another program then empties a remaining field.
    w.Button4Click();
    w.editByNumber(16)->setText(QStringLiteral("1"));
    w.Button1Click();
    // Writing the values again after the window's own save puts the NULL back just before the
    // close.
    m_inst->exec(QStringLiteral("update tbMoney_in_room set C1 = 1100, C5 = 300 where rowid = ") + nthRow.arg(0));
    m_inst->exec(QStringLiteral("update tbMoney_in_room set C1 = 900, C5 = NULL where rowid = ") + nthRow.arg(5));
    // close() returns false when the carry-over stops, so the window refuses to close and stays
    // visible.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    // Exactly one error is recorded for the empty remaining field.
    QCOMPARE(messagesOf(plat::MsgKind::Error).size(), 1);
    QSqlQuery q(plat::Database::connection(plat::kMainAlias));
    QVERIFY(q.exec(QStringLiteral("select C1, C5 from tbMoney_in_room order by rowid limit 1")));
    QVERIFY(q.next());
    // The first row still holds 1100 and 300, so the stock was not touched before the carry-over
    // stopped.
    QCOMPARE(q.value(0).toInt(), 1100);
    QCOMPARE(q.value(1).toInt(), 300);
    // Hidden before the stack object is destroyed at the end of the test.
    w.hide();
}

OVEX_APP_TEST_MAIN(TstReceiveExtras)
#include "tst_receive_extras.moc"
