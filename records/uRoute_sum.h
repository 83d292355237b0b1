#pragma once

#include "core/CountSummary.h"
#include "platform/DataControls.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QDateEdit;
class QEvent;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QAction;

namespace plat {
class Query;
class Table;
} // namespace plat

// Sets a query to the one line of sums over a route's route sums whose service date lies between from and to
// (both included): coin1 .. BN1000, Total_Coin, Total_BN, TOTAL; and opens it.
void runRouteTotalsQuery(plat::Query* query, const QString& from, const QString& to, const QString& route);
// Sets a query to a route's route sums whose count date lies between from and to (both included) and opens it.
void runRouteDetailQuery(plat::Query* query, const QString& from, const QString& to, const QString& route);
// The distinct route names of the route sums, in order, without the empty name.
QStringList routeSumRouteNames(plat::Query* query);
// Heading of the detail list for a route text.
QString routeDetailHeading(const QString& route);

// The accumulated money of one route over a range of service dates, and on request the route's single route
// sums with the archive table of each and the count summary of a booth row. Modal; frees itself on close.
class TfrmRoute_sum : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRoute_sum(QWidget* parent = nullptr);
    ~TfrmRoute_sum() override;

    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QComboBox* edt_route = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // "แสดงยอด"
    QPushButton* RzBitBtn2 = nullptr; // "รายงานแบบแจกแจง"
    QPushButton* RzBitBtn4 = nullptr; // "Exit"
    plat::DBGrid* DBGrid1 = nullptr;
    plat::DBGrid* DBGrid3 = nullptr;
    plat::DBGrid* DBGrid4 = nullptr;
    QFrame* detailFrame = nullptr;
    QLabel* Label4 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QAction* reportItem = nullptr; // "รายงานยอดรวมแต่ละ Route"

    plat::Query* Query1 = nullptr;
    plat::Query* Query2 = nullptr;
    plat::Query* Query3 = nullptr;
    plat::Table* TbviewReport = nullptr;

    void edt_routeDropDown();
    void find_data();
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void DataSource3DataChange();
    void show_Boxdata();
    void RzBitBtn4Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CountSummaryInput m_summary; // the row last summarised
};

// The main window's "ยอดสะสม": creates the window and returns when it closes.
void openRouteSumWindow(QWidget* parent);
