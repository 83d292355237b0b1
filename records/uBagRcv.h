#pragma once

#include <QDialog>
#include <QString>

class DropDownComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace plat {
class Query;
class Table;
} // namespace plat

// The bag receipt window: records that the bags of one route, emptied on one service date, have arrived. A save
// appends a receipt through the data module's shared receipt cursor, prints the receipt slip and writes the
// receipt file; an adjustment changes the bag count of the route's existing receipt. Frees itself when closed.
class TfrmBag_Rcv : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBag_Rcv(QWidget* parent = nullptr);
    ~TfrmBag_Rcv() override;

    QDateEdit* DateTimePicker1 = nullptr; // receive date
    QDateEdit* DateTimePicker2 = nullptr; // service date
    DropDownComboBox* edt_route_name = nullptr;
    QLabel* Label6 = nullptr; // staff of the route
    QLineEdit* edt_bag_amount = nullptr;
    DropDownComboBox* cbpicker_name = nullptr;
    QPushButton* RzBitBtn4 = nullptr; // picker list
    QPushButton* RzBitBtn1 = nullptr; // save and print
    QPushButton* RzBitBtn3 = nullptr; // adjust the bag count
    QPushButton* RzBitBtn2 = nullptr; // exit

    // The window's own datasets; the bag lists read again what it writes to the receipts.
    plat::Query* Query1 = nullptr;        // route names
    plat::Table* Table1 = nullptr;        // TbRouteDetail
    plat::Table* Table2 = nullptr;        // TbBagRcv, to find an existing receipt
    plat::Table* TbReceipts = nullptr;    // TbBagRcv, the receipt saved or adjusted
    plat::Table* Tbpicker_name = nullptr; // picker names

    // The bag amount shown when the route was last chosen and a receipt was found for it.
    QString FOldBagAmount;

    void FormShow();
    void edt_route_nameDropDown();
    void edt_route_nameChange();
    // A route picked from the list or ended with Enter: the bag count takes the focus.
    void route_chosen();
    void DateTimePicker2Change();
    void cbpicker_nameDropDown();
    void edt_bag_amountKeyPress();
    void RzBitBtn1Click();
    void RzBitBtn3Click();
    void RzBitBtn4Click();
    void RzBitBtn2Click();

    // Service date of DateTimePicker2 as stored ("yyyy/mm/dd").
    QString serviceDate() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Shows the route's staff in Label6 when the route has a row in the route details.
    void show_route_staff(const QString& route);
    // Shows the amount and picker of Table2's current receipt.
    void show_found_receipt();
};

// The window while it exists; nullptr otherwise.
extern TfrmBag_Rcv* frmBag_Rcv;

// Creates the bag receipt window and shows it modally; returns when it has closed (and freed itself).
void openBagReceiptWindow(QWidget* parent);
