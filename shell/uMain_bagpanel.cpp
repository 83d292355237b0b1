// Bag panel, tool bar and count grid commands.
#include "books/uSpend.h"
#include "books/uaccount.h"
#include "core/Edition.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/PlatformSettings.h"
#include "platform/Timer.h"
#include "records/BagReceiptFile.h"
#include "records/ReferenceList.h"
#include "records/uBagRcv.h"
#include "records/uBag_Edit.h"
#include "records/uEdit_BagData.h"
#include "records/uInsert_coin_BN.h"
#include "records/uMapeBoothType.h"
#include "records/uModifyPassword.h"
#include "records/uOPList.h"
#include "records/uOldReport.h"
#include "records/uRouteImport.h"
#include "records/uRoute_sum.h"
#include "shell/EditionWindows.h"
#include "shell/uLogin.h"
#include "shell/uMain.h"

#include "core/WriteFailure.h"
#include "shell/urefresh_rate.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Receipts of which bags have been counted.
const QColor kAqua(0, 255, 255);

// ---- Windows of units of their own. Each command below opens its window through exactly one of these calls;
// ---- fill each in (create, show modally, let it free itself) when its window is built.

void openCountCorrection(TfrmMain* owner) {
    openCountCorrectionWindow(owner);
}

void openPayouts(TfrmMain* owner) {
    openSpendWindow(owner);
    // A payout lowers the room's money through the window's own table.
    DmQ740->TbMoney_in_room->refresh();
}

void openHandEntry(TfrmMain* owner) {
    openHandEntryWindow(owner);
}

void openBagReceipt(TfrmMain* owner) {
    openBagReceiptWindow(owner);
}

bool editing(plat::DataSet* ds) {
    return ds->state() == plat::DataSetState::Edit || ds->state() == plat::DataSetState::Insert;
}

} // namespace

void TfrmMain::wireBagPanel() {
    // A receipt being edited stays in edit state until save or cancel, so a refused save can drop every change.
    DBGrid1->setHoldRowEdits(true);
    DBGrid1->setCellColours([this](int row, int column, QColor* background, QColor* text) {
        return DBGrid1DrawColumnCell(row, column, background, text);
    });
    connect(RzBitBtn1, &QPushButton::clicked, this, &TfrmMain::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TfrmMain::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TfrmMain::RzBitBtn3Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TfrmMain::RzBitBtn4Click);

    connect(DbgBooth, &QAbstractItemView::doubleClicked, this, &TfrmMain::DbgBoothDblClick);
    connect(SpeedButton3, &QToolButton::clicked, this, &TfrmMain::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TfrmMain::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TfrmMain::SpeedButton5Click);

    // Windows opened straight from the menus and the tool bar.
    auto opens = [this](QAction* item, void (*open)(QWidget*)) {
        connect(item, &QAction::triggered, this, [this, open] { open(this); });
    };
    opens(N2, openBagReceiptWindow);
    opens(Menu_Password, openUserListWindow);
    opens(N9, openOperatorListWindow);
    auto opensList = [this](QAction* item, NameList list) {
        connect(item, &QAction::triggered, this, [this, list] { openNameList(list, this); });
    };
    opensList(Menu_Route, NameList::RouteNames);
    opensList(Menu_modifyBoothType, NameList::BoothTypes);
    opensList(N11, NameList::Pickers);
    opens(Menu_ImportRoute, openRouteImportWindow);
    opens(N12, openRouteSumWindow);
    opens(menu_mapeboothtype, openMapeBoothTypeWindow);
    opens(N8, openRefreshRateWindow);
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { openRouteImportWindow(this); });
    connect(old_report, &QToolButton::clicked, this, [this] { openOldReportWindow(this); });
    connect(Edit_BagData, &QToolButton::clicked, this, [this] { openEditBagDataWindow(this); });
    connect(Button3, &QPushButton::clicked, this, [this] { openBooksWindow(this); });
    TfrmSpend::setReferenceListOpener([](SpendReferenceList list, QWidget* parent) {
        switch (list) {
        case SpendReferenceList::Branches:
            openNameList(NameList::Branches, parent);
            break;
        case SpendReferenceList::Departments:
            openNameList(NameList::Departments, parent);
            break;
        case SpendReferenceList::Requesters:
            openNameList(NameList::Requesters, parent);
            break;
        }
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Bag panel

bool TfrmMain::DBGrid1DrawColumnCell(int row, int column, QColor* background, QColor* text) {
    Q_UNUSED(column)
    Q_UNUSED(text)
    plat::DataSet* ds = DBGrid1->dataSet();
    if (!ds || !ds->active())
        return false;
    // A row without a counted-bag number keeps the default colours: the grid is drawn over and over, so an
    // error here would come back on every repaint.
    bool ok = false;
    const int counted = ds->value(row, ds->fieldIndex(QStringLiteral("Count_num"))).toString().trimmed().toInt(&ok);
    if (!ok || counted <= 0)
        return false;
    *background = kAqua;
    return true;
}

void TfrmMain::RzBitBtn1Click() {
    plat::Table* bag = DmQ740->TbBag;
    DBGrid1->setReadOnly(false);
    bag->edit();
    FOldReceiveNum = bag->fieldByName(QStringLiteral("Receive_num")).asString();
    RzBitBtn1->setEnabled(false);
    RzBitBtn2->setEnabled(true);
}

void TfrmMain::RzBitBtn2Click() {
    plat::Table* bag = DmQ740->TbBag;
    const auto browse = [this] {
        DBGrid1->setReadOnly(true);
        RzBitBtn1->setEnabled(true);
        RzBitBtn2->setEnabled(false);
    };
    // The receipt being edited is gone (deleted, or posted when another routine moved the shared cursor): there
    // is nothing left to save, and the row now current is another receipt.
    if (!editing(bag)) {
        browse();
        return;
    }

    const int received = bag->fieldByName(QStringLiteral("Receive_num")).asInteger();
    const int counted = bag->fieldByName(QStringLiteral("Count_num")).asInteger();
    if (received < counted) {
        plat::ShowWarning(QStringLiteral("ไม่สามารถปรับปรุงข้อมูลรับถุงที่มีค่าน้อยกว่าจำนวนถุงที่นับไป\r\nแล้ว"), this);
        bag->cancel();
        browse();
        return;
    }

    // The receipt's file is named by its bag count and time; the one of the old count goes.
    const QString dataFolder = plat::PlatformSettings::dataFolder();
    deleteBagReceiptFile(dataFolder, plat::Clock::today(), bag->fieldByName(QStringLiteral("Route_Name")).asString(),
                         FOldReceiveNum, bag->fieldByName(QStringLiteral("PICK_Time")).asString());

    // The new time goes in with the edit, in one post: a receipt that leaves the list's filter when posted moves
    // the cursor to another receipt, which must not be stamped in its place.
    const QString pickTime = plat::Clock::now().time().toString(QStringLiteral("HH-mm-ss"));
    bag->fieldByName(QStringLiteral("PICK_Time")).setAsString(pickTime);
    const BagReceiptFileRecord receipt = bagReceiptOf(bag);
    try {
        bag->postAndRefresh();
    } catch (...) {
        ovex::rethrowWriteFailure(ovex::WriteAction::BagEdit, receipt.routeName);
    }
    browse();
    Timer2->start();

    Bag_Rcv(receipt.routeName, receipt.receiveNum, pickTime, receipt);
}

void TfrmMain::RzBitBtn3Click() {
    DmQ740->TbBag->cancel();
    RzBitBtn1->setEnabled(true);
    RzBitBtn2->setEnabled(false);
    DBGrid1->setReadOnly(true);
}

void TfrmMain::RzBitBtn4Click() {
    DBGrid1->setEnabled(false);
    try {
        DmQ740->TbBag->deleteRecord();
    } catch (...) {
        DBGrid1->setEnabled(true); // an empty list must not leave the grid dead
        throw;
    }
    DBGrid1->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Tool bar and count grid commands

bool TfrmMain::admin_command() {
    frmLogin = new TfrmLogin(this);
    frmLogin->exec(); // frees itself when it closes
    if (!FLoginOK)
        return false; // the sign-in has already said why
    if (!FIsAdmin) {
        plat::ShowWarning(QStringLiteral("อนุญาติให้เฉพาะสิทธิ์ admin"), this);
        return false;
    }
    return true;
}

void TfrmMain::DbgBoothDblClick() {
    if (admin_command())
        openCountCorrection(this);
}

void TfrmMain::SpeedButton3Click() {
    if (admin_command())
        openPayouts(this);
}

void TfrmMain::SpeedButton4Click() {
    if (ovex::editionWindows().moneyReceiveButton(*this))
        return;
    if (Edt_BoothID->text().isEmpty()) {
        plat::ShowWarning(QStringLiteral("กรุณาใส่ ID ตู้ก่อน"), this);
        return;
    }
    openHandEntry(this);
}

void TfrmMain::SpeedButton5Click() {
    // The window puts the bag lists on the receipt it stores.
    openBagReceipt(this);
}
