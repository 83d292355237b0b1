// Booth lookup: one second after the booth ID (or the route field) changes, the booth is looked up in the route
// details and its route checked against the bag receipts of the running job. A refused booth gets the reject
// signal on the keypad and a warning.
#include "core/CountLimits.h"
#include "core/Edition.h"
#include "core/uDmQ740.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"
#include "shell/uMain.h"

#include <QLineEdit>

namespace {

// "วันที่Service:" alone is 14 characters; with a date behind it a job is running.
constexpr int kJobCaptionLength = 16;

// Set while the other-route warning of a lookup is open. The lookup's own writes into the route field start the
// next lookup, which would otherwise run inside that warning and show it a second time.
bool otherRouteWarningOpen = false;

void sendReject() {
    // Dropped without notice when the keypad's link is not open.
    DmQ740->VaComm2->writeText(QStringLiteral("E"));
}

} // namespace

void TfrmMain::wireBoothLookup() {
    connect(Edt_BoothID, &QLineEdit::textChanged, this, &TfrmMain::Edt_BoothIDChange);
    connect(edt_RouteName, &QLineEdit::textChanged, this, &TfrmMain::Edt_BoothIDChange);
    connect(Timer1, &plat::Timer::timeout, this, &TfrmMain::Timer1Timer);
}

void TfrmMain::Edt_BoothIDChange() {
    // A running timer is not restarted: the lookup comes one second after the first change.
    Timer1->setEnabled(true);
}

void TfrmMain::Timer1Timer() {
    Timer1->setEnabled(false);
    if (otherRouteWarningOpen)
        return; // the open warning's lookup empties the fields when it is answered
    FBoothWarned = false;

    const QString typed = Edt_BoothID->text().trimmed();
    if (typed.isEmpty() || typed == QLatin1String("0"))
        return;

    // An ID longer than any booth's is a slip of the keypad or the hand; it is not looked up.
    const QString tooLong = ovex::boothIdRefusal(typed);
    if (!tooLong.isEmpty()) {
        Edt_BoothID->clear();
        Edt_BoothType->clear();
        Edt_LOCATION_->clear();
        edt_RouteName->clear();
        edt_RouteOpt->clear();
        DmQ740->FBoothID.clear();
        sendReject();
        plat::ShowWarning(tooLong, this);
        return;
    }

    if (disp_receive_date->caption().length() < kJobCaptionLength) {
        Edt_BoothID->clear();
        Edt_BoothType->clear();
        Edt_LOCATION_->clear();
        edt_RouteName->clear();
        edt_RouteOpt->clear();
        sendReject();
        plat::ShowWarning(QStringLiteral("ท่านยังไม่ได้สั่งให้มีการเริ่มงาน"), this);
        return;
    }

    DmQ740->FBoothID = Edt_BoothID->text();
    GetBoothDetail();

    plat::Query* count = DmQ740->QrCount;
    if (count->isEmpty())
        return;
    count->last();
    const QString lastRoute = count->fieldByName(QStringLiteral("Route_Name")).asString();
    if (lastRoute != edt_RouteName->text() && !FBoothWarned) {
        FBoothWarned = true;
        const QString id = Edt_BoothID->text();
        otherRouteWarningOpen = true;
        struct Reset {
            ~Reset() { otherRouteWarningOpen = false; }
        } reset;
        plat::ShowWarning(QStringLiteral("หมายเลขตู้ ID ") + id + QStringLiteral("ไม่ได้อยู่ใน route ที่กำลังนับโปรดตรวจสอบ") +
                              QStringLiteral("\r\n") + QStringLiteral("1.ID ") + id +
                              QStringLiteral(" อาจโดนเปลี่ยน route") + QStringLiteral("\r\n") + QStringLiteral("2.ID ") +
                              id + QStringLiteral(" อาจถูกจัดเก็บสลับ route"),
                          this);
        Edt_BoothID->clear();
        Edt_BoothType->clear();
        Edt_LOCATION_->clear();
        edt_RouteName->clear();
        edt_RouteOpt->clear();
        if (!ovex::edition().keepsBoothAfterRouteWarning())
            DmQ740->FBoothID.clear();
    }
}

void TfrmMain::GetBoothDetail() {
    plat::Query* q = DmQ740->QrRoute_Import;
    q->close();
    q->setSql(QStringLiteral("select * from TbRouteDetail where BoothID = :booth"));
    q->clearParams();
    q->setParam(QStringLiteral("booth"), Edt_BoothID->text().trimmed());
    q->open();
    q->first();

    if (!q->isEmpty()) {
        Edt_LOCATION_->setText(q->fieldByName(QStringLiteral("Location")).asString());
        edt_RouteOpt->setText(q->fieldByName(QStringLiteral("Route_opt")).asString());
        edt_RouteName->setText(q->fieldByName(QStringLiteral("Route_name")).asString());
        Edt_BoothType->setText(q->fieldByName(QStringLiteral("BoothType")).asString());
        DmQ740->FBoothType.clear();
        DmQ740->FBoothType = DmQ740->GetBootType(Edt_BoothType->text().trimmed());
        SearchRoute();
        if (!FRouteInBagList) {
            FRouteInBagList = true;
            Edt_BoothID->clear();
            sendReject();
            plat::ShowWarning(QStringLiteral("ไม่พบชื่อ Route ในรายการนำเข้าถุงเหรียญ\r\n"
                                             "โปรดทำรายการนำเข้าถุงเหรียญก่อนทำการ\r\n"
                                             "นับหรือตรวจสอบว่าหมายเลขตู้ดังกล่าวถูกย้าย Route หรือไม่ "),
                              this);
        }
        // The bag list after every lookup (the second edition lists the open receipts again).
        show_list();
        return;
    }

    const QString none = QStringLiteral("-");
    Edt_BoothType->setText(none);
    Edt_LOCATION_->setText(none);
    edt_RouteOpt->setText(none);
    edt_RouteName->setText(none);
    if (!FBoothWarned) {
        FBoothWarned = true;
        sendReject();
        plat::ShowWarning(QStringLiteral("ไม่พบหมายเลขตู้ในฐานข้อมูล"), this);
    }
    show_list();
}

void TfrmMain::SearchRoute() {
    const QString route = edt_RouteName->text();
    plat::Table* bag = DmQ740->TbBag;
    if (!check_route_from_bagreceive_tabel(route)) {
        FRouteInBagList = false;
    } else if (DmQ740->QrCount->isEmpty()) {
        // First booth of the job: its route becomes the working route.
        save_new_working_route();
    } else {
        plat::Table* working = DmQ740->Tbworking_route;
        working->refresh(); // the window stamps the working date through a cursor of its own
        working->first();
        const QString workingRoute = working->fieldByName(QStringLiteral("working_route")).asString();
        if (workingRoute == route) {
            bag->setFiltered(false);
            bag->setFilterConditions(
                {{QStringLiteral("Pickup_date"), FServiceDate}, {QStringLiteral("Route_name"), workingRoute}});
            bag->setFiltered(true);
            if (bag->isEmpty())
                return; // the bag panel then lists no receipt
            FBagReceived = QString::number(bag->fieldByName(QStringLiteral("Receive_num")).asInteger());
        }
    }
    bag->setFiltered(false);
}

bool TfrmMain::check_route_from_bagreceive_tabel(const QString& route) {
    plat::Table* bag = DmQ740->TbBag;
    bag->setFiltered(false);
    // Receipts are written through other cursors too (the bag receipt window, the job start).
    bag->refresh();
    bag->setFilterConditions({{QStringLiteral("Route_name"), route}});
    bag->setFiltered(true);
    return !bag->isEmpty();
}

void TfrmMain::save_new_working_route() {
    plat::Table* working = DmQ740->Tbworking_route;
    // The window stamps the working date through a cursor of its own: write into the row that is there.
    working->refresh();
    working->first();
    working->edit(); // the first row is appended when the table is empty
    working->fieldByName(QStringLiteral("working_route")).setAsString(edt_RouteName->text());
    working->postAndRefresh();

    working->first();
    const QString workingRoute = working->fieldByName(QStringLiteral("working_route")).asString();
    plat::Table* bag = DmQ740->TbBag;
    bag->setFiltered(false);
    bag->setFilterConditions(
        {{QStringLiteral("Pickup_date"), FServiceDate}, {QStringLiteral("Route_name"), workingRoute}});
    bag->setFiltered(true);
    if (!bag->isEmpty())
        FBagReceived = QString::number(bag->fieldByName(QStringLiteral("Receive_num")).asInteger());
}
