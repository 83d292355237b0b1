#pragma once

#include "platform/DataControls.h"

#include <QList>
#include <QString>
#include <QWidget>

class QDateEdit;
class QGroupBox;
class QKeyEvent;
class QPushButton;

namespace plat {
class Query;
class Table;
} // namespace plat

namespace archive {

// What every window over the archive has: a search of the archives made on a day (or in a range of days), the
// index of the archived routes found (a live query on the main alias) in a narrow route list, and the count rows
// of the archive chosen there (a table on the archive alias) in the booth grid, whose double click opens the
// correction of a row. The windows add their own buttons and panels.
class ArchiveWindow : public QWidget {
    Q_OBJECT
public:
    QDateEdit* d1 = nullptr;
    QDateEdit* d2 = nullptr;          // last day of the range; only in a window that searches a range
    QPushButton* RzBitBtn2 = nullptr; // "ค้นหา"
    plat::DBGrid* DBGrid1 = nullptr;  // the archived routes
    plat::DBGrid* DbgBooth = nullptr; // the count rows of the chosen one

    plat::Query* Query1 = nullptr;
    plat::Table* TbviewReport = nullptr;

    // The dates start at today.
    void FormCreate();
    // The index of the archives made from d1 to d2 (or on d1); the booth grid is emptied when the index could
    // not be opened.
    void RzBitBtn2Click();
    // The archive of the index's current entry into the booth grid. An empty index is closed; an archive that
    // cannot be opened is told, and the list stays usable with the booth grid empty until another entry is chosen.
    void DataSource1DataChange();
    void DbgBoothDblClick();

protected:
    explicit ArchiveWindow(QWidget* parent);
    // Esc leaves the window, as its exit button does (a row's edits in the grid are cancelled by Esc first).
    void keyPressEvent(QKeyEvent* event) override;

    // What the search group shows: one day, one day after the caption "วันที่", or a range "... ถึง ...".
    enum class Days { One, OneCaptioned, Range };
    QGroupBox* createSearchGroup(QWidget* toolBar, Days days);
    // The datasets and the two grids, the booth grid with the columns given.
    void createGrids(const QList<plat::DataColumn>& boothColumns);
    // The tool bar row (its items left to right) above the route list, the booth grid taking the width left, and
    // the side panel when one is given.
    void layOut(QWidget* toolBar, const QList<QWidget*>& toolBarItems, QWidget* side = nullptr);
    // The route count sheet of the chosen archive in the report preview; nothing without one.
    void previewSheet();
};

// A push button of an archive window's tool bar.
QPushButton* toolButton(const QString& caption, const QString& name, QWidget* parent);

} // namespace archive
