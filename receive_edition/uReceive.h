#pragma once

#include "core/CountLimits.h"

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;

namespace plat {
class DBEdit;
class DBGrid;
class Table;
class Timer;
} // namespace plat

// The money-receive window of the receive edition: hand entry of one booth's coins and notes from a received
// bag (stored as a count row of machine type "M" with its slip and bag progress), or money booked straight into
// the coin room's current stock. It also shows the room stock, the job's count rows with the count summary of
// a chosen row, and the bag receipts list.
class TfrmReceive : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReceive(QWidget* parent = nullptr);
    ~TfrmReceive() override;

    // Header: the job the window works for.
    QLabel* lb_date = nullptr;
    QLabel* lb_id = nullptr;
    QLabel* lb_name = nullptr;
    // Booth strip.
    QComboBox* edt_route = nullptr;
    QLineEdit* edt_id = nullptr;
    QLineEdit* edt_boothtype = nullptr;
    QLineEdit* edt_location = nullptr;
    QLineEdit* edt_RouteOPT = nullptr;
    QPushButton* RzBitBtn3 = nullptr; // bag mode
    QPushButton* RzBitBtn2 = nullptr; // room mode
    // Entries: good coins 1, 2, 5, 10 baht; tarnished coins (hidden) 1, 2, 5, 10 baht; note counts and values.
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit23 = nullptr;
    QLineEdit* Edit22 = nullptr;
    QLineEdit* Edit21 = nullptr;
    QLineEdit* Edit20 = nullptr;
    QLineEdit* Edit6_ = nullptr;
    QLineEdit* Edit7_ = nullptr;
    QLineEdit* Edit8_ = nullptr;
    QLineEdit* Edit9_ = nullptr;
    QLineEdit* Edit10_ = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QLineEdit* Edit10 = nullptr;
    // Room stock: bound edits and their mirrors with thousands separators.
    plat::DBEdit* DBEdit1 = nullptr; // Money_in_room
    plat::DBEdit* DBEdit2 = nullptr; // B20 .. DBEdit6: B1000
    plat::DBEdit* DBEdit3 = nullptr;
    plat::DBEdit* DBEdit4 = nullptr;
    plat::DBEdit* DBEdit5 = nullptr;
    plat::DBEdit* DBEdit6 = nullptr;
    plat::DBEdit* DBEdit7 = nullptr; // C1 .. DBEdit10: C10
    plat::DBEdit* DBEdit8 = nullptr;
    plat::DBEdit* DBEdit9 = nullptr;
    plat::DBEdit* DBEdit10 = nullptr;
    plat::DBEdit* DBEdit11 = nullptr; // C1_Black .. DBEdit14: C10_Black
    plat::DBEdit* DBEdit12 = nullptr;
    plat::DBEdit* DBEdit13 = nullptr;
    plat::DBEdit* DBEdit14 = nullptr;
    plat::DBEdit* DBEdit15 = nullptr; // Total_BN
    QLineEdit* Edit5 = nullptr;       // Money_in_room mirror
    QLineEdit* Edit11 = nullptr;      // B20 .. Edit15: B1000 mirrors
    QLineEdit* Edit12 = nullptr;
    QLineEdit* Edit13 = nullptr;
    QLineEdit* Edit14 = nullptr;
    QLineEdit* Edit15 = nullptr;
    QLineEdit* Edit16 = nullptr; // C1 .. Edit19: C10 mirrors
    QLineEdit* Edit17 = nullptr;
    QLineEdit* Edit18 = nullptr;
    QLineEdit* Edit19 = nullptr;
    QLineEdit* Edit24 = nullptr; // C1_Black .. Edit27: C10_Black mirrors
    QLineEdit* Edit25 = nullptr;
    QLineEdit* Edit26 = nullptr;
    QLineEdit* Edit27 = nullptr;
    QLineEdit* Edit28 = nullptr; // Total_BN mirror
    QPushButton* Btn_Save = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // Exit
    // Count rows and summary; bag receipts list and its buttons.
    plat::DBGrid* DbgBooth = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* RzBitBtn4 = nullptr; // edit
    QPushButton* RzBitBtn5 = nullptr; // save
    QPushButton* RzBitBtn6 = nullptr; // delete
    QPushButton* RzBitBtn7 = nullptr; // cancel
    plat::DBGrid* DBGrid3 = nullptr;
    // Menu.
    QMenuBar* MainMenu1 = nullptr;
    QAction* N2 = nullptr;     // new job
    QAction* N1 = nullptr;     // bag receipt window
    QAction* Clear1 = nullptr; // empty the count rows

    // Own datasets.
    plat::Table* TbMoney_in_room = nullptr;
    plat::Table* TbRoute_detail = nullptr;
    plat::Table* Tbmapbooth_type = nullptr;

    plat::Timer* Timer2 = nullptr; // 1000 ms: bag check after show
    plat::Timer* Timer3 = nullptr; // 2000 ms: route check after a booth ID change

    bool FRoomEntryMode = false;
    int FRoomC1 = 0, FRoomC2 = 0, FRoomC5 = 0, FRoomC10 = 0;
    int FRoomC1Black = 0, FRoomC2Black = 0, FRoomC5Black = 0, FRoomC10Black = 0;
    int FRoomTotalBN = 0;
    int FRoomCoinValue = 0, FRoomBNValue = 0;

    void FormShow();
    void edt_idChange();
    // Enter in the booth ID. True when the key was used.
    bool edt_idKeyPress(int key);
    void Timer2Timer();
    void Timer3Timer();
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    // Enter in an entry moves the focus along the chain. True when the key was used.
    bool EditKeyPress(QLineEdit* edit, int key);
    // Note value display of one note count entry (index 0 = 20 baht .. 4 = 1000 baht).
    void NoteCountChange(int index);
    void show_Boxdata();
    void RzBitBtn4Click();
    void RzBitBtn5Click();
    void RzBitBtn6Click();
    void RzBitBtn7Click();
    void N2Click();
    void N1Click();
    void Clear1Click();
    void Btn_SaveClick();
    // Enter on Save: the save, then in bag mode the focus back to the booth ID.
    bool Btn_SaveKeyPress(int key);
    void load_coin_in_room();
    void load_BN_in_room();
    QString mapbooth_type();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void locateBooth(bool* found);
    void clearBoothFields();
    void setBoothStripVisible(bool visible);
    void updateStock(const ovex::BoothCounts& counts);
    void finishSave();

    QList<QWidget*> FBoothLabels;
    QList<QLineEdit*> FChain;
};

// The window while it exists; nullptr otherwise.
extern TfrmReceive* frmReceive;

// Creates the money-receive window and shows it modally; it frees itself when closed.
void openReceiveWindow(QWidget* parent);
