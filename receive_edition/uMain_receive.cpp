// The receive edition's main window: its menus and tool bar, start-up, bag list, route close and archive on every
// completion, and the hidden test buttons.
#include "books/uSpend.h"
#include "books/uaccount.h"
#include "core/RouteArchive.h"
#include "core/WriteFailure.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Timer.h"
#include "receive_edition/CountVariants.h"
#include "receive_edition/MainVariants.h"
#include "receive_edition/uEdit_Data.h"
#include "receive_edition/uReceive.h"
#include "receive_edition/uReturnStatur.h"
#include "records/uBagRcv.h"
#include "records/uOldReport.h"
#include "shell/uMain.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

const QString kNotFinish = QStringLiteral("not finish");

// ---- Windows opened from the menus and the tool bar.

void openMoneyReceive(TfrmMain* owner) {
    openReceiveWindow(owner);
}

void openReturnStatus(TfrmMain* owner) {
    openReturnStatusWindow(owner);
}

void openArchiveViewer(TfrmMain* owner) {
    openEditDataWindow(owner);
}

void openPayouts(TfrmMain* owner) {
    openSpendWindow(owner);
    // A payout lowers the room's money through the window's own table.
    DmQ740->TbMoney_in_room->refresh();
}

// The route of the last count row, which names the archive of the count table.
QString lastCountRoute() {
    plat::Query* counts = DmQ740->QrCount;
    counts->last();
    return counts->isEmpty() ? QString() : counts->fieldByName(QStringLiteral("Route_name")).asString();
}

void setStatusFilter(plat::Table* bag, const QString& status) {
    bag->setFiltered(false);
    bag->setFilterConditions({{QStringLiteral("Status"), status}});
    bag->setFiltered(true);
}

} // namespace

ReceiveMainControls::ReceiveMainControls(TfrmMain* owner) : QObject(owner) {
    setObjectName(QStringLiteral("ReceiveMainControls"));
}

namespace receive_main {

ReceiveMainControls* controls(TfrmMain* w) {
    return w ? w->findChild<ReceiveMainControls*>(QStringLiteral("ReceiveMainControls"), Qt::FindDirectChildrenOnly)
             : nullptr;
}

QString servicePrefix() {
    return QStringLiteral("วันที่จัดเก็บ:");
}

void install(TfrmMain* w) {
    auto* c = new ReceiveMainControls(w);
    auto item = [w](const QString& name, const QString& caption) {
        auto* a = new QAction(caption, w);
        a->setObjectName(name);
        return a;
    };

    // Menu "ปฏิบัติงาน": the money, payout and payout-slip commands join the job commands.
    c->menu_receive = item(QStringLiteral("menu_receive"), QStringLiteral("รับ เหรียญ-ธนบัตร เข้าระบบ"));
    c->menu_Spend = item(QStringLiteral("menu_Spend"), QStringLiteral("การเบิก-จ่ายเหรียญและธนบัตร"));
    // A plain separator: no text of its own to draw.
    c->N4 = new QAction(w);
    c->N4->setObjectName(QStringLiteral("N4"));
    c->N4->setSeparator(true);
    c->menu_ReturnStatus = item(QStringLiteral("menu_ReturnStatus"), QStringLiteral("บันทึกการนำกลับของใบเบิกจ่าย"));
    w->addJobCommands({c->menu_receive, c->menu_Spend}, {c->N4, c->menu_ReturnStatus});

    // Menu "Data" with an item that only shows; import and screen resolution reachable from the menu bar.
    c->menu_data = new QMenu(QStringLiteral("Data"), w);
    c->menu_data->setObjectName(QStringLiteral("menu_data"));
    w->addMenuBeforeAdmin(c->menu_data);
    c->menu_money = item(QStringLiteral("menu_money"), QStringLiteral("ยอดเหรียญปัจจุบัน"));
    c->menu_data->addAction(c->menu_money);
    w->showImportAndResolutionMenus();

    // Tool bar: import, report, archive report, archive viewer, bag receipt, money receive, books, exit.
    c->SpeedButton1 = new QToolButton(w);
    c->SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    c->SpeedButton1->setToolTip(QStringLiteral("แก้ไขรายการ"));
    c->SpeedButton9 = new QToolButton(w);
    c->SpeedButton9->setObjectName(QStringLiteral("SpeedButton9"));
    c->SpeedButton9->setToolTip(QStringLiteral("ปรับยอด"));
    c->SpeedButton9->setText(QStringLiteral("ปรับยอด"));
    w->arrangeBooksToolBar(c->SpeedButton1, c->SpeedButton9);
    c->SpeedButton1->setVisible(true);
    c->SpeedButton9->setVisible(false);

    // The hidden test controls sit on the booth panel.
    c->Button2 = new QPushButton(QStringLiteral("keypad"), w);
    c->Button2->setObjectName(QStringLiteral("Button2"));
    c->Edit1 = new QLineEdit(w);
    c->Edit1->setObjectName(QStringLiteral("Edit1"));
    w->placeTestControls({c->Button2, c->Edit1}, [w] { Button1Click(w); });

    // The bag list shades nothing here.
    w->showBagListUnshaded();

    QObject::connect(c->menu_receive, &QAction::triggered, w, [w] { openMoneyReceive(w); });
    QObject::connect(c->menu_Spend, &QAction::triggered, w, [w] { openPayouts(w); });
    QObject::connect(c->menu_ReturnStatus, &QAction::triggered, w, [w] { openReturnStatus(w); });
    QObject::connect(c->SpeedButton1, &QToolButton::clicked, w, [w] { openArchiveViewer(w); });
    QObject::connect(c->Button2, &QPushButton::clicked, w, [w] { Button2Click(w); });
}

void show_list(TfrmMain* w) {
    const QString status = w->listedReceiptStatus();
    if (!status.isEmpty())
        setStatusFilter(DmQ740->TbBag, status);
}

void btn_printClick(TfrmMain* w) {
    plat::Query* counts = DmQ740->QrCount;
    counts->last();
    const QString serviceDate = counts->fieldByName(QStringLiteral("Pickup_Date")).asString();
    const QString route = counts->fieldByName(QStringLiteral("Route_Name")).asString();

    plat::Table* bag =
        w->ownReceiptsWhere({{QStringLiteral("Pickup_date"), serviceDate}, {QStringLiteral("Route_name"), route}});

    // Without a receipt of the route there is nothing to finish: a completed route's receipt is already gone, and
    // finishing on an empty cursor would write a receipt of its own.
    if (!bag->isEmpty() && bag->fieldByName(QStringLiteral("Receive_num")).asInteger() ==
                               bag->fieldByName(QStringLiteral("Count_num")).asInteger()) {
        // Finished, summed, its receipt deleted and its archive due, in one commit; the archive follows the sheet.
        try {
            closeRouteInOneCommit(bag, [w] { routeClosing(w); });
        } catch (...) {
            ovex::rethrowWriteFailure(ovex::WriteAction::RouteClose, route);
        }
        ovex::StoredOutputs closed(ovex::WriteAction::RouteClose, route);
        DmQ740->show_route_sheet(closed, route);
        closed.tell(w);
        counts->last();
        DmQ740->receiptsChanged();
        w->show_list();
        try {
            w->save_old_report();
        } catch (...) {
            ovex::rethrowWriteFailure(ovex::WriteAction::RouteArchive, route);
        }
    }
    DmQ740->receiptsChanged();
}

void routeClosing(TfrmMain* w) {
    ovex::noteArchiveDue({lastCountRoute(), plat::dateText(plat::Clock::today()), false});
    w->deleteFinishedReceipt();
}

void routeFinishing() {
    // The finished receipts go with the count; the archive recorded as due is made once the sheet was shown.
    ovex::noteArchiveDue({lastCountRoute(), plat::dateText(plat::Clock::today()), false});
    receive::deleteFinishedReceipts();
}

void routeCompleted(TDmQ740* dm) {
    dm->QrCount->last();
    if (!frmMain)
        return;
    try {
        frmMain->save_old_report();
    } catch (...) {
        // The archive stays due: the next completion, job start or start of the program makes it.
        ovex::tellWriteFailure(ovex::WriteAction::RouteArchive, lastCountRoute(), frmMain);
    }
    frmMain->show_list();
}

void listNewJobReceipts(TfrmMain* w) {
    w->show_list();
    // The open receipts of the new job's service date, whatever day they were received.
    plat::Table* bag = DmQ740->TbBag;
    bag->setFiltered(false);
    bag->setFilterConditions(
        {{QStringLiteral("Pickup_date"), w->serviceDate()}, {QStringLiteral("status"), kNotFinish}});
    bag->setFiltered(true);
}

void SpeedButton4Click(TfrmMain* w) {
    if (!w->admin_command())
        return;
    if (!DmQ740->QrCount->isEmpty() && !plat::AskYesNo(QStringLiteral("มีงานค้างอยู่ในระบบ\r\nถ้าต้องการเพิ่มรายการกด'Yes'\r\n"
                                                                      "ไม่ต้องการเพิ่มรายการกด'No' "),
                                                       w))
        return;
    openMoneyReceive(w);
}

QString testFrame() {
    return QChar(2) + QStringLiteral("1") + QChar(24) + QStringLiteral("116000.2500000000.5000000001.") +
           QStringLiteral("00000001") + QStringLiteral("02.") + QStringLiteral("00000001") + QStringLiteral("05.") +
           QStringLiteral("00000001") + QStringLiteral("10.") + QStringLiteral("00000001") +
           QStringLiteral("00.0000000000.0000000000.000000000004201005041604") + QChar(3);
}

QString testKeypadMessage(const QString& boothId) {
    return QStringLiteral("ID:") + boothId + QStringLiteral("|TYPE:1|BN20:2|BN50:2|BN100:00|BN500:00|BN1000:00|");
}

void Button1Click(TfrmMain* w) {
    Q_UNUSED(w)
    DmQ740->FQ740Frame = testFrame();
    DmQ740->Timer6->start();
}

void Button2Click(TfrmMain* w) {
    ReceiveMainControls* c = controls(w);
    DmQ740->FKeyPadMessage = testKeypadMessage(c ? c->Edit1->text() : QString());
    DmQ740->Timer1->start();
}

void restoreAfterPendingCheck(TfrmMain* w) {
    plat::Table* bag = DmQ740->TbBag;
    setStatusFilter(bag, kNotFinish);
    plat::Query* count = DmQ740->QrCount;
    if (count->isEmpty())
        return;
    count->last();
    w->showOperator(count->fieldByName(QStringLiteral("O_id")).asString(),
                    count->fieldByName(QStringLiteral("O_name")).asString());
}

} // namespace receive_main
