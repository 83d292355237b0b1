#pragma once

#include <QObject>
#include <QString>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;
class TDmQ740;
class TfrmMain;

// The controls that only the receive edition's main window has. Created once with the window and owned by it.
class ReceiveMainControls : public QObject {
    Q_OBJECT
public:
    explicit ReceiveMainControls(TfrmMain* owner);

    QAction* menu_receive = nullptr; // "รับ เหรียญ-ธนบัตร เข้าระบบ"
    QAction* menu_Spend = nullptr; // "การเบิก-จ่ายเหรียญและธนบัตร"
    QAction* N4 = nullptr;         // plain separator before the payout-slip return
    QAction* menu_ReturnStatus = nullptr; // "บันทึกการนำกลับของใบเบิกจ่าย"
    QMenu* menu_data = nullptr;          // "Data"
    QAction* menu_money = nullptr;       // "ยอดเหรียญปัจจุบัน" (does nothing)
    QToolButton* SpeedButton1 = nullptr; // archive viewer
    QToolButton* SpeedButton9 = nullptr; // "ปรับยอด" (hidden)
    QPushButton* Button2 = nullptr;      // keypad test message (hidden)
    QLineEdit* Edit1 = nullptr;          // booth ID of the keypad test message (hidden)
};

// The receive edition's behaviour of the main window: routines that stand in for the like-named routine of
// TfrmMain, and the steps the edition adds where the main window asks it (see core/Edition.h).
namespace receive_main {

// Adds the edition's menus and controls, arranges the tool bar and connects the edition's commands.
void install(TfrmMain* w);
// The edition's controls of a window, or nullptr when the window was built for the main edition.
ReceiveMainControls* controls(TfrmMain* w);

// Caption prefix of the service pane while a job runs.
QString servicePrefix();

// Filters the shared receipt cursor by the status radio buttons of the bag panel.
void show_list(TfrmMain* w);
// Route close from the report command: when complete, the route's receipt finished and removed, the route sum
// appended and the archive recorded as due in one commit; then the count sheet and the archive.
void btn_printClick(TfrmMain* w);
// Inside the commit that closes a route from the report command or after a bag count edit: its archive recorded
// as due (a new table every time) and the first finished receipt the window's own cursor finds deleted.
void routeClosing(TfrmMain* w);
// Inside the transaction of the count that completes a route: its archive recorded as due and every finished
// receipt deleted.
void routeFinishing();
// After that count's sheet: the archive made (a failure shown; it stays due) and the open receipts listed.
void routeCompleted(TDmQ740* dm);
// The bag list of a started job: the open receipts of its service date, whatever day they were received.
void listNewJobReceipts(TfrmMain* w);
// Money receive from the tool bar: administrators only, with a question when count rows are pending.
void SpeedButton4Click(TfrmMain* w);
// Hidden test buttons: a fixed counting-machine frame and a keypad message for the booth in Edit1.
void Button1Click(TfrmMain* w);
void Button2Click(TfrmMain* w);

// Start-up after the pending-count check: open receipts listed, operator panes from the last count row.
void restoreAfterPendingCheck(TfrmMain* w);

// The fixed frame of the hidden "Q740" button.
QString testFrame();
// The keypad message of the hidden "keypad" button for a booth ID.
QString testKeypadMessage(const QString& boothId);

} // namespace receive_main
