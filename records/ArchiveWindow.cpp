/*
 * Provides the shared parts of the archive windows: a search group of one or two date pickers and
 * a search button, a narrow route index grid over Query1 and a booth grid over the TbviewReport
 * table, laid out under a tool bar. A derived window calls createSearchGroup, createGrids and
 * layOut while it builds itself, and FormCreate after that, because FormCreate and the search need
 * d1 and layOut needs both grids. A search fills Query1 through runIndexQuery. Each scroll of
 * Query1 opens the chosen archive into TbviewReport. A double click on a booth row opens the
 * change money window on that table.
 */
#include "records/ArchiveWindow.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "records/uOldReport.h"
#include "records/uchang_money.h"
#include "reports/RouteCountSheet.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace archive {

namespace {

// Typed dates go through the date picker, so a text that makes no date is refused there.
QDateEdit* dateEdit(const QString& name, QWidget* group) {
    // The picker is returned as the QDateEdit* the window's fields hold, and the group becomes its
    // parent.
    auto* edit = new plat::DatePicker(group);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// Kept outside the anonymous namespace, because windows built on ArchiveWindow make their own tool
// bar buttons with it.
QPushButton* toolButton(const QString& caption, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// Qt::Window makes it a top-level window even though it has a parent.
ArchiveWindow::ArchiveWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}

void ArchiveWindow::keyPressEvent(QKeyEvent* event) {
    // Only a bare Esc closes the window; Esc with a modifier goes on to the base handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// For Days::Range this sets d2; for the other kinds d2 stays null, and FormCreate and
// RzBitBtn2Click test for that.
QGroupBox* ArchiveWindow::createSearchGroup(QWidget* toolBar, Days days) {
    auto* group = new QGroupBox(toolBar);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->setContentsMargins(4, 0, 4, 0);
    d1 = dateEdit(QStringLiteral("d1"), group);
    if (days == Days::Range)
        d2 = dateEdit(QStringLiteral("d2"), group);
    RzBitBtn2 = toolButton(QStringLiteral("ค้นหา"), QStringLiteral("RzBitBtn2"), group);
    // The widgets are added in display order: caption, d1, "ถึง" and d2, then the button.
    if (days == Days::OneCaptioned)
        groupLayout->addWidget(new QLabel(QStringLiteral("วันที่"), group));
    groupLayout->addWidget(d1);
    if (d2) {
        groupLayout->addWidget(new QLabel(QStringLiteral("ถึง"), group));
        groupLayout->addWidget(d2);
    }
    groupLayout->addWidget(RzBitBtn2);
    connect(RzBitBtn2, &QPushButton::clicked, this, &ArchiveWindow::RzBitBtn2Click);
    return group;
}

void ArchiveWindow::createGrids(const QList<plat::DataColumn>& boothColumns) {
    Query1 = new plat::Query(this);
    Query1->setAlias(plat::kMainAlias);
    Query1->setRequestLive(true);
    TbviewReport = new plat::Table(this);
    TbviewReport->setAlias(plat::kArchiveAlias);

    DBGrid1 = new plat::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // A route archived twice on one day is told apart by its archive's number.
    DBGrid1->setColumns({plat::DataColumn(QStringLiteral("Routename"), QStringLiteral("Route"), 80),
                         plat::DataColumn(QStringLiteral("Filename"), QStringLiteral("ชุดที่"), 44, Qt::AlignCenter)});
    // The width is measured after setColumns, so it fits the two columns (80 + 44 = 124 pixels of
    // header), the row header, both frame edges and a vertical scroll bar. The list then never
    // needs a horizontal scroll bar.
    DBGrid1->setFixedWidth(DBGrid1->horizontalHeader()->length() + DBGrid1->verticalHeader()->width() +
                           2 * DBGrid1->frameWidth() + DBGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    DBGrid1->setDataSet(Query1);

    DbgBooth = new plat::DBGrid(this);
    DbgBooth->setObjectName(QStringLiteral("DbgBooth"));
    DbgBooth->setColumns(boothColumns);
    styleBoothGrid(DbgBooth);
    DbgBooth->setDataSet(TbviewReport);

    // Every move of the index cursor reloads the booth grid with the archive of the new entry.
    connect(Query1, &plat::DataSet::afterScroll, this, &ArchiveWindow::DataSource1DataChange);
    connect(DbgBooth, &QAbstractItemView::doubleClicked, this, &ArchiveWindow::DbgBoothDblClick);
}

void ArchiveWindow::layOut(QWidget* toolBar, const QList<QWidget*>& toolBarItems, QWidget* side) {
    auto* toolBarLayout = new QHBoxLayout(toolBar);
    toolBarLayout->setContentsMargins(2, 2, 2, 2);
    for (QWidget* item : toolBarItems)
        toolBarLayout->addWidget(item);
    toolBarLayout->addStretch();

    auto* body = new QHBoxLayout;
    body->addWidget(DBGrid1);
    body->addWidget(DbgBooth, 1);
    if (side)
        body->addWidget(side);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addLayout(body, 1);
}

void ArchiveWindow::FormCreate() {
    d1->setDate(plat::Clock::today());
    if (d2)
        d2->setDate(plat::Clock::today());
}

void ArchiveWindow::RzBitBtn2Click() {
    // A one-day window passes d1 as both ends, so the search covers that single day.
    runIndexQuery(Query1, plat::dateText(d1->date()), plat::dateText((d2 ? d2 : d1)->date()));
    // Closing the table keeps the booth grid from still showing the rows of an archive found by an
    // earlier search.
    if (!Query1->active())
        TbviewReport->close();
}

void ArchiveWindow::DataSource1DataChange() {
    // afterScroll can arrive while the query is closed, and then there is no entry to read.
    if (!Query1->active())
        return;
    if (Query1->isEmpty()) {
        Query1->close();
        return;
    }
    try {
        // A failure is reported and swallowed. The index stays open and usable, and the next
        // scroll tries again.
        openArchiveTable(TbviewReport, Query1->fieldByName(QStringLiteral("Filename")).asString());
    } catch (...) {
        plat::handleException();
    }
}

void ArchiveWindow::DbgBoothDblClick() {
    // The change window works on TbviewReport's current row, which is the row the double click
    // selected.
    openChangeMoneyWindow(TbviewReport, this);
}

void ArchiveWindow::previewSheet() {
    // With no archive open, or an open archive that has no rows, there is no sheet to build.
    if (!TbviewReport->active() || TbviewReport->isEmpty())
        return;
    reports::showRouteCountSheet(TbviewReport, this);
}

} // namespace archive
