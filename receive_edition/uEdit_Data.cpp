/*
 * Non-modal window over one day's archive. archive::ArchiveWindow provides the single-day search
 * group, the grids and the TbviewReport data set. A label follows the Pickup_date of
 * TbviewReport's current row. The edit and save buttons enable each other in turn. The print
 * button refreshes or opens DmQ740's count query and hands it to the route count sheet preview.
 * openEditDataWindow makes a new window on every call and stores it in frmedit_data; the
 * destructor clears that global only while it still points at the window being destroyed.
 */
#include "receive_edition/uEdit_Data.h"

#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Database.h"
#include "records/uOldReport.h"
#include "reports/RouteCountSheet.h"

#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

// Set by openEditDataWindow to the window it made last; set back to null when that window is
// destroyed.
Tfrmedit_data* frmedit_data = nullptr;

namespace {

// Columns of the archived count rows: index, booth ID and route, then nine denomination fields,
// each 64 pixels wide and right-aligned so digits line up.
QList<plat::DataColumn> viewerBoothColumns() {
    const Qt::Alignment centre = Qt::AlignCenter;
    QList<plat::DataColumn> columns{
        plat::DataColumn(QStringLiteral("Index"), QStringLiteral("ลำดับ"), 40, centre, QColor(Qt::yellow)),
        plat::DataColumn(QStringLiteral("BoothID"), QStringLiteral("ID"), 50, centre, QColor(Qt::cyan)),
        plat::DataColumn(QStringLiteral("Route_Name"), QStringLiteral("ROUTE"), 55, centre)};
    // Index 1 is the booth ID column built just above.
    columns[1].wholeChars = 7; // booth IDs shown whole
    for (const char* name : {"Coin1", "Coin2", "Coin5", "Coin10", "BN20", "BN50", "BN100", "BN500", "BN1000"}) {
        const QString field = QLatin1String(name);
        columns.append(plat::DataColumn(field, field, 64, Qt::AlignRight | Qt::AlignVCenter));
    }
    return columns;
}

} // namespace

Tfrmedit_data::Tfrmedit_data(QWidget* parent) : archive::ArchiveWindow(parent) {
    setObjectName(QStringLiteral("frmedit_data"));
    setWindowTitle(QStringLiteral("แก้ไขข้อมูล"));
    // Wider than a 1024-pixel screen: there it opens maximised, with its buttons in view.
    plat::placeWindow(this, QSize(1050, 579));

    auto* top = new QWidget(this);
    // The search group chooses a single day, not a range.
    QGroupBox* group = createSearchGroup(top, Days::One);
    Label1 = new QLabel(QStringLiteral("วันที่Service"), top);
    Label1->setObjectName(QStringLiteral("Label1"));
    DBText1 = new QLabel(top);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setMinimumWidth(90);
    RzBitBtn1 = new QPushButton(QStringLiteral("แก้ไข"), top);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn3 = new QPushButton(QStringLiteral("บันทึก"), top);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    // Save starts disabled. Each of the edit and save buttons enables the other and disables
    // itself.
    RzBitBtn3->setEnabled(false);
    RzBitBtn5 = new QPushButton(QStringLiteral("Print"), top);
    RzBitBtn5->setObjectName(QStringLiteral("RzBitBtn5"));
    RzBitBtn4 = new QPushButton(QStringLiteral("Exit"), top);
    RzBitBtn4->setObjectName(QStringLiteral("RzBitBtn4"));
    // The grids take their columns from viewerBoothColumns.
    createGrids(viewerBoothColumns());
    layOut(top, {group, Label1, DBText1, RzBitBtn1, RzBitBtn3, RzBitBtn5, RzBitBtn4});

    connect(RzBitBtn1, &QPushButton::clicked, this, &Tfrmedit_data::RzBitBtn1Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &Tfrmedit_data::RzBitBtn3Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &Tfrmedit_data::RzBitBtn5Click);
    // Closing only hides the viewer, as its close box does.
    connect(RzBitBtn4, &QPushButton::clicked, this, &QWidget::close);
    // Scrolling, opening, closing and posting can each change or remove the current row, so all
    // four refresh the service date label.
    connect(TbviewReport, &plat::DataSet::afterScroll, this, &Tfrmedit_data::showServiceDate);
    connect(TbviewReport, &plat::DataSet::afterOpen, this, &Tfrmedit_data::showServiceDate);
    connect(TbviewReport, &plat::DataSet::afterClose, this, &Tfrmedit_data::showServiceDate);
    connect(TbviewReport, &plat::DataSet::afterPost, this, &Tfrmedit_data::showServiceDate);

    // FormCreate runs last, once every widget and connection exists.
    FormCreate();
}

// A newer window may have replaced the global, so it is cleared only when it still names this one.
Tfrmedit_data::~Tfrmedit_data() {
    if (frmedit_data == this)
        frmedit_data = nullptr;
}

void Tfrmedit_data::showServiceDate() {
    // An inactive or empty data set leaves the label blank rather than showing a stale date.
    if (!TbviewReport->active() || TbviewReport->isEmpty()) {
        DBText1->clear();
        return;
    }
    DBText1->setText(TbviewReport->fieldByName(QStringLiteral("Pickup_date")).asString());
}

// Edit and save enable each other; neither click touches the data set.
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
    // An open query is refreshed, so the sheet includes rows saved since it was opened. A closed
    // query is opened instead.
    if (counts->active())
        counts->refresh();
    else
        counts->open();
    reports::showRouteCountSheet(counts, this);
}

// Each call builds a fresh window, so several can be open at once; the global then names the
// newest.
Tfrmedit_data* openEditDataWindow(QWidget* parent) {
    auto* window = new Tfrmedit_data(parent);
    frmedit_data = window;
    window->show();
    return window;
}
