// Booth lookup: one second after the booth ID (or the route field) changes, the booth is looked up in the route
// details and its route checked against the bag receipts of the running job. A refused booth gets the reject
// signal on the keypad and a warning.
#include "core/CountLimits.h"
#include "core/Edition.h"
#include "core/KeptStatements.h"
#include "core/uDmQ740.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"
#include "shell/uMain.h"

#include <QLineEdit>
#include <QPointer>

namespace {

// "วันที่Service:" alone is 14 characters; with a date behind it a job is running.
constexpr int kJobCaptionLength = 16;

// A warning of the lookup is open. The lookup's own writes into the route field start the next lookup, which
// would otherwise run inside that warning and show it (and send "E") a second time; it does not run then. A
// lookup that fell due because the booth was changed meanwhile (the keypad sent another) follows once the
// warning is answered.
struct OpenWarning {
    bool open = false;
    bool lookupSkipped = false;
};

OpenWarning& openWarning() {
    static OpenWarning state;
    return state;
}

// True while the lookup writes the booth's fields: its own writes into the route field start no second lookup
// (which would refuse an unknown booth twice).
bool& lookupWriting() {
    static bool writing = false;
    return writing;
}

struct LookupWrites {
    LookupWrites() { lookupWriting() = true; }
    ~LookupWrites() { lookupWriting() = false; }
};

// A refused booth cannot be counted: the data module's booth and the keypad's notes are gone before its warning
// shows (frames arriving while it is open find no booth).
void forgetBooth() {
    DmQ740->forgetBooth();
}

// The booth's fields of the main window emptied.
void clearBoothFields(TfrmMain& w) {
    w.Edt_BoothID->clear();
    w.Edt_BoothType->clear();
    w.Edt_LOCATION_->clear();
    w.edt_RouteName->clear();
    w.edt_RouteOpt->clear();
}

// A refused booth: its fields emptied, then the booth and its notes forgotten.
void clearBooth(TfrmMain& w) {
    clearBoothFields(w);
    forgetBooth();
}

void sendReject() {
    // Dropped without notice when the keypad's link is not open.
    DmQ740->VaComm2->writeText(QStringLiteral("E"));
}

void lookupWarning(TfrmMain* main, const QString& text) {
    OpenWarning& state = openWarning();
    const QString booth = main->Edt_BoothID->text();
    state.open = true;
    state.lookupSkipped = false;
    struct Reset {
        TfrmMain* main;
        QString booth;
        ~Reset() {
            OpenWarning& state = openWarning();
            state.open = false;
            if (state.lookupSkipped && main->Edt_BoothID->text() != booth)
                main->Timer1->setEnabled(true);
            state.lookupSkipped = false;
        }
    } reset{main, booth};
    plat::ShowWarning(text, main);
}

// The lookup's selects, prepared once per main window: a lookup runs for every booth of the day.
KeptStatements* kept(TfrmMain* main) {
    static QPointer<KeptStatements> statements;
    if (!statements || statements->parent() != main) {
        delete statements;
        statements = new KeptStatements(main);
    }
    return statements;
}

// True when SQLite's letter-case rules (ASCII letters only) give the same answer as the program's for text.
bool caseFoldsLikeAscii(const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() > 127 && (ch.toLower() != ch || ch.toUpper() != ch || ch.toCaseFolded() != ch))
            return false;
    }
    return true;
}

QString textOf(const QVariantList& row, int column) {
    return row.value(column).toString();
}

// A field that already shows the text keeps it as it is: laying a text out again costs more than the select
// that found it, and the booths of one route share most of their fields.
void showText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

void TfrmMain::wireBoothLookup() {
    connect(Edt_BoothID, &QLineEdit::textChanged, this, &TfrmMain::Edt_BoothIDChange);
    // A booth typed by hand is not the one the keypad sent its notes with.
    connect(Edt_BoothID, &QLineEdit::textEdited, this, [] {
        if (DmQ740)
            DmQ740->clr_BN();
    });
    connect(edt_RouteName, &QLineEdit::textChanged, this, &TfrmMain::Edt_BoothIDChange);
    connect(Timer1, &plat::Timer::timeout, this, &TfrmMain::Timer1Timer);
}

void TfrmMain::Edt_BoothIDChange() {
    if (lookupWriting())
        return;
    // A running timer is not restarted: the lookup comes one second after the first change.
    Timer1->setEnabled(true);
}

void TfrmMain::Timer1Timer() {
    Timer1->setEnabled(false);
    if (openWarning().open) {
        openWarning().lookupSkipped = true;
        return; // one mistake, one warning: the open one is answered first
    }
    FBoothWarned = false;

    const QString typed = Edt_BoothID->text().trimmed();
    if (typed.isEmpty() || typed == QLatin1String("0"))
        return;

    // An ID longer than any booth's is a slip of the keypad or the hand; it is not looked up.
    const QString tooLong = ovex::boothIdRefusal(typed);
    if (!tooLong.isEmpty()) {
        clearBooth(*this);
        sendReject();
        lookupWarning(this, tooLong);
        return;
    }

    if (disp_receive_date->caption().length() < kJobCaptionLength) {
        clearBooth(*this);
        sendReject();
        lookupWarning(this, QStringLiteral("ท่านยังไม่ได้สั่งให้มีการเริ่มงาน"));
        return;
    }

    // The warning below names the booth as it was entered, also when an earlier warning emptied its field.
    const QString id = Edt_BoothID->text();
    DmQ740->takeBooth(id);
    {
        LookupWrites writes;
        GetBoothDetail();
    }
    if (DmQ740->booth().boothId.isEmpty())
        return; // refused and told

    plat::Query* count = DmQ740->QrCount;
    if (count->isEmpty())
        return;
    count->last();
    const QString lastRoute = count->fieldByName(QStringLiteral("Route_Name")).asString();
    if (lastRoute != edt_RouteName->text() && !FBoothWarned) {
        FBoothWarned = true;
        // The booth of another route is emptied before the warning shows: nothing counts it under this route
        // while the warning is open or after it.
        {
            LookupWrites writes;
            clearBoothFields(*this);
        }
        forgetBooth();
        lookupWarning(this, QStringLiteral("หมายเลขตู้ ID ") + id + QStringLiteral("ไม่ได้อยู่ใน route ที่กำลังนับโปรดตรวจสอบ") +
                                QStringLiteral("\r\n") + QStringLiteral("1.ID ") + id +
                                QStringLiteral(" อาจโดนเปลี่ยน route") + QStringLiteral("\r\n") +
                                QStringLiteral("2.ID ") + id + QStringLiteral(" อาจถูกจัดเก็บสลับ route"));
    }
}

bool TfrmMain::boothLookupDue() const {
    // A booth under a lookup warning is not settled until the warning is answered.
    return (Timer1 && Timer1->enabled()) || openWarning().open;
}

void TfrmMain::GetBoothDetail() {
    // The first of the booth's route details (in table order), by the index on the booth ID.
    QVariantList detail;
    const bool found = kept(this)->firstRow(
        QStringLiteral("select Location, Route_opt, Route_name, BoothType from TbRouteDetail where BoothID = ? "
                       "order by rowid limit 1"),
        {Edt_BoothID->text().trimmed()}, &detail);

    if (found) {
        showText(Edt_LOCATION_, textOf(detail, 0));
        showText(edt_RouteOpt, textOf(detail, 1));
        showText(edt_RouteName, textOf(detail, 2));
        showText(Edt_BoothType, textOf(detail, 3));
        DmQ740->setBoothType(boothTypeName(Edt_BoothType->text().trimmed()));
        SearchRoute();
        if (!FRouteInBagList) {
            FRouteInBagList = true;
            Edt_BoothID->clear();
            forgetBooth();
            sendReject();
            lookupWarning(this, QStringLiteral("ไม่พบชื่อ Route ในรายการนำเข้าถุงเหรียญ\r\n"
                                               "โปรดทำรายการนำเข้าถุงเหรียญก่อนทำการ\r\n"
                                               "นับหรือตรวจสอบว่าหมายเลขตู้ดังกล่าวถูกย้าย Route หรือไม่ "));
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
        forgetBooth();
        sendReject();
        lookupWarning(this, QStringLiteral("ไม่พบหมายเลขตู้ในฐานข้อมูล"));
        // The refused ID stays in view, selected: what is typed next replaces it.
        Edt_BoothID->setFocus();
        Edt_BoothID->selectAll();
    }
    show_list();
}

QString TfrmMain::boothTypeName(const QString& boothType) {
    // The mapping is written through other windows: read from the table each time, letters of either case alike.
    if (!caseFoldsLikeAscii(boothType))
        return DmQ740->GetBootType(boothType);
    QVariantList row;
    if (!kept(this)->firstRow(QStringLiteral("select MapeName from TbMapeBoothType where BoothType = ? collate nocase "
                                             "order by rowid limit 1"),
                              {boothType}, &row))
        return QString();
    return textOf(row, 0);
}

void TfrmMain::SearchRoute() {
    const QString route = edt_RouteName->text();
    plat::Table* bag = DmQ740->TbBag;
    if (route.isEmpty() || FServiceDate.isEmpty() || DmQ740->QrCount->isEmpty()) {
        searchRouteThroughCursor(route);
        return;
    }
    // A booth while the job's counting runs: the same checks by one direct select, so that the receipt cursor and
    // the bag panel are moved once, not filtered and unfiltered for each check: whether any receipt names the
    // route, the working route, and the first receipt of the route on the service date (its rowid says whether
    // there is one).
    QVariantList found;
    kept(this)->firstRow(QStringLiteral("select exists(select 1 from TbBagRcv where Route_name = ?1), "
                                        "(select working_route from Tbworking_route order by rowid limit 1), "
                                        "(select rowid from TbBagRcv where Pickup_date = ?2 and Route_name = ?1 "
                                        "order by rowid limit 1), "
                                        "(select Receive_num from TbBagRcv where Pickup_date = ?2 and Route_name = ?1 "
                                        "order by rowid limit 1)"),
                         {route, FServiceDate}, &found);
    if (found.value(0).toLongLong() == 0) {
        FRouteInBagList = false;
    } else {
        const QString workingRoute = textOf(found, 1);
        if (workingRoute == route) {
            if (found.value(2).isNull()) {
                // The bag panel then lists no receipt.
                bag->setFiltered(false);
                bag->setFilterConditions(
                    {{QStringLiteral("Pickup_date"), FServiceDate}, {QStringLiteral("Route_name"), workingRoute}});
                bag->setFiltered(true);
                return;
            }
            const QVariant received = found.value(3);
            if (received.isNull())
                throw plat::EConvertError(plat::invalidIntegerMessage(QString()));
            bool number = false;
            const qint64 value = received.toLongLong(&number);
            FBagReceived = QString::number(
                number && received.typeId() != QMetaType::QString ? int(value) : plat::StrToInt(received.toString()));
        }
    }
    // Receipts are written through other cursors too (the bag receipt window, the job start): the cursor is read
    // again and stands on the first receipt.
    if (bag->filtered()) {
        bag->setFiltered(false);
    } else {
        bag->refresh();
        bag->first();
    }
}

void TfrmMain::searchRouteThroughCursor(const QString& route) {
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
