/*
 * Shows the money one route took over a range of dates, and on request the route's single route
 * sums, the archive table each one names and the count summary of a booth row of that table. Every
 * query reads through the same subquery, which keeps one row per route and service date before
 * anything is summed or listed. Query1 holds the totals line under DBGrid1, Query2 only fills the
 * route list, and Query3 holds the detail list under DBGrid3. Each move in Query3 reopens
 * TbviewReport on the archive alias, and keys or a double click in its grid summarise the current
 * booth row into the memo.
 */
#include "records/uRoute_sum.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "records/uOldReport.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <functional>

namespace {

// The route combo box lists the routes afresh each time its list drops down.
class DropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Called before the popup is shown, so the list it fills is the one that drops down; when
    // unset the popup opens as it is.
    std::function<void()> onDropDown;
    void showPopup() override {
        if (onDropDown)
            onDropDown();
        QComboBox::showPopup();
    }
};

// The style of all three buttons.
const QString kSkyBlue = QStringLiteral("background-color: rgb(166, 202, 240);");

// One route and service date has one total: of rows written twice for it (by an earlier program) the last one
// counts, named with the last archive any of them names.
const QString kOneRowPerRouteAndDay = QStringLiteral(
    "(select s.route_name, s.count_date, s.pick_date, s.coin1, s.coin2, s.coin5, s.coin10, s.BN20, s.BN50, "
    "s.BN100, s.BN500, s.BN1000, s.total_coin, s.total_bn, s.Gran_total, "
    "(select f.File from TbRoute_Sum f where f.route_name = s.route_name and f.pick_date = s.pick_date and "
    "coalesce(f.File, '') <> '' order by f.rowid desc limit 1) as File "
    "from TbRoute_Sum s where s.rowid in (select max(rowid) from TbRoute_Sum group by route_name, pick_date) "
    "order by s.rowid)");

} // namespace

// The where is applied to the collapsed subquery, so a route and service date written twice counts
// once in the sums. It filters on pick_date, the service date. Because the sums have no group by,
// a route with no rows in the range still gives one line, with every sum null.
void runRouteTotalsQuery(plat::Query* query, const QString& from, const QString& to, const QString& route) {
    // The same query object is reused on every click, so it is closed before its SQL is replaced.
    query->close();
    query->setSql(
        QStringLiteral(
            "select sum(coin1) as coin1, sum(coin2) as coin2, sum(coin5) as coin5, sum(coin10) as coin10, "
            "sum(BN20) as BN20, sum(BN50) as BN50, sum(BN100) as BN100, sum(BN500) as BN500, sum(BN1000) as BN1000, "
            "sum(total_coin) as Total_Coin, sum(total_bn) as Total_BN, sum(Gran_total) as TOTAL from ") +
        kOneRowPerRouteAndDay +
        QStringLiteral(" where pick_date >= :from and pick_date <= :to and route_name = :route"));
    // No parameter of an earlier SQL may be left over for prepare.
    query->clearParams();
    query->setParam(QStringLiteral("from"), from);
    query->setParam(QStringLiteral("to"), to);
    query->setParam(QStringLiteral("route"), route);
    query->prepare();
    query->open();
}

// Filters on count_date, not on pick_date as the totals do, so the same date range can pick
// different rows in the totals and in the detail list.
void runRouteDetailQuery(plat::Query* query, const QString& from, const QString& to, const QString& route) {
    query->close();
    query->setSql(QStringLiteral("select * from ") + kOneRowPerRouteAndDay +
                  QStringLiteral(" where count_date >= :from and count_date <= :to and route_name = :route"));
    query->clearParams();
    query->setParam(QStringLiteral("from"), from);
    query->setParam(QStringLiteral("to"), to);
    query->setParam(QStringLiteral("route"), route);
    query->prepare();
    query->open();
}

// The names come in the order the grouped query returns them. Any name equal to the one before it
// is skipped, and since last starts empty, an empty name that comes first is dropped as well.
QStringList routeSumRouteNames(plat::Query* query) {
    query->close();
    query->setSql(QStringLiteral("select Route_Name from TbRoute_sum\n group by Route_Name"));
    query->clearParams();
    query->prepare();
    query->open();
    QStringList names;
    QString last;
    query->first();
    while (!query->eof()) {
        const QString name = query->fieldByName(QStringLiteral("Route_Name")).asString();
        if (name != last) {
            names.append(name);
            last = name;
        }
        query->next();
    }
    return names;
}

// An empty route text leaves the heading without the " Route " part; for "7" the heading ends in "
// Route 7".
QString routeDetailHeading(const QString& route) {
    QString heading = QStringLiteral("รายงานแบบแจกแจง");
    if (!route.isEmpty())
        heading += QStringLiteral(" Route ") + route;
    return heading;
}

TfrmRoute_sum::TfrmRoute_sum(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRoute_sum"));
    setWindowTitle(QStringLiteral("ยอดสะสม(route)"));
    // openRouteSumWindow creates the window with new and only runs exec, so the window frees
    // itself here when it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    plat::placeWindow(this, QRect(1, 1, 1022, 736));

    // All three queries read the main alias, while the archive table TbviewReport reads the
    // archive alias.
    Query1 = new plat::Query(this);
    Query1->setAlias(plat::kMainAlias);
    Query2 = new plat::Query(this);
    Query2->setAlias(plat::kMainAlias);
    Query3 = new plat::Query(this);
    Query3->setAlias(plat::kMainAlias);
    TbviewReport = new plat::Table(this);
    TbviewReport->setAlias(plat::kArchiveAlias);

    auto* menuBar = new QMenuBar(this);
    QMenu* menu = menuBar->addMenu(QStringLiteral("รายงาน"));
    // The item has no report behind it yet.
    reportItem = menu->addAction(QStringLiteral("รายงานยอดรวมแต่ละ Route"));

    auto* top = new QWidget(this);
    top->setFixedHeight(65);
    auto* topLayout = new QHBoxLayout(top);
    const QString navyBold = QStringLiteral("color: navy; font-weight: bold;");
    auto* dateLabel = new QLabel(QStringLiteral("วันที่จัดเก็บ"), top);
    dateLabel->setStyleSheet(navyBold);
    // Both pickers start at today: the room looks at recent days, not at the date the window was first laid out.
    DateTimePicker1 = new plat::DatePicker(plat::Clock::today(), top);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = new plat::DatePicker(plat::Clock::today(), top);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    auto* routeLabel = new QLabel(QStringLiteral("Route"), top);
    routeLabel->setStyleSheet(navyBold);
    auto* combo = new DropDownCombo(top);
    // The lambda captures this, which is safe only while the combo, a child of the window, is
    // destroyed along with it.
    combo->onDropDown = [this] { edt_routeDropDown(); };
    edt_route = combo;
    edt_route->setObjectName(QStringLiteral("edt_route"));
    // Editable, so a route can be typed as well as chosen; the queries read currentText either
    // way.
    edt_route->setEditable(true);
    QFont comboFont = edt_route->font();
    comboFont.setPixelSize(19);
    edt_route->setFont(comboFont);
    RzBitBtn1 = new QPushButton(QStringLiteral("แสดงยอด"), top);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setStyleSheet(kSkyBlue);
    topLayout->addWidget(dateLabel);
    topLayout->addWidget(DateTimePicker1);
    topLayout->addWidget(new QLabel(QStringLiteral("ถึง"), top));
    topLayout->addWidget(DateTimePicker2);
    topLayout->addWidget(routeLabel);
    topLayout->addWidget(edt_route);
    topLayout->addWidget(RzBitBtn1);
    topLayout->addStretch();

    RzBitBtn2 = new QPushButton(QStringLiteral("รายงานแบบแจกแจง"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    RzBitBtn2->setStyleSheet(kSkyBlue);
    RzBitBtn4 = new QPushButton(QStringLiteral("Exit"), this);
    RzBitBtn4->setObjectName(QStringLiteral("RzBitBtn4"));
    RzBitBtn4->setStyleSheet(kSkyBlue);
    auto* totalsLabel = new QLabel(QStringLiteral("  ยอดสะสม(บาท)  "), this);
    totalsLabel->setStyleSheet(QStringLiteral("background-color: yellow;"));
    DBGrid1 = new plat::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setFixedSize(849, 97);
    DBGrid1->setReadOnly(true);
    DBGrid1->setDataSet(Query1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(RzBitBtn2);
    buttons->addWidget(RzBitBtn4);
    buttons->addStretch();
    auto* totals = new QVBoxLayout;
    totals->addWidget(totalsLabel, 0, Qt::AlignLeft);
    totals->addWidget(DBGrid1);
    // Until the detail is shown the totals keep to the top of the window.
    totals->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addLayout(buttons);
    middle->addLayout(totals);
    middle->addStretch();

    detailFrame = new QFrame(this);
    detailFrame->setObjectName(QStringLiteral("detailFrame"));
    detailFrame->setFrameShape(QFrame::StyledPanel);
    Label4 = new QLabel(QStringLiteral("รายงานแบบแจกแจง"), detailFrame);
    Label4->setObjectName(QStringLiteral("Label4"));
    QFont headingFont = Label4->font();
    headingFont.setBold(true);
    headingFont.setPixelSize(16);
    Label4->setFont(headingFont);
    DBGrid3 = new plat::DBGrid(detailFrame);
    DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
    DBGrid3->setFixedWidth(148);
    DBGrid3->setReadOnly(true);
    DBGrid3->setColumns({plat::DataColumn(QStringLiteral("Route_Name"), QStringLiteral("Route"), 50, Qt::AlignCenter),
                         plat::DataColumn(QStringLiteral("Count_Date"), QStringLiteral("วันที่นับ"), 80, Qt::AlignCenter)});
    DBGrid3->setDataSet(Query3);
    DBGrid4 = new plat::DBGrid(detailFrame);
    DBGrid4->setObjectName(QStringLiteral("DBGrid4"));
    DBGrid4->setFixedWidth(524);
    DBGrid4->setColumns(archive::boothColumns(230, false, 50));
    archive::styleBoothGrid(DBGrid4);
    // The columns widen with the font; the grid keeps them all in view.
    DBGrid4->setFixedWidth(qMax(524, DBGrid4->horizontalHeader()->length() + DBGrid4->verticalHeader()->width() +
                                         2 * DBGrid4->frameWidth() +
                                         DBGrid4->style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    DBGrid4->setDataSet(TbviewReport);
    // Lets key presses in the booth grid refresh the summary in the memo; see eventFilter.
    DBGrid4->installEventFilter(this);
    Memo1 = new QPlainTextEdit(detailFrame);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    QFont memoFont(QStringLiteral("Tahoma"));
    memoFont.setPixelSize(16);
    Memo1->setFont(memoFont);
    auto* detailGrids = new QHBoxLayout;
    detailGrids->addWidget(DBGrid3);
    detailGrids->addWidget(DBGrid4);
    detailGrids->addWidget(Memo1, 1);
    auto* detailLayout = new QVBoxLayout(detailFrame);
    detailLayout->addWidget(Label4);
    detailLayout->addLayout(detailGrids, 1);
    // The detail stays out of sight until it is first asked for.
    detailFrame->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addLayout(middle);
    layout->addWidget(detailFrame, 1);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TfrmRoute_sum::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TfrmRoute_sum::RzBitBtn2Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TfrmRoute_sum::RzBitBtn4Click);
    // Fires on each move in the detail list, including the one made when it opens, so the booth
    // grid always follows the current route sum.
    connect(Query3, &plat::DataSet::afterScroll, this, &TfrmRoute_sum::DataSource3DataChange);
    connect(DBGrid4, &QAbstractItemView::doubleClicked, this, &TfrmRoute_sum::show_Boxdata);
}

TfrmRoute_sum::~TfrmRoute_sum() = default;

// Also clears any route that was typed. addItems into the empty list selects its first entry, so
// the index and the text are reset afterwards to leave no route chosen.
void TfrmRoute_sum::edt_routeDropDown() {
    const QStringList names = routeSumRouteNames(Query2);
    edt_route->clear();
    edt_route->setEditText(QString());
    edt_route->addItems(names);
    edt_route->setCurrentIndex(-1);
    edt_route->setEditText(QString());
}

void TfrmRoute_sum::find_data() {
    runRouteTotalsQuery(Query1, plat::dateText(DateTimePicker1->date()), plat::dateText(DateTimePicker2->date()),
                        edt_route->currentText());
}

void TfrmRoute_sum::RzBitBtn1Click() {
    find_data();
}

void TfrmRoute_sum::RzBitBtn2Click() {
    // The frame is shown before the query opens, so the first open already fills visible grids.
    detailFrame->setVisible(true);
    Label4->setText(routeDetailHeading(edt_route->currentText()));
    runRouteDetailQuery(Query3, plat::dateText(DateTimePicker1->date()), plat::dateText(DateTimePicker2->date()),
                        edt_route->currentText());
    // With an empty result the booth grid must not keep the archive table of an earlier list.
    if (Query3->isEmpty())
        TbviewReport->close();
}

void TfrmRoute_sum::DataSource3DataChange() {
    // An empty list or a closed query leaves nothing to open.
    if (!Query3->active() || Query3->isEmpty()) {
        TbviewReport->close();
        return;
    }
    const QString file = Query3->fieldByName(QStringLiteral("File")).asString();
    if (file.isEmpty()) {
        // A route sum whose counts are in no archive yet: there is no table to open.
        TbviewReport->close();
        Memo1->setPlainText(QStringLiteral("ยอดของ Route นี้ยังไม่ได้เก็บเข้าแฟ้มรายงาน\n"
                                           "The counts of this route are not archived yet."));
        return;
    }
    // A failing open is reported and not rethrown, so moving on to another route sum still works.
    try {
        archive::openArchiveTable(TbviewReport, file);
    } catch (...) {
        // The booth grid stays empty until a route sum with an archive is chosen.
        plat::handleException();
    }
}

void TfrmRoute_sum::show_Boxdata() {
    CountSummaryInput input;
    // A row that cannot be read leaves both the memo and m_summary as they were.
    if (!readCountSummaryInput(TbviewReport, &input, false))
        return;
    // A count without a value stops here with the conversion error; the memo keeps its text.
    const QString text = countSummaryText(input);
    // Stored only after the text has been built, so m_summary always matches what the memo shows.
    m_summary = input;
    Memo1->setPlainText(text);
}

void TfrmRoute_sum::RzBitBtn4Click() {
    close();
}

// The filter runs before the grid handles the key. On KeyPress the summary therefore still shows
// the row the key starts from, and on KeyRelease, after the move, it shows the row the key landed
// on.
bool TfrmRoute_sum::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid4) {
        if (event->type() == QEvent::KeyRelease) {
            show_Boxdata();
        } else if (event->type() == QEvent::KeyPress) {
            const bool handled = QDialog::eventFilter(watched, event);
            show_Boxdata();
            return handled;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void openRouteSumWindow(QWidget* parent) {
    // No delete is needed after exec: the window frees itself on close.
    auto* window = new TfrmRoute_sum(parent);
    window->exec();
}
