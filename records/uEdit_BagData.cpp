/*
 * Shows one archived day: the search runs the archive index query for the picked date into Query1,
 * whose routes fill the narrow left grid. Every cursor move in Query1 opens the archive table
 * named by the row's Filename into TbviewReport, which the booth grid shows. Print and the
 * correction window work on TbviewReport, so they see whichever route was chosen last. A search
 * that finds nothing closes both datasets, leaving the grids empty.
 */
#include "records/uEdit_BagData.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "records/uOldReport.h"
#include "records/uchang_money.h"
#include "reports/RouteCountSheet.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TEdit_BagData::TEdit_BagData(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Edit_BagData"));
    setWindowTitle(QStringLiteral("รายงานย้อนหลัง"));
    setGeometry(105, 4, 1043, 736);

    // The index of archives is read through the main alias, while the archive rows themselves are
    // opened through the archive alias.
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
    d1->setCalendarPopup(true);
    RzBitBtn2 = new QPushButton(QStringLiteral("ค้นหา"), group);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    groupLayout->addWidget(new QLabel(QStringLiteral("วันที่"), group));
    groupLayout->addWidget(d1);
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
    DbgBooth->setColumns(archive::boothColumns(500));
    archive::styleBoothGrid(DbgBooth);
    DbgBooth->setDataSet(TbviewReport);

    auto* body = new QHBoxLayout;
    body->addWidget(DBGrid1);
    body->addWidget(DbgBooth, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addLayout(body, 1);

    connect(RzBitBtn2, &QPushButton::clicked, this, &TEdit_BagData::RzBitBtn2Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TEdit_BagData::RzBitBtn1Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TEdit_BagData::RzBitBtn5Click);
    // Each scroll of the route list reopens the booth table, so the booth grid follows the chosen
    // route without another search.
    connect(Query1, &plat::DataSet::afterScroll, this, &TEdit_BagData::DataSource1DataChange);
    connect(DbgBooth, &QAbstractItemView::doubleClicked, this, &TEdit_BagData::DbgBoothDblClick);

    // Runs after the date picker exists, because it sets the picker's date.
    FormCreate();
}

TEdit_BagData::~TEdit_BagData() = default;

void TEdit_BagData::FormCreate() {
    d1->setDate(plat::Clock::today());
}

void TEdit_BagData::RzBitBtn2Click() {
    // The same day is passed as both bounds, so the search covers just that one date.
    const QString day = plat::dateText(d1->date());
    archive::runIndexQuery(Query1, day, day);
    // Without this, the booth grid would keep showing the rows of the previous search.
    if (!Query1->active())
        TbviewReport->close();
}

void TEdit_BagData::DataSource1DataChange() {
    if (!Query1->active())
        return;
    // An empty result is closed rather than left open without a row, so there is no Filename to
    // read.
    if (Query1->isEmpty()) {
        Query1->close();
        return;
    }
    // A failure to open an archive is reported here instead of leaving the scroll handler.
    try {
        archive::openArchiveTable(TbviewReport, Query1->fieldByName(QStringLiteral("Filename")).asString());
    } catch (...) {
        plat::handleException();
    }
}

void TEdit_BagData::DbgBoothDblClick() {
    openChangeMoneyWindow(TbviewReport, this);
}

void TEdit_BagData::RzBitBtn1Click() {
    // Printing needs an open archive table with at least one row; otherwise the click does
    // nothing.
    if (!TbviewReport->active() || TbviewReport->isEmpty())
        return;
    reports::showRouteCountSheet(TbviewReport, this);
}

void TEdit_BagData::RzBitBtn5Click() {
    close();
}

// Each call builds a new window, parented to the caller so that Qt deletes it with the parent;
// show returns at once.
TEdit_BagData* openEditBagDataWindow(QWidget* parent) {
    auto* window = new TEdit_BagData(parent);
    window->show();
    return window;
}
