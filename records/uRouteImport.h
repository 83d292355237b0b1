#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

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

// Result of one import: rows appended, and the problem that stopped it (empty when it ran to the end).
struct RouteImportResult {
    int appended = 0;
    QString error;
};

// Appends one row to the dataset per used worksheet row of the workbook, fields filled through the column
// map. Stops at the first problem: an unreadable workbook appends nothing, a row that cannot be stored stops
// the import there and the rows appended before it stay.
RouteImportResult importRouteDetails(plat::DataSet* table, const QString& workbookFile);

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

    // The import of the chosen workbook into the table (the IMPORT command after its file dialog); a problem
    // is reported in a warning box.
    void importFile(const QString& workbookFile);

private:
    // The file-open dialog of the IMPORT command; empty when it is cancelled.
    QString chooseWorkbook();
    void setPending(bool pending);
};

extern TfrmRouthImport* frmRouthImport;

// Opens the route-detail window modally and returns when it has been closed.
void openRouteImportWindow(QWidget* parent);
