#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace plat {
class DataSet;
class DBGrid;
class Table;
} // namespace plat

// Which field of a route-detail row takes which column of the workbook, in the order they are filled.
QList<QPair<QString, QString>> routeImportColumnMap();

// Result of one import: rows appended, the problem that stopped it (empty when it ran to the end), and how many
// texts were stored with U+FFFD for half of a character.
struct RouteImportResult {
    int appended = 0;
    QString error;
    int mended = 0;
};

// Reads a workbook and stores its rows in TbRouteDetail of the alias as they are read: one row per worksheet row
// that has a value in a mapped column, fields filled through the column map, through one prepared statement, so
// that the memory it takes is the same at any length of the sheet. Stops at the first row that cannot be read or
// stored; the rows before it stay. progress(rowsStored, rowCount) is called now and then (rowCount -1 while the
// workbook has not told it). Runs on the calling thread. Without pause all rows go in one transaction; with it the
// rows stored so far are committed every tenth of a second and pause() is called, with no transaction open: it
// may run the event loop, and returning false cancels the import there, the rows stored before kept. The route
// window's IMPORT does this under its progress dialog.
RouteImportResult importRouteDetails(const QString& alias, const QString& workbookFile,
                                     const std::function<void(int, int)>& progress = {},
                                     const std::function<bool()>& pause = {});

// Moves the cursor to the first row whose BoothID equals the text without regard to letter case; the cursor
// stays where it was when there is none.
bool locateBooth(plat::DataSet* table, const QString& boothId);

// The booths of each route: imported from a workbook or kept by hand in the grid.
class TfrmRouthImport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRouthImport(QWidget* parent = nullptr);
    ~TfrmRouthImport() override;

    plat::Table* Table1 = nullptr;
    plat::DBGrid* DBGrid1 = nullptr;
    QToolButton* AddBtn = nullptr;
    QToolButton* EditBtn = nullptr;
    QToolButton* DeleteBtn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* CanCelBtn = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* RzButton1 = nullptr;
    QPushButton* RzButton2 = nullptr;
    QPushButton* RzButton3 = nullptr;
    QPushButton* RzButton4 = nullptr;

    void AddBtnClick();
    void EditBtnClick();
    void SaveBtnClick();
    void CanCelBtnClick();
    void DeleteBtnClick();
    void RzButton1Click();
    void RzButton2Click();
    void RzButton3Click();
    void RzButton4Click();

    // The import of the chosen workbook into the table (the IMPORT command after its file dialog): its rows are
    // read and stored under a progress dialog "Importing..." that shows the rows done, then the grid shows them.
    // A problem is reported in a warning box.
    void importFile(const QString& workbookFile);

    // Test hook: while set, the IMPORT command hands its file-open dialog, set up as it would be shown, to the
    // hook instead of showing it; the hook returns the chosen file, or an empty text for a cancelled dialog.
    using WorkbookChoiceHook = std::function<QString(QFileDialog*)>;
    static void setWorkbookChoiceHook(WorkbookChoiceHook hook);

private:
    // The file-open dialog of the IMPORT command; empty when it is cancelled.
    QString chooseWorkbook();
    void setPending(bool pending);
};

extern TfrmRouthImport* frmRouthImport;

// Opens the route-detail window modally and returns when it has been closed.
void openRouteImportWindow(QWidget* parent);
