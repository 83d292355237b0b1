#include "receive_edition/uEdit_Data.h"

#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "records/uOldReport.h"
#include "records/uchang_money.h"
#include "reports/RouteCountSheet.h"

#include <QColor>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmedit_data* frmedit_data = nullptr;

namespace {

QList<plat::DataColumn> viewerBoothColumns() {
    const Qt::Alignment centre = Qt::AlignCenter;
    QList<plat::DataColumn> columns{
        plat::DataColumn(QStringLiteral("Index"), QStringLiteral("ลำดับ"), 40, centre, QColor(Qt::yellow)),
        plat::DataColumn(QStringLiteral("BoothID"), QStringLiteral("ID"), 50, centre, QColor(Qt::cyan)),
        plat::DataColumn(QStringLiteral("Route_Name"), QStringLiteral("ROUTE"), 55, centre)};
    for (const char* name : {"Coin1", "Coin2", "Coin5", "Coin10", "BN20", "BN50", "BN100", "BN500", "BN1000"}) {
        const QString field = QLatin1String(name);
        columns.append(plat::DataColumn(field, field, 64, Qt::AlignRight | Qt::AlignVCenter));
    }
    return columns;
}

} // namespace

Tfrmedit_data::Tfrmedit_data(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmedit_data"));
    setWindowTitle(QStringLiteral("แก้ไขข้อมูล"));
    resize(1050, 579);

    Query1 = new plat::Query(this);
    Query1->setAlias(plat::kMainAlias);
    Query1->setRequestLive(true);
    TbviewReport = new plat::Table(this);
    TbviewReport->setAlias(plat::kArchiveAlias);

    auto* top = new QWidget(this);
    auto* group = new QGroupBox(top);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->setContentsMargins(4, 0, 4, 0);
    d1 = new plat::DatePicker(group);
    d1->setObjectName(QStringLiteral("d1"));
    d1->setCalendarPopup(true);
    RzBitBtn2 = new QPushButton(QStringLiteral("ค้นหา"), group);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    groupLayout->addWidget(d1);
    groupLayout->addWidget(RzBitBtn2);
    Label1 = new QLabel(QStringLiteral("วันที่Service"), top);
    Label1->setObjectName(QStringLiteral("Label1"));
    DBText1 = new QLabel(top);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setMinimumWidth(90);
    RzBitBtn1 = new QPushButton(QStringLiteral("แก้ไข"), top);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn3 = new QPushButton(QStringLiteral("บันทึก"), top);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    RzBitBtn3->setEnabled(false);
    RzBitBtn5 = new QPushButton(QStringLiteral("Print"), top);
    RzBitBtn5->setObjectName(QStringLiteral("RzBitBtn5"));
    RzBitBtn4 = new QPushButton(QStringLiteral("Exit"), top);
    RzBitBtn4->setObjectName(QStringLiteral("RzBitBtn4"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(2, 2, 2, 2);
    topLayout->addWidget(group);
    topLayout->addWidget(Label1);
    topLayout->addWidget(DBText1);
    topLayout->addWidget(RzBitBtn1);
    topLayout->addWidget(RzBitBtn3);
    topLayout->addWidget(RzBitBtn5);
    topLayout->addWidget(RzBitBtn4);
    topLayout->addStretch();

    DBGrid1 = new plat::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setFixedWidth(104);
    DBGrid1->setColumns({plat::DataColumn(QStringLiteral("Routename"), QStringLiteral("Route"), 80)});
    DBGrid1->setDataSet(Query1);

    DbgBooth = new plat::DBGrid(this);
    DbgBooth->setObjectName(QStringLiteral("DbgBooth"));
    DbgBooth->setColumns(viewerBoothColumns());
    archive::styleBoothGrid(DbgBooth);
    DbgBooth->setDataSet(TbviewReport);

    auto* body = new QHBoxLayout;
    body->addWidget(DBGrid1);
    body->addWidget(DbgBooth, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addLayout(body, 1);

    connect(RzBitBtn2, &QPushButton::clicked, this, &Tfrmedit_data::RzBitBtn2Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &Tfrmedit_data::RzBitBtn1Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &Tfrmedit_data::RzBitBtn3Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &Tfrmedit_data::RzBitBtn5Click);
    connect(Query1, &plat::DataSet::afterScroll, this, &Tfrmedit_data::DataSource1DataChange);
    connect(TbviewReport, &plat::DataSet::afterScroll, this, &Tfrmedit_data::showServiceDate);
    connect(TbviewReport, &plat::DataSet::afterOpen, this, &Tfrmedit_data::showServiceDate);
    connect(TbviewReport, &plat::DataSet::afterClose, this, &Tfrmedit_data::showServiceDate);
    connect(TbviewReport, &plat::DataSet::afterPost, this, &Tfrmedit_data::showServiceDate);
    connect(DbgBooth, &QAbstractItemView::doubleClicked, this, &Tfrmedit_data::DbgBoothDblClick);

    FormCreate();
}

Tfrmedit_data::~Tfrmedit_data() {
    if (frmedit_data == this)
        frmedit_data = nullptr;
}

void Tfrmedit_data::FormCreate() {
    d1->setDate(plat::Clock::today());
}

void Tfrmedit_data::RzBitBtn2Click() {
    const QString day = plat::dateText(d1->date());
    archive::runIndexQuery(Query1, day, day);
    if (!Query1->active())
        TbviewReport->close();
}

void Tfrmedit_data::DataSource1DataChange() {
    if (!Query1->active())
        return;
    if (Query1->isEmpty()) {
        Query1->close();
        return;
    }
    try {
        archive::openArchiveTable(TbviewReport, Query1->fieldByName(QStringLiteral("Filename")).asString());
    } catch (...) {
        plat::handleException();
    }
}

void Tfrmedit_data::showServiceDate() {
    if (!TbviewReport->active() || TbviewReport->isEmpty()) {
        DBText1->clear();
        return;
    }
    DBText1->setText(TbviewReport->fieldByName(QStringLiteral("Pickup_date")).asString());
}

void Tfrmedit_data::DbgBoothDblClick() {
    openChangeMoneyWindow(TbviewReport, this);
}

void Tfrmedit_data::RzBitBtn1Click() {
    RzBitBtn1->setEnabled(false);
    RzBitBtn3->setEnabled(true);
}

void Tfrmedit_data::RzBitBtn3Click() {
    RzBitBtn1->setEnabled(true);
    RzBitBtn3->setEnabled(false);
}

void Tfrmedit_data::RzBitBtn5Click() {
    // Prints the running job's count rows, whatever archive the viewer shows.
    if (!DmQ740 || !DmQ740->QrCount)
        return;
    plat::Query* counts = DmQ740->QrCount;
    if (counts->active())
        counts->refresh();
    else
        counts->open();
    reports::showRouteCountSheet(counts, this);
}

Tfrmedit_data* openEditDataWindow(QWidget* parent) {
    auto* window = new Tfrmedit_data(parent);
    frmedit_data = window;
    window->show();
    return window;
}
