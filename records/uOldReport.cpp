#include "records/uOldReport.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "records/uAddwork.h"
#include "records/uchang_money.h"
#include "reports/RouteCountSheet.h"

#include <QApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace archive {

QList<plat::DataColumn> boothColumns(int locationWidth, bool withAmounts, int totalWidth) {
    const Qt::Alignment centre = Qt::AlignCenter;
    QList<plat::DataColumn> columns;
    columns << plat::DataColumn(QStringLiteral("Index"), QStringLiteral("ลำดับ"), 40, centre, QColor(Qt::yellow));
    plat::DataColumn id(QStringLiteral("BoothID"), QStringLiteral("IDตู้"), 50, centre, QColor(Qt::cyan));
    id.wholeChars = 7; // booth IDs shown whole
    columns << id;
    columns << plat::DataColumn(QStringLiteral("BoothType"), QStringLiteral("ประเภทตู้"), 60, centre);
    columns << plat::DataColumn(QStringLiteral("Route_Name"), QStringLiteral("ROUTE"), 55, centre);
    columns << plat::DataColumn(QStringLiteral("Location"), QStringLiteral("สถานที่"), locationWidth,
                                Qt::AlignLeft | Qt::AlignVCenter);
    if (withAmounts) {
        columns << plat::DataColumn(QStringLiteral("AmountCoin"), QStringLiteral("เหรียญ"), 55, centre);
        columns << plat::DataColumn(QStringLiteral("AmountBN"), QStringLiteral("ธนบัตร"), 55, centre);
    }
    columns << plat::DataColumn(QStringLiteral("Total"), QStringLiteral("Total"), totalWidth, centre);
    return columns;
}

void styleBoothGrid(plat::DBGrid* grid) {
    // Tahoma where it exists; else the Thai face closest to it in width, not the wider face the font system
    // would put in its place.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Loma"), QApplication::font().family()});
    font.setPixelSize(15);
    grid->setFont(font);
    grid->setStyleSheet(QStringLiteral("QTableView { background-color: rgb(192, 220, 192); }"
                                       "QHeaderView::section { background-color: rgb(0, 255, 64); }"));
}

void openArchiveTable(plat::Table* archiveTable, const QString& tableName) {
    archiveTable->close();
    archiveTable->setAlias(plat::kArchiveAlias);
    archiveTable->setTableName(tableName);
    if (tableName.trimmed().isEmpty())
        throw plat::EDatabaseError(QStringLiteral("Table does not exist: %1").arg(tableName));
    archiveTable->open();
}

void runIndexQuery(plat::Query* query, const QString& from, const QString& to) {
    query->close();
    query->setSql(QStringLiteral("select * from OldReport where Countdate >= :from and Countdate <= :to"));
    query->clearParams();
    query->setParam(QStringLiteral("from"), from);
    query->setParam(QStringLiteral("to"), to);
    query->prepare();
    query->open();
}

} // namespace archive

TfrmOldReport::TfrmOldReport(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmOldReport"));
    setWindowTitle(QStringLiteral("รายงานย้อนหลัง"));
    // As large as a 1024 x 768 screen: there it opens maximised.
    plat::placeWindow(this, QRect(136, 2, 1043, 736));

    Query1 = new plat::Query(this);
    Query1->setAlias(plat::kMainAlias);
    Query1->setRequestLive(true);
    TbviewReport = new plat::Table(this);
    TbviewReport->setAlias(plat::kArchiveAlias);

    auto* top = new QWidget(this);
    top->setFixedHeight(49);
    auto* group = new QGroupBox(top);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->setContentsMargins(4, 0, 4, 0);
    d1 = new plat::DatePicker(group);
    d1->setObjectName(QStringLiteral("d1"));
    d2 = new plat::DatePicker(group);
    d2->setObjectName(QStringLiteral("d2"));
    RzBitBtn2 = new QPushButton(QStringLiteral("ค้นหา"), group);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    groupLayout->addWidget(d1);
    groupLayout->addWidget(new QLabel(QStringLiteral("ถึง"), group));
    groupLayout->addWidget(d2);
    groupLayout->addWidget(RzBitBtn2);
    RzBitBtn1 = new QPushButton(QStringLiteral("Print"), top);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn5 = new QPushButton(QStringLiteral("Exit"), top);
    RzBitBtn5->setObjectName(QStringLiteral("RzBitBtn5"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(2, 2, 2, 2);
    topLayout->addWidget(group);
    topLayout->addWidget(RzBitBtn1);
    topLayout->addWidget(RzBitBtn5);
    topLayout->addStretch();

    DBGrid1 = new plat::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setFixedWidth(104);
    DBGrid1->setColumns({plat::DataColumn(QStringLiteral("Routename"), QStringLiteral("Route"), 80)});
    DBGrid1->setDataSet(Query1);

    DbgBooth = new plat::DBGrid(this);
    DbgBooth->setObjectName(QStringLiteral("DbgBooth"));
    DbgBooth->setColumns(archive::boothColumns(230));
    archive::styleBoothGrid(DbgBooth);
    DbgBooth->setDataSet(TbviewReport);
    DbgBooth->installEventFilter(this);

    auto* right = new QWidget(this);
    right->setFixedWidth(231);
    Memo1 = new QPlainTextEdit(right);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFixedHeight(384);
    QFont memoFont(QStringLiteral("Tahoma"));
    memoFont.setPixelSize(13);
    memoFont.setBold(true);
    Memo1->setFont(memoFont);
    RzBitBtn3 = new QPushButton(QStringLiteral("เพิ่ม"), right);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    RzBitBtn4 = new QPushButton(QStringLiteral("แก้ไข"), right);
    RzBitBtn4->setObjectName(QStringLiteral("RzBitBtn4"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(Memo1);
    rightLayout->addStretch();
    rightLayout->addWidget(RzBitBtn3);
    rightLayout->addWidget(RzBitBtn4);

    auto* body = new QHBoxLayout;
    body->addWidget(DBGrid1);
    body->addWidget(DbgBooth, 1);
    body->addWidget(right);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addLayout(body, 1);

    connect(RzBitBtn2, &QPushButton::clicked, this, &TfrmOldReport::RzBitBtn2Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TfrmOldReport::RzBitBtn1Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TfrmOldReport::RzBitBtn5Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TfrmOldReport::RzBitBtn3Click);
    connect(Query1, &plat::DataSet::afterScroll, this, &TfrmOldReport::DataSource1DataChange);
    connect(DbgBooth, &QAbstractItemView::clicked, this, &TfrmOldReport::show_Boxdata);
    connect(DbgBooth, &QAbstractItemView::doubleClicked, this, &TfrmOldReport::DbgBoothDblClick);

    FormCreate();
}

TfrmOldReport::~TfrmOldReport() = default;

void TfrmOldReport::FormCreate() {
    d1->setDate(plat::Clock::today());
    d2->setDate(plat::Clock::today());
}

void TfrmOldReport::RzBitBtn2Click() {
    archive::runIndexQuery(Query1, plat::dateText(d1->date()), plat::dateText(d2->date()));
    if (!Query1->active())
        TbviewReport->close();
}

void TfrmOldReport::DataSource1DataChange() {
    if (!Query1->active())
        return;
    if (Query1->isEmpty()) {
        Query1->close();
        return;
    }
    try {
        archive::openArchiveTable(TbviewReport, Query1->fieldByName(QStringLiteral("Filename")).asString());
    } catch (...) {
        // The list stays usable: the booth grid stays empty until another entry is chosen.
        plat::handleException();
    }
}

void TfrmOldReport::show_Boxdata() {
    CountSummaryInput input;
    // A count field without a value is shown as no coins rather than stopping the summary.
    if (!readCountSummaryInput(TbviewReport, &input, true))
        return;
    const QString text = countSummaryText(input);
    m_summary = input;
    Memo1->setPlainText(text);
}

void TfrmOldReport::DbgBoothDblClick() {
    openChangeMoneyWindow(TbviewReport, this);
}

void TfrmOldReport::RzBitBtn3Click() {
    openAddWorkWindow(TbviewReport, this);
}

void TfrmOldReport::RzBitBtn1Click() {
    if (!TbviewReport->active() || TbviewReport->isEmpty())
        return;
    reports::showRouteCountSheet(TbviewReport, this);
}

void TfrmOldReport::RzBitBtn5Click() {
    close();
}

bool TfrmOldReport::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DbgBooth && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        // The release comes after the grid moved, so the summary follows the row the key went to.
        if (event->type() == QEvent::KeyRelease) {
            show_Boxdata();
        } else {
            const bool handled = QWidget::eventFilter(watched, event);
            show_Boxdata();
            return handled;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TfrmOldReport* openOldReportWindow(QWidget* parent) {
    auto* window = new TfrmOldReport(parent);
    window->show();
    return window;
}
