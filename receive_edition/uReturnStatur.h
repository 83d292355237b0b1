#pragma once

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plat {
class DBGrid;
class Query;
} // namespace plat

// Return slips of accounting payouts: on every opening each outstanding payout is flagged overdue or not,
// the flagged ones are listed, and a return slip that came back is recorded against its payout.
class TfrmReturnStatus : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReturnStatus(QWidget* parent = nullptr);
    ~TfrmReturnStatus() override;

    QLineEdit* Edit1 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // "OK"
    QPushButton* RzBitBtn3 = nullptr; // "Exit"
    QPushButton* RzBitBtn2 = nullptr; // never shown: reruns the list
    QLabel* Label2 = nullptr;
    plat::DBGrid* DBGrid1 = nullptr;

    plat::Query* Query1 = nullptr; // the payout to return
    plat::Query* Query2 = nullptr; // flagging, then the overdue list

    void FormCreate();
    void CheckBox1Click();
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();

private:
    void flagOverduePayouts();
};

// The newest return-status window while one is open.
extern TfrmReturnStatus* frmReturnStatus;

// The main window's menu item "บันทึกการนำกลับของใบเบิกจ่าย": creates the window and shows it modally;
// it is freed when it closes.
void openReturnStatusWindow(QWidget* parent);
