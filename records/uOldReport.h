#pragma once

#include "core/CountSummary.h"
#include "platform/DataControls.h"
#include "records/ArchiveWindow.h"

#include <QList>
#include <QString>
#include <QWidget>

class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QEvent;

namespace plat {
class DataSet;
class Query;
class Table;
} // namespace plat

// Pieces shared by the windows that look back at archived routes.
namespace archive {

// Columns of a grid over an archive table: Index, BoothID, BoothType, Route_Name, Location (of the given width),
// AmountCoin, AmountBN and Total. withAmounts false leaves out the two amount columns; totalWidth sets Total's.
QList<plat::DataColumn> boothColumns(int locationWidth, bool withAmounts = true, int totalWidth = 60);
// Colours and font of a grid over an archive table.
void styleBoothGrid(plat::DBGrid* grid);

// Opens the archive table named by tableName under the archive alias in place of what the table showed.
// An empty name or one that names no archive table leaves the table closed and raises EDatabaseError.
void openArchiveTable(plat::Table* archiveTable, const QString& tableName);

// Sets the index query to the entries whose day of archiving lies between from and to ("yyyy/mm/dd", both
// included) and opens it.
void runIndexQuery(plat::Query* query, const QString& from, const QString& to);

} // namespace archive

// The archive report window: lists the routes archived in a range of days, shows the count rows of the chosen
// archive, the count summary of one row, prints the route count sheet of the archive and opens the windows that
// add a booth to it and correct one of its rows. Shown without blocking; closing only hides it.
class TfrmOldReport : public archive::ArchiveWindow {
    Q_OBJECT
public:
    explicit TfrmOldReport(QWidget* parent = nullptr);
    ~TfrmOldReport() override;

    QPushButton* RzBitBtn1 = nullptr; // "Print"
    QPushButton* RzBitBtn5 = nullptr; // "Exit"
    QPushButton* RzBitBtn3 = nullptr; // "เพิ่ม"
    QPushButton* RzBitBtn4 = nullptr; // "แก้ไข"
    QPlainTextEdit* Memo1 = nullptr;

    void show_Boxdata();
    void RzBitBtn3Click();
    void RzBitBtn1Click();
    void RzBitBtn5Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CountSummaryInput m_summary; // the row last summarised
};

// The main window's "ออกรายงานย้อนหลัง": a new archive report window each time, shown without blocking.
TfrmOldReport* openOldReportWindow(QWidget* parent);
