/*
 * A data module for the counting room that owns the database cursors, three serial links and the
 * timers, all made once by the constructor. It also keeps the working state in shared fields: the
 * job's operator and dates, the current booth with its coin and note counts, and the room stock
 * figures. DataModuleCreate resets that state, applies the settings and shows the totals either at
 * once or after the event loop starts. current_grantotal and show_count_totals put the working
 * receipt and the grand total on the main view, with the grand total taken from jobSums. The
 * destructor closes the links before their owner's children are destroyed.
 */
#include "core/uDmQ740.h"

#include "core/MainView.h"
#include "core/RoomStock.h"
#include "core/TextFormat.h"
#include "platform/Application.h"
#include "platform/Database.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"

#include <QDir>
#include <QTimer>

// Null until some other code assigns it, so users must not reach for it before that.
TDmQ740* DmQ740 = nullptr;

namespace {

// The owner becomes the table's parent and deletes it; passing open as false leaves the table
// closed for the caller to open later.
plat::Table* openTable(QObject* owner, const QString& file, bool open = true) {
    auto* table = new plat::Table(plat::kMainAlias, file, owner);
    if (open)
        table->open();
    return table;
}

// An empty text leaves the query closed, so a query whose SQL is set later, like the sign-in's, is
// made without touching the database.
plat::Query* openQuery(QObject* owner, const QString& sql, bool live) {
    auto* query = new plat::Query(plat::kMainAlias, sql, owner);
    query->setRequestLive(live);
    if (!sql.isEmpty())
        query->open();
    return query;
}

// Every timer is made disabled; nothing ticks until a caller enables or starts it.
plat::Timer* makeTimer(QObject* owner, int intervalMs) {
    auto* timer = new plat::Timer(intervalMs, owner);
    timer->setEnabled(false);
    return timer;
}

} // namespace

TDmQ740::TDmQ740(QObject* parent) : QObject(parent) {
    createComponents();
}

// Disconnecting from this module before close means the link's closed signal no longer reaches the
// VaComm close handlers; the null check skips a link that was never created.
TDmQ740::~TDmQ740() {
    // Links first: their close events reach the main window, which may already be gone.
    for (plat::SerialLink* link : {VaComm1, VaComm2, VaComm3}) {
        if (link) {
            link->disconnect(this);
            link->close();
        }
    }
}

// TbBag and FCountReceipt open the same receipt file on two cursors, so filtering FCountReceipt in
// selectCountReceipt does not move the row TbBag shows. Timers tick every 500, 1000 or 100 ms once
// enabled.
void TDmQ740::createComponents() {
    QrLogin = openQuery(this, QString(), true); // the sign-in sets its text
    QrOperatorList = openQuery(this, QStringLiteral("select * from TbOperatorList"), false);
    TbCoin_item = openTable(this, QStringLiteral("Q740_KAVO12_Item.DB"), false); // opened by the first frame
    QrCount = openQuery(this, QStringLiteral("select * from Tbcount"), true);
    QrRoute_Import = openQuery(this, QStringLiteral("select * from TbRouteDetail"), true);
    QrBoothType = openQuery(this, QStringLiteral("select * from TbMapeBoothType"), false);
    Table2 = openTable(this, QStringLiteral("TbMapeBoothType.DB"));
    TbComStatus = openTable(this, QStringLiteral("TbComStatus.db"));
    TbBag = openTable(this, QStringLiteral("TbBagRcv.db"));
    FCountReceipt = openTable(this, QStringLiteral("TbBagRcv.db"));
    TbMoney_in_room = openTable(this, QStringLiteral("tbMoney_in_room.db"));
    Tbworking_route = openTable(this, QStringLiteral("Tbworking_route.db"));
    TbRoute_Sum = openTable(this, QStringLiteral("TbRoute_Sum.db"));

    VaComm1 = new plat::SerialLink(this);
    VaComm2 = new plat::SerialLink(this);
    VaComm3 = new plat::SerialLink(this);
    connect(VaComm1, &plat::SerialLink::rxChar, this, &TDmQ740::VaComm1RxChar);
    connect(VaComm1, &plat::SerialLink::opened, this, &TDmQ740::VaComm1Open);
    connect(VaComm1, &plat::SerialLink::closed, this, &TDmQ740::VaComm1Close);
    connect(VaComm2, &plat::SerialLink::rxChar, this, &TDmQ740::VaComm2RxChar);
    connect(VaComm2, &plat::SerialLink::opened, this, &TDmQ740::VaComm2Open);
    connect(VaComm2, &plat::SerialLink::closed, this, &TDmQ740::VaComm2Close);
    connect(VaComm3, &plat::SerialLink::opened, this, &TDmQ740::VaComm3Open);
    connect(VaComm3, &plat::SerialLink::closed, this, &TDmQ740::VaComm3Close);

    Timer1 = makeTimer(this, 500);
    Timer2 = makeTimer(this, 1000);
    Timer3 = makeTimer(this, 1000);
    Timer4 = makeTimer(this, 100);
    Timer5 = makeTimer(this, 1000);
    Timer6 = makeTimer(this, 1000);
    connect(Timer1, &plat::Timer::timeout, this, &TDmQ740::keypad_parse);
    connect(Timer2, &plat::Timer::timeout, this, &TDmQ740::Timer2Timer);
    connect(Timer3, &plat::Timer::timeout, this, &TDmQ740::Timer3Timer);
    connect(Timer4, &plat::Timer::timeout, this, &TDmQ740::Timer4Timer);
    connect(Timer5, &plat::Timer::timeout, this, &TDmQ740::Timer5Timer);
    connect(Timer6, &plat::Timer::timeout, this, &TDmQ740::Timer6Timer);
    // The checkpoint timer is the only one started here; it runs every 60000 ms, one minute, for
    // the module's whole life.
    FCheckpointTimer = makeTimer(this, 60000);
    connect(FCheckpointTimer, &plat::Timer::timeout, this, [] { plat::Database::checkpoint(); });
    FCheckpointTimer->start();
}

// The counts are zeroed before the settings are applied, so a start never carries an old booth's
// coins or notes into the first count.
void TDmQ740::DataModuleCreate(bool totalsLater) {
    FEditMode = false;
    FAppDir = QDir::currentPath(); // Q740.ini lies in the working folder
    clr_coin();
    clr_BN();
    Q740_ApplyConfig();
    KeyPad_ApplyConfig();
    ExternalPrinter_ApplyConfig();
    const auto showTotals = [this] {
        current_grantotal();
        // After current_grantotal, an empty count query overwrites the main view's receipt line
        // and grand total with a dash and zeros, whatever the bag table held.
        if (ovex::MainView* view = ovex::mainView(); view && QrCount->isEmpty()) {
            view->showWorkingReceipt(QStringLiteral("-"), QStringLiteral("0"), QStringLiteral("0"));
            view->showGrandTotal(QStringLiteral("0"));
        }
    };
    if (!totalsLater) {
        showTotals();
        return;
    }
    // Adding up a long job takes a while and the sign-in needs none of it: the totals fill in behind the sign-in
    // as soon as it is on the screen, or when the main window comes up, whichever is first.
    m_dueTotals = showTotals;
    // A zero-delay single shot runs once the event loop is running. Nothing can catch an exception
    // there, so it is handed to the application's handler instead of escaping the event loop.
    QTimer::singleShot(0, this, [this] {
        try {
            showDueTotals();
        } catch (...) {
            plat::handleException();
        }
    });
}

// The pending function is moved out and cleared before it runs, so the totals are shown at most
// once: a second call, from the sign-in or the main window, returns at once, even if it comes from
// inside the show itself.
void TDmQ740::showDueTotals() {
    if (!m_dueTotals)
        return;
    const std::function<void()> show = std::move(m_dueTotals);
    m_dueTotals = nullptr;
    show();
}

void TDmQ740::Load_CoinItems() {
    // The items are edited in the settings window (or by another program on the file): they are read again, by
    // one kept select in table order, when a write to their table or another connection's commit came since
    // they were last read.
    const QString table = QStringLiteral("Q740_KAVO12_Item");
    const quint64 generation = plat::Database::writeGeneration(plat::kMainAlias, table);
    const qint64 version = plat::Database::dataVersion(plat::kMainAlias);
    // When neither the table's write generation nor the connection's data version changed, the
    // cached items stand and only their entered counts are cleared.
    if (FCoinItemsRead && generation == FCoinItemsGeneration && version == FCoinItemsVersion) {
        clr_flag();
        return;
    }
    int count = 0;
    plat::Database::runKeptRows(
        plat::kMainAlias,
        QStringLiteral("SELECT \"Coin_name\", \"Coin_unit\", \"key\" FROM \"Q740_KAVO12_Item\" ORDER BY rowid LIMIT 5"),
        {}, [&](plat::KeptRows& q) {
            // Both the LIMIT and the count bound reading to the five slots of FCoinItems; a table
            // with fewer rows leaves FCoinItemCount lower, and clr_flag then clears only the
            // filled slots.
            while (count < 5 && q.next()) {
                TCoin& item = FCoinItems[count];
                item.Coin_name = q.value(0).toString();
                item.Coin_unit = q.value(1).toString();
                item.key = q.value(2).toString();
                // Each freshly read item starts with no entered count, the same state the cached
                // path leaves through clr_flag.
                item.CountText.clear();
                ++count;
            }
        });
    FCoinItemCount = count;
    FCoinItemsRead = true;
    FCoinItemsGeneration = generation;
    FCoinItemsVersion = version;
}

void TDmQ740::clr_flag() {
    for (int i = 0; i < FCoinItemCount && i < 5; ++i)
        FCoinItems[i].CountText.clear();
}

void TDmQ740::clr_coin() {
    FCoin1 = FCoin2 = FCoin5 = FCoin10 = 0;
}

// The notes' booth is forgotten along with the notes, so takeBooth treats the next booth as a new
// one.
void TDmQ740::clr_BN() {
    FBN20 = FBN50 = FBN100 = FBN500 = FBN1000 = 0;
    FBNBoothID.clear();
}

// A copy of the job fields only; changing the returned value changes nothing here until setJob is
// called with it.
TJob TDmQ740::job() const {
    TJob job;
    job.operatorId = FOperatorID;
    job.operatorName = FOperatorName;
    job.pickupDate = FPickupDate;
    job.receiveDate = FReceiveDate;
    job.jobPickupDate = FJobPickupDate;
    job.jobReceiveDate = FJobReceiveDate;
    job.newTextFile = FNewTextFile;
    return job;
}

void TDmQ740::setJob(const TJob& job) {
    FOperatorID = job.operatorId;
    FOperatorName = job.operatorName;
    FPickupDate = job.pickupDate;
    FReceiveDate = job.receiveDate;
    FJobPickupDate = job.jobPickupDate;
    FJobReceiveDate = job.jobReceiveDate;
    FNewTextFile = job.newTextFile;
}

// The count dates and the job dates both start equal to the given pickup and receive dates.
void TDmQ740::startJob(const QString& operatorId, const QString& operatorName, const QString& pickup,
                       const QString& received) {
    FOperatorID = operatorId;
    FOperatorName = operatorName;
    restoreJobDates(pickup, received);
}

// Only the count dates change; the job dates keep the values set at the start, and restoreJobDates
// sets both back to one pair.
void TDmQ740::setCountDates(const QString& pickup, const QString& received) {
    FPickupDate = pickup;
    FReceiveDate = received;
}

void TDmQ740::restoreJobDates(const QString& pickup, const QString& received) {
    setCountDates(pickup, received);
    FJobPickupDate = pickup;
    FJobReceiveDate = received;
}

void TDmQ740::startNewTextFile() {
    FNewTextFile = true;
}

TBooth TDmQ740::booth() const {
    TBooth booth;
    booth.boothId = FBoothID;
    booth.boothType = FBoothType;
    booth.location = FLocation;
    booth.routeName = FRouteName;
    booth.routeOptName = FRouteOptName;
    booth.counts = counts();
    booth.notesBoothId = FBNBoothID;
    return booth;
}

void TDmQ740::setBooth(const TBooth& booth) {
    FBoothID = booth.boothId;
    FBoothType = booth.boothType;
    FLocation = booth.location;
    FRouteName = booth.routeName;
    FRouteOptName = booth.routeOptName;
    for (int i = 0; i < ovex::kCountKinds; ++i)
        piece(i) = booth.counts.n[i];
    FBNBoothID = booth.notesBoothId;
}

// Notes are kept only for the booth they were counted for: with FBNBoothID "A12", takeBooth("A12")
// keeps them and takeBooth("B3") zeros them. Coins are never cleared here.
void TDmQ740::takeBooth(const QString& boothId) {
    if (boothId != FBNBoothID)
        clr_BN();
    FBoothID = boothId;
}

void TDmQ740::forgetBooth() {
    FBoothID.clear();
    clr_BN();
}

void TDmQ740::setBoothType(const QString& boothType) {
    FBoothType = boothType;
}

void TDmQ740::setLocation(const QString& location) {
    FLocation = location;
}

// Any kind outside the range from kBN20 to kBN1000 is ignored, so no coin count can be set through
// this call.
void TDmQ740::setNoteCount(int kind, qint64 count) {
    if (kind >= ovex::kBN20 && kind <= ovex::kBN1000)
        piece(kind) = count;
}

// The table follows the order of the count kinds: the four coins, then the five notes. The kind is
// not range-checked, so callers must pass a valid one.
qint64& TDmQ740::piece(int kind) {
    qint64* const pieces[ovex::kCountKinds] = {&FCoin1, &FCoin2, &FCoin5, &FCoin10, &FBN20,
                                               &FBN50,  &FBN100, &FBN500, &FBN1000};
    return *pieces[kind];
}

// The room stock after the addition is copied into the module's fields; FRoomTotalBN and
// FRoomBNValue both take the same notes figure.
void TDmQ740::addCountsToRoomStock(const ovex::BoothCounts& counts) {
    const ovex::StockValues stock = ovex::addToRoomStock(ovex::stockChangeOfCounts(counts));
    FRoomC1 = stock.c1;
    FRoomC2 = stock.c2;
    FRoomC5 = stock.c5;
    FRoomC10 = stock.c10;
    FRoomTotalBN = stock.notes;
    FRoomCoinValue = stock.coinValue();
    FRoomBNValue = stock.notes;
}

bool TDmQ740::editMode() const {
    return FEditMode;
}

void TDmQ740::setEditMode(bool on) {
    FEditMode = on;
}

// Only the first row of the room money table is read.
void TDmQ740::load_coin_in_room() {
    TbMoney_in_room->first();
    FRoomC1 = TbMoney_in_room->fieldByName(QStringLiteral("C1")).asInteger();
    FRoomC2 = TbMoney_in_room->fieldByName(QStringLiteral("C2")).asInteger();
    FRoomC5 = TbMoney_in_room->fieldByName(QStringLiteral("C5")).asInteger();
    FRoomC10 = TbMoney_in_room->fieldByName(QStringLiteral("C10")).asInteger();
}

void TDmQ740::load_BN_in_room() {
    TbMoney_in_room->first();
    FRoomTotalBN = TbMoney_in_room->fieldByName(QStringLiteral("Total_BN")).asInteger();
}

// Ending on the last row leaves the count cursor on the newest count for the summary the view
// shows.
void TDmQ740::show_updatedata() {
    // Rows may have come from other cursors too; after this module's own post the refresh reads nothing again.
    QrCount->refresh();
    QrCount->last();
    if (ovex::MainView* view = ovex::mainView())
        view->showCountSummary();
}

void TDmQ740::current_grantotal() {
    QrCount->last();
    // With no counts the route is empty, and locate then looks for a receipt with an empty route
    // name.
    const QString route =
        QrCount->isEmpty() ? QString() : QrCount->fieldByName(QStringLiteral("Route_name")).asString();
    ovex::MainView* view = ovex::mainView();
    // The receipt line is shown only when a receipt of that route exists and the main window is
    // up; otherwise the view keeps what it showed before.
    if (TbBag->locate(QStringLiteral("Route_name"), {route}, plat::loCaseInsensitive) && view) {
        view->showWorkingReceipt(TbBag->fieldByName(QStringLiteral("Route_name")).asString(),
                                 TbBag->fieldByName(QStringLiteral("Receive_num")).asString(),
                                 QString::number(QrCount->recordCount()));
    }
    if (QrCount->isEmpty()) {
        if (view)
            view->showGrandTotal(QStringLiteral("0"));
        return;
    }
    // Summed by the database: the cost does not grow with the rows the grid shows.
    const qint64 sum = jobSums().value(9);
    if (view)
        view->showGrandTotal(FillComma(QString::number(sum)));
}

// Only a cursor in browse state is refreshed, so a receipt being edited or inserted is not
// disturbed.
void TDmQ740::receiptsChanged() {
    if (TbBag->active() && TbBag->state() == plat::DataSetState::Browse)
        TbBag->refreshWhenUsed();
}

void TDmQ740::showReceipt(const QList<QPair<QString, QString>>& conditions) {
    if (!TbBag->active() || TbBag->state() != plat::DataSetState::Browse)
        return;
    TbBag->refresh();
    const auto matches = [this, &conditions] {
        for (const auto& c : conditions)
            if (TbBag->fieldByName(c.first).asString() != c.second)
                return false;
        return true;
    };
    // From the end: the receipt just added is the last of its kind in table order.
    const auto find = [this, &matches] {
        // prior on the first row stays on that row, so the loop stops explicitly at record 1
        // instead of spinning.
        for (TbBag->last(); !TbBag->isEmpty(); TbBag->prior()) {
            if (matches())
                return true;
            if (TbBag->recNo() == 1)
                break;
        }
        return false;
    };
    // The starting row is kept so that a failed search does not leave the cursor on the first row.
    const int before = TbBag->recNo();
    if (find())
        return;
    // A receipt hidden by the filter is searched for again with the filter off, and the filter
    // stays off whether or not it is found.
    if (TbBag->filtered()) {
        TbBag->setFiltered(false);
        if (find())
            return;
    }
    // When nothing matches, the cursor goes back to its former row, as long as that row number
    // still exists after the refresh.
    if (before > 0 && before <= TbBag->recordCount())
        TbBag->setRecNo(before);
}

bool TDmQ740::selectCountReceipt(const QList<QPair<QString, QString>>& conditions) {
    // A write that failed before leaves nothing to post on the move.
    FCountReceipt->cancel();
    // The filter is turned off before the new conditions are set and then turned back on, so the
    // new conditions take effect.
    FCountReceipt->setFiltered(false);
    FCountReceipt->setFilterConditions(conditions);
    FCountReceipt->setFiltered(true);
    return !FCountReceipt->isEmpty();
}

// False when no receipt is selected; otherwise the Bag_equ flag of the selected receipt.
bool TDmQ740::countReceiptFinished() {
    return !FCountReceipt->isEmpty() && FCountReceipt->fieldByName(QStringLiteral("Bag_equ")).asBoolean();
}

void TDmQ740::show_count_totals() {
    ovex::MainView* view = ovex::mainView();
    // With no main window the path through current_grantotal is taken, which shows nothing but
    // still moves the count cursor to its last row.
    if (!view) {
        current_grantotal();
        return;
    }
    QrCount->last();
    const QString route =
        QrCount->isEmpty() ? QString() : QrCount->fieldByName(QStringLiteral("Route_name")).asString();
    // The first receipt of the route in table order, letter case ignored, as locating it on the cursor finds it.
    bool found = false;
    QString receiptRoute, received;
    // The receipts are read through a separate select rather than by moving TbBag, so the row the
    // bag panel shows stays where it was.
    plat::Database::runKeptRows(
        plat::kMainAlias, QStringLiteral("SELECT \"Route_name\", \"Receive_num\" FROM \"TbBagRcv\" ORDER BY rowid"), {},
        [&](plat::KeptRows& q) {
            while (!found && q.next()) {
                const QString name = q.value(0).toString();
                if (name.compare(route, Qt::CaseInsensitive) == 0) {
                    found = true;
                    receiptRoute = name;
                    received = q.value(1).toString();
                }
            }
        });
    if (found)
        view->showWorkingReceipt(receiptRoute, received, QString::number(QrCount->recordCount()));
    if (QrCount->isEmpty()) {
        view->showGrandTotal(QStringLiteral("0"));
        return;
    }
    view->showGrandTotal(FillComma(QString::number(jobSums().value(9))));
}

QList<qint64> TDmQ740::jobSums() {
    // The grand total after each count and the route sum at the close ask for the same sums, so both are served
    // by the count query's one running sum, which each count adds its row to: a close then costs the same at
    // any number of rows instead of reading the whole job again.
    static const QStringList kFields = {QStringLiteral("Coin1"),  QStringLiteral("Coin2"), QStringLiteral("Coin5"),
                                        QStringLiteral("Coin10"), QStringLiteral("BN20"),  QStringLiteral("BN50"),
                                        QStringLiteral("BN100"),  QStringLiteral("BN500"), QStringLiteral("BN1000"),
                                        QStringLiteral("Total")};
    // The order of kFields fixes the index of each sum in the result: 0 to 8 for the pieces, 9 for
    // Total.
    return QrCount->sumOf(kFields);
}

// Disabling itself after one tick makes the timer a one-shot: enabling Timer4 gives a single clear
// of the booth entry and a single reload of the bag list 100 ms later.
void TDmQ740::Timer4Timer() {
    if (ovex::MainView* view = ovex::mainView()) {
        view->clearBoothEntry();
        view->showBagList();
    }
    Timer4->setEnabled(false);
}
