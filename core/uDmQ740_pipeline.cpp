#include "core/CountCommit.h"
#include "core/CountLimits.h"
#include "core/Edition.h"
#include "core/KeypadMessage.h"
#include "core/MainView.h"
#include "core/Q740Frame.h"
#include "core/Rollback.h"
#include "core/RoomStock.h"
#include "core/WriteFailure.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Report.h"
#include "platform/SerialLink.h"
#include "platform/Sound.h"
#include "platform/Timer.h"
#include "reports/RouteCountSheet.h"

#include <QElapsedTimer>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

// The count pipeline: one decoded frame becomes one stored count row, the room stock grows by the booth's money,
// the slip goes to the slip printer and the route's bag progress moves on.

namespace {

std::function<void(const QString&)>& stageHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

void reachStage(const QString& stage) {
    if (stageHook())
        stageHook()(stage);
}

// How long after its first bytes a keypad message is complete (the keypad parse waits as long).
constexpr int kKeypadMessageMs = 500;
// How often the replay of held input looks again whether the booth fields have settled.
constexpr int kReplayPollMs = 50;
// How often the counting machine's port is looked at while input is held.
constexpr int kMachinePollMs = 20;

const QString kNoBoothWarning = QStringLiteral("ใส่หมายเลขตู้ก่อน แล้วกดลส่งข้อมูลจากเครื่องนับ");
const QString kNoReceiptLine1 = QStringLiteral("Route หรือวันที่จัดเก็บของตู้ที่กำลังจะนับ");
const QString kNoReceiptLine2 = QStringLiteral("ไม่ตรงกับรายการรับถุงเหรียญโปรดตรวจสอบ");

} // namespace

// Keeps one count at a time. The pipeline's dialog, warnings and report preview run nested event loops, so the
// ports keep delivering while a count runs. A frame completed meanwhile, and every keypad message, would change
// the running count's booth and note counts; they are held here and taken in the order they arrived once the
// count has ended, each after the booth fields have settled from the one before. Until the held input is
// worked off, newer input queues behind it.
class TCountGuard : public QObject {
public:
    explicit TCountGuard(TDmQ740* dm) : QObject(dm), m_dm(dm) {}

    struct Pending {
        enum Kind { Frame, Keypad } kind;
        QString text; // frame body, or the keypad text received
        QElapsedTimer since;
        bool dropped = false; // a keypad message that grew too long: its text is gone, told as discarded
    };

    bool running = false;
    QList<Pending> pending;

    // True when a frame must wait instead of being counted now: a count runs, input waits before it, or the
    // booth it would count is not settled (its keypad message not parsed, its lookup not run, or the lookup's
    // warning not answered yet: a refused booth is never counted).
    bool mustHoldFrame() const {
        if (m_replaying)
            return false;
        return running || !pending.isEmpty() || !settled();
    }

    void holdFrame(const QString& body) {
        // Outside a count, input that comes after the frame waits behind it.
        if (!running)
            holdKeypad();
        // What waits is bounded; frames beyond it are dropped and told.
        if (held(Pending::Frame) >= q740::kMaxHeldFrames) {
            m_dm->discard_frames(1);
            return;
        }
        Pending p{Pending::Frame, body, {}};
        p.since.start();
        pending.append(p);
        // Taken once the booth has settled (a running count takes it when it ends).
        if (!running)
            scheduleReplay(kReplayPollMs);
    }

    void begin() {
        running = true;
        holdKeypad();
    }

    void end() {
        running = false;
        if (pending.isEmpty())
            releaseKeypad();
        else
            scheduleReplay(0);
    }

private:
    // The serial link does not signal new bytes while the receive event that started the count is still being
    // handled, so the counting machine's port is looked at here while input is held.
    void pollMachine() {
        if (m_dm->VaComm1->isOpen() && m_dm->VaComm1->waiting() > 0)
            m_dm->VaComm1RxChar(m_dm->VaComm1->waiting());
    }

    void holdKeypad() {
        // A keypad message still being gathered came before anything that arrives from now on.
        if (m_dm->Timer1->enabled()) {
            m_dm->Timer1->setEnabled(false);
            holdKeypadText(m_dm->FKeyPadMessage);
            m_dm->FKeyPadMessage.clear();
            m_dm->FKeyPadChunk.clear();
        }
        if (m_holding)
            return;
        m_holding = true;
        QObject::disconnect(m_dm->VaComm2, &plat::SerialLink::rxChar, m_dm, &TDmQ740::VaComm2RxChar);
        m_hold = connect(m_dm->VaComm2, &plat::SerialLink::rxChar, this,
                         [this](int) { holdKeypadText(m_dm->VaComm2->readAllText()); });
        if (!m_machinePoll) {
            m_machinePoll = new QTimer(this);
            m_machinePoll->setInterval(kMachinePollMs);
            connect(m_machinePoll, &QTimer::timeout, this, [this] { pollMachine(); });
        }
        m_machinePoll->start();
    }

    void releaseKeypad() {
        if (!m_holding)
            return;
        m_holding = false;
        m_machinePoll->stop();
        // Bytes that came in the last moments of the count are taken once the receive event has returned.
        QTimer::singleShot(0, this, [this] { pollMachine(); });
        QObject::disconnect(m_hold);
        connect(m_dm->VaComm2, &plat::SerialLink::rxChar, m_dm, &TDmQ740::VaComm2RxChar, Qt::UniqueConnection);
        // Bytes that arrived after the last receive event was taken are still waiting on the port.
        if (m_dm->VaComm2->waiting() > 0)
            m_dm->VaComm2RxChar(m_dm->VaComm2->waiting());
    }

    void holdKeypadText(const QString& text) {
        if (text.isEmpty())
            return;
        // Bytes within the gathering time of the last held message belong to it, as the keypad parse would join
        // them.
        if (!pending.isEmpty() && pending.last().kind == Pending::Keypad &&
            pending.last().since.elapsed() < kKeypadMessageMs) {
            Pending& last = pending.last();
            if (last.dropped)
                return;
            if (last.text.size() + text.size() > keypad::kMaxHeldMessageLength) {
                last.dropped = true;
                last.text.clear();
                m_dm->discard_keypad_messages(1);
                return;
            }
            last.text += text;
            return;
        }
        if (held(Pending::Keypad) >= keypad::kMaxHeldMessages || text.size() > keypad::kMaxHeldMessageLength) {
            m_dm->discard_keypad_messages(1);
            return;
        }
        Pending p{Pending::Keypad, text, {}};
        p.since.start();
        pending.append(p);
    }

    // The booth fields have settled when no keypad parse, booth lookup or field clearing is still due.
    bool settled() const {
        if (m_dm->Timer1->enabled() || m_dm->Timer4->enabled())
            return false;
        // Nothing is taken while a bad frame's error box is open.
        if (m_dm->frame_error_open())
            return false;
        const ovex::MainView* view = ovex::mainView();
        return !(view && view->boothLookupDue());
    }

    void scheduleReplay(int delayMs) {
        if (m_replayScheduled || pending.isEmpty())
            return;
        m_replayScheduled = true;
        QTimer::singleShot(delayMs, this, [this] {
            m_replayScheduled = false;
            replayNext();
        });
    }

    void replayNext() {
        if (running)
            return; // the running count resumes the replay when it ends
        if (pending.isEmpty()) {
            releaseKeypad();
            return;
        }
        if (!settled()) {
            scheduleReplay(kReplayPollMs);
            return;
        }
        const Pending p = pending.takeFirst();
        if (p.dropped) {
            // Already told as discarded: nothing to give back.
        } else if (p.kind == Pending::Keypad) {
            // As the keypad's receive event takes a message; its parse follows on the keypad timer.
            m_dm->FKeyPadChunk = p.text;
            m_dm->FKeyPadMessage.append(p.text);
            if (ovex::MainView* view = ovex::mainView())
                view->setBoothId(QString());
            m_dm->Timer1->setEnabled(true);
        } else {
            m_replaying = true;
            try {
                m_dm->process_data(p.text);
            } catch (...) {
                m_dm->show_frame_error();
            }
            m_replaying = false;
            if (ovex::MainView* view = ovex::mainView())
                view->forgetBoothWarning();
        }
        if (running)
            return;
        if (pending.isEmpty() && !m_dm->Timer1->enabled())
            releaseKeypad();
        else if (pending.isEmpty())
            QTimer::singleShot(kReplayPollMs, this, [this] { replayNext(); });
        else
            scheduleReplay(0);
    }

    int held(Pending::Kind kind) const {
        return int(
            std::count_if(pending.cbegin(), pending.cend(), [kind](const Pending& p) { return p.kind == kind; }));
    }

    TDmQ740* m_dm;
    QMetaObject::Connection m_hold;
    QTimer* m_machinePoll = nullptr;
    bool m_holding = false;
    bool m_replaying = false;
    bool m_replayScheduled = false;
};

TCountGuard* TDmQ740::countGuard() {
    if (!FCountGuard)
        FCountGuard = new TCountGuard(this);
    return FCountGuard;
}

bool TDmQ740::count_running() const {
    return FCountGuard && FCountGuard->running;
}

void TDmQ740::setCountStageHook(const std::function<void(const QString&)>& hook) {
    stageHook() = hook;
}

void TDmQ740::process_data(const QString& body) {
    TCountGuard* guard = countGuard();
    if (guard->mustHoldFrame()) {
        guard->holdFrame(body);
        return;
    }
    guard->begin();
    try {
        run_count(body);
    } catch (...) {
        guard->end();
        throw;
    }
    guard->end();
}

namespace {

QString orDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

} // namespace

// A count the clerk did not confirm: nothing stored, the booth and its counts gone, its fields emptied.
void TDmQ740::refuse_count() {
    clr_coin();
    clr_BN();
    FBoothID.clear();
    Timer4->setEnabled(true);
}

void TDmQ740::run_count(const QString& body) {
    // Decoding: a frame without its keys or with a count that is no number ends here with the conversion error.
    decode_frame(body);

    // The keypad's note counts belong to the booth they were sent with; for any other booth the dialog starts
    // from 0.
    if (FBNBoothID != FBoothID)
        clr_BN();

    ovex::MainView* view = ovex::mainView();
    // One bag is stored once: a booth the job already counted is counted again only as another bag.
    if (!FBoothID.isEmpty() && !ovex::confirmAnotherBag(FBoothID, ovex::mainViewWidget())) {
        refuse_count();
        return;
    }
    if (view)
        view->askBanknotes();

    if (view) {
        const ovex::BoothEntry entry = view->boothEntry();
        FRouteName = entry.routeName;
        FRouteOptName = entry.routeOpt;
        FOperatorID = view->operatorIdCaption().mid(3);
        FOperatorName = view->operatorNameCaption().mid(5);
    }
    FCountDate = plat::dateText(plat::Clock::today());
    FMapeBoothType = get_boothtype(FBoothType);

    FBoothID = orDash(FBoothID);
    FBoothType = orDash(FBoothType);
    FMapeBoothType = orDash(FMapeBoothType);
    FRouteName = orDash(FRouteName);
    FRouteOptName = orDash(FRouteOptName);
    FLocation = orDash(FLocation);
    FMCType = orDash(FMCType);
    FOperatorID = orDash(FOperatorID);
    FPickupDate = orDash(FPickupDate);
    FCountDate = orDash(FCountDate);

    if (FBoothID == QStringLiteral("-")) {
        FBoothID.clear();
        clr_BN();
        plat::Sound::playAlarm();
        plat::ShowWarning(kNoBoothWarning, ovex::mainViewWidget());
        return;
    }

    // The count's receipt: the first of its route and service date, found through the count's own receipt cursor
    // (the bag lists stay as they are).
    if (!selectCountReceipt(ovex::edition().countReceiptFilter(*this))) {
        // Refused: the booth and its notes are gone before the warning, so nothing waiting counts them.
        FBoothID.clear();
        clr_BN();
        Timer4->setEnabled(true);
        VaComm2->writeText(QStringLiteral("E"));
        plat::ShowWarning(kNoReceiptLine1 + QStringLiteral("\r\n") + kNoReceiptLine2, ovex::mainViewWidget());
        return;
    }

    // A count that cannot be real (a typing slip on the keypad or in the dialog, a garbled frame, a booth ID no
    // booth has) is refused before anything is stored; the next count starts afresh.
    const ovex::BoothCounts counts = this->counts();
    QString refusal = ovex::boothIdRefusal(FBoothID);
    if (refusal.isEmpty())
        refusal = ovex::countsRefusal(counts);
    if (!refusal.isEmpty()) {
        clr_coin();
        clr_BN();
        VaComm2->writeText(QStringLiteral("E"));
        plat::Sound::playAlarm();
        plat::ShowWarning(refusal, ovex::mainViewWidget());
        return;
    }

    // The row, the room stock and the bag progress are one unit: a crash keeps all of them or none. It is
    // committed before anything leaves the program (the slip) and before the report preview opens.
    const QString O_id = view ? view->operatorIdCaption() : QString();
    const QString O_name = view ? view->operatorNameCaption() : QString();
    bool routeComplete = false;
    try {
        plat::Transaction transaction(plat::kMainAlias);
        SaveData_To_Database(FBoothID, FBoothType, FMapeBoothType, FRouteName, FRouteOptName, FLocation, counts,
                             FMCType, FOperatorName, FRouteName, FPickupDate, FCountDate, O_id, O_name, FReceiveDate);
        reachStage(QStringLiteral("saved"));
        show_count_totals();

        // Room stock, record 0: the booth's money is added to the stored values (other windows and programs
        // write the stock too), then the totals over the new values.
        addCountsToRoomStock(counts);
        // The stock's cursor reads the new values at its next move (the write is announced to it).
        reachStage(QStringLiteral("stock"));

        // The route's progress is written now; its sheet is shown after the slip, as the counting room expects.
        routeComplete = write_bag_progress();
        if (routeComplete)
            route_sum();
        reachStage(QStringLiteral("bag progress"));

        plat::Database::checkStillAtPath(plat::kMainAlias);
        transaction.commit();
    } catch (...) {
        drop_count_line();
        const QString reason = plat::currentExceptionMessage();
        ovex::rereadAfterRollback({QrCount, TbBag, FCountReceipt, TbMoney_in_room, TbRoute_Sum});
        if (view)
            view->showCountSummary();
        // A failed write (a full disk, a damaged file) rolled the whole count back. The operator is told so at
        // once, before any input held meanwhile is taken; the booth stays for a recount.
        plat::ShowError(ovex::writeFailureMessage(ovex::WriteAction::Count, reason, FBoothID), ovex::mainViewWidget());
        return;
    }
    reachStage(QStringLiteral("committed"));
    // Stored: whatever fails from here on is told as what it is, and the count ends as a stored one, so that
    // nothing waiting counts the booth again.
    receiptsChanged();
    ovex::StoredOutputs outputs(ovex::WriteAction::Count, FBoothID);
    write_count_line(outputs);

    const bool slipSent = outputs.printSlip([&] {
        return print_slip(FBoothID, FBoothType, FMapeBoothType, FRouteName, FRouteOptName, FLocation, counts, FMCType,
                          FOperatorID, FRouteName, FPickupDate, FCountDate);
    });
    reachStage(QStringLiteral("slip sent"));
    count_outputs_sent(slipSent);

    if (routeComplete) {
        show_route_sheet(outputs, FRouteName);
        reachStage(QStringLiteral("sheet shown"));
        ovex::edition().routeCompleted(*this);
    }

    clr_coin();
    clr_BN();
    FBoothID.clear();
    FRouteName.clear();
    FRouteOptName.clear();
    FLocation.clear();
    FMCType.clear();
    FOperatorID.clear();

    plat::Sound::playSuccess();
    Timer4->setEnabled(true);
    outputs.tell(ovex::mainViewWidget());
    reachStage(QStringLiteral("done"));
}

ovex::BoothCounts TDmQ740::counts() const {
    ovex::BoothCounts c;
    for (int i = 0; i < ovex::kCountKinds; ++i)
        c.n[i] = const_cast<TDmQ740*>(this)->piece(i);
    return c;
}

void TDmQ740::SaveData_To_Database(const QString& BoothID, const QString& BoothType, const QString& MapeBoothType,
                                   const QString& Route_Name, const QString& Route_OptName, const QString& Location,
                                   const ovex::BoothCounts& Counts, const QString& MCTYPE, const QString& Operator_Name,
                                   const QString& Branch_Name, const QString& Pickup_Date, const QString& Count_Date,
                                   const QString& O_id, const QString& O_name, const QString& RCV_DATE) {
    // The last gate before the table: what the limits refuse never reaches a 32-bit field.
    if (const QString refusal = ovex::countsRefusal(Counts); !refusal.isEmpty())
        throw plat::EDatabaseError(refusal);
    QString picker;
    // A correction keeps the collector of its own row's receipt; a new row takes that of the receipt its caller
    // selected.
    if (FEditMode)
        selectCountReceipt({{QStringLiteral("Pickup_date"), Pickup_Date}, {QStringLiteral("Route_name"), Route_Name}});
    const QString route = ovex::edition().countRowRoute(FCountReceipt, Route_Name, &picker);
    const bool appended = !FEditMode;
    FCountLinePending = false;
    // Saved as a whole action of its own, the row is committed here; inside a caller's action its line waits for
    // the caller's commit, so that no line ever stands for a count that is not stored.
    const bool ownAction = !plat::Transaction::isOpen(plat::kMainAlias);

    plat::Transaction transaction(plat::kMainAlias);
    if (FEditMode) {
        // A corrected row keeps its place in the job's numbering.
        FRecordIndex = QrCount->fieldByName(QStringLiteral("Index")).asInteger();
        QrCount->edit();
    } else {
        // Numbered from the stored table: rows may have been appended through other cursors.
        FRecordIndex = ovex::nextCountIndex();
        QrCount->last();
        QrCount->append();
    }
    auto set = [this](const char* name, const QVariant& value) {
        QrCount->fieldByName(QLatin1String(name)).setValue(value);
    };
    set("Index", FRecordIndex);
    set("BoothID", BoothID);
    set("BoothType", BoothType);
    set("MapeBoothType", MapeBoothType);
    set("Route_Name", route);
    set("Route_OptName", Route_OptName);
    set("Location", Location);
    for (int i = 0; i < ovex::kCountKinds; ++i)
        set(ovex::kCountField[i], Counts.n[i]);
    set("MCTYPE", MCTYPE);
    set("Operator_Name", Operator_Name);
    set("Branch_Name", Branch_Name);
    set("Pickup_Date", Pickup_Date);
    set("Count_Date", Count_Date);
    set("AmountCoin", Counts.coinValue());
    set("AmountBN", Counts.noteValue());
    set("Total", Counts.total());
    set("Adj", 0);
    set("Picker_name", picker);
    set("Count_time", plat::timeText(plat::Clock::now().time()));
    set("O_id", O_id);
    set("O_name", O_name);
    set("RCV_DATE", RCV_DATE);
    QrCount->post();
    if (appended)
        fix_count_line(BoothID, route, Count_Date, Pickup_Date, O_id, Counts);
    transaction.commit();

    // Read again (rows may have come through other cursors too) and shown on its last row.
    show_updatedata();
    QrCount->last();
    FEditMode = false;

    if (appended && ownAction) {
        ovex::StoredOutputs outputs(ovex::WriteAction::Count, BoothID);
        write_count_line(outputs);
        count_outputs_sent();
        outputs.tell(ovex::mainViewWidget());
    }
}

void TDmQ740::fix_count_line(const QString& BoothID, const QString& route, const QString& Count_Date,
                             const QString& Pickup_Date, const QString& O_id, const ovex::BoothCounts& Counts) {
    ovex::StoredCount count;
    count.countDate = Count_Date;
    count.receiveDate = FReceiveDate;
    count.serviceDate = Pickup_Date;
    count.routeName = route;
    count.boothId = BoothID;
    count.operatorCaption = O_id;
    count.counts = Counts;
    FCountLine = ovex::CountFileLine();
    FCountOutputs = 0;
    if (!ovex::edition().countLine(count, FNewTextFile, &FCountLine))
        return;
    FCountLinePending = true;
    // Committed with the row: a crash before the line and the slip are out leaves the record for the next start.
    if (FCountLine.refusal.isEmpty())
        FCountOutputs = ovex::noteCountOutputsDue(BoothID, route, FCountLine);
}

void TDmQ740::write_count_line(ovex::StoredOutputs& outputs) {
    FCountLineWritten = false;
    if (!FCountLinePending)
        return;
    FCountLinePending = false;
    if (FCountLine.fresh)
        FNewTextFile = false;
    // The count is stored whatever happens to its line: a failure is told and the caller goes on. A line with
    // its record is written by the next start; one without (a route no file can name) by nothing.
    FCountLineWritten =
        outputs.run(FCountOutputs != 0 ? ovex::AfterCommit::CountLine : ovex::AfterCommit::CountLineLost,
                    [this] { ovex::writeCountFileLine(FCountLine); });
}

void TDmQ740::count_outputs_sent(bool slipSent) {
    if (FCountOutputs == 0)
        return;
    const qint64 record = FCountOutputs;
    FCountOutputs = 0;
    ovex::countOutputsSent(record, FCountLineWritten, slipSent);
}

void TDmQ740::drop_count_line() {
    FCountLinePending = false;
    FCountOutputs = 0;
}

// Bag progress of the route of the last count row: its receipt counts the job's rows so far and is finished
// once they reach the bags received. True when the route is complete.
bool TDmQ740::write_bag_progress() {
    QrCount->last();
    if (QrCount->isEmpty())
        return false;
    const QString route = QrCount->fieldByName(QStringLiteral("Route_name")).asString();
    // The bags counted are the job's rows of this route: rows of other routes are no bags of it.
    const int n = int(ovex::countedBags(route));
    // The whole route name: one route's name may begin another's ("R1" and "R10").
    // Among the receipts the count selected (all of them when none was).
    plat::Table* receipt = FCountReceipt;
    receipt->cancel();
    if (!receipt->locate(QStringLiteral("Route_name;Pickup_date"), {route, FPickupDate}))
        return false;
    receipt->edit();
    receipt->fieldByName(QStringLiteral("Count_num")).setAsInteger(n);
    receipt->postAndRefresh();
    if (receipt->fieldByName(QStringLiteral("Receive_num")).asInteger() != n)
        return false;
    receipt->edit();
    receipt->fieldByName(QStringLiteral("Bag_equ")).setAsBoolean(true);
    receipt->fieldByName(QStringLiteral("Status")).setAsString(QStringLiteral("finish"));
    receipt->postAndRefresh();
    ovex::edition().routeFinishing(*this);
    return true;
}

void TDmQ740::update_table_bagrcv_field_bagcount() {
    bool complete = false;
    {
        plat::Transaction transaction(plat::kMainAlias);
        complete = write_bag_progress();
        // The route sum belongs to the finished route: stored with it, before the sheet holds the caller.
        if (complete)
            route_sum();
        transaction.commit();
    }
    QrCount->last();
    ovex::StoredOutputs outputs(ovex::WriteAction::Count,
                                QrCount->isEmpty() ? QString()
                                                   : QrCount->fieldByName(QStringLiteral("BoothID")).asString());
    finish_bag_progress(complete, outputs);
    outputs.tell(ovex::mainViewWidget());
}

void TDmQ740::finish_bag_progress(bool complete, ovex::StoredOutputs& outputs) {
    receiptsChanged();
    if (!complete)
        return;
    QrCount->last();
    const QString route = QrCount->fieldByName(QStringLiteral("Route_name")).asString();
    show_route_sheet(outputs, route);
    ovex::edition().routeCompleted(*this);
}

void TDmQ740::route_sum() {
    if (QrCount->isEmpty())
        return;
    QrCount->last();
    const QString route = QrCount->fieldByName(QStringLiteral("Route_name")).asString();
    const QString countDate = QrCount->fieldByName(QStringLiteral("Count_Date")).asString();
    const QString pickDate = QrCount->fieldByName(QStringLiteral("Pickup_Date")).asString();

    // The route's rows only, as one count value: a job's table may hold rows of other routes.
    const QList<qint64> sums = ovex::countTableHoldsOtherRoutes(route) ? ovex::routeCountSums(route) : jobSums();
    ovex::BoothCounts routeCounts;
    for (int i = 0; i < ovex::kCountKinds; ++i)
        routeCounts.n[i] = sums.value(i);

    // One route and service date has one total: a later close or completion check replaces the earlier row,
    // keeping the archive it names until a new archive names its own. The row is appended last, where the
    // archive of the close that writes it looks for it.
    plat::Transaction transaction(plat::kMainAlias);
    const QString table =
        plat::Database::quoteIdentifier(plat::Database::resolveTable(plat::kMainAlias, QStringLiteral("TbRoute_Sum")));
    QString file;
    plat::Database::runKept(plat::kMainAlias,
                            QStringLiteral("SELECT File FROM %1 WHERE route_name = ? AND pick_date = ? AND "
                                           "coalesce(File, '') <> '' ORDER BY rowid DESC LIMIT 1")
                                .arg(table),
                            {route, pickDate},
                            [&](QSqlQuery& q) { file = q.next() ? q.value(0).toString() : QString(); });
    QVariantList row{route, countDate, pickDate};
    for (int i = 0; i < ovex::kCountKinds; ++i)
        row.append(routeCounts.value(i));
    row << routeCounts.coinValue() << routeCounts.noteValue() << routeCounts.total()
        << (file.isEmpty() ? QVariant() : QVariant(file));
    plat::Database::runKept(
        plat::kMainAlias,
        QStringLiteral("INSERT INTO %1 (route_name, count_date, pick_date, coin1, coin2, coin5, "
                       "coin10, BN20, BN50, BN100, BN500, BN1000, total_coin, total_bn, Gran_total, "
                       "File) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(table),
        row, [](QSqlQuery&) {});
    // The earlier rows go once the new one is in: it takes a number above theirs.
    plat::Database::runKept(plat::kMainAlias,
                            QStringLiteral("DELETE FROM %1 WHERE route_name = ? AND pick_date = ? AND "
                                           "rowid < (SELECT max(rowid) FROM %1)")
                                .arg(table),
                            {route, pickDate}, [](QSqlQuery&) {});
    plat::Database::noteWrite(plat::kMainAlias, QStringLiteral("TbRoute_Sum"));
    transaction.commit();
    TbRoute_Sum->refreshWhenUsed();
}

void TDmQ740::show_route_sheet(ovex::StoredOutputs& outputs, const QString& route) {
    outputs.run(
        ovex::AfterCommit::Sheet, [this] { show_route_sheet(); }, route);
}

// The route count sheet over the job's count rows, in the report preview; returns when the preview is closed.
void TDmQ740::show_route_sheet() {
    QrCount->last();
    const QString route =
        QrCount->isEmpty() ? QString() : QrCount->fieldByName(QStringLiteral("Route_name")).asString();
    if (route.isEmpty() || !ovex::countTableHoldsOtherRoutes(route)) {
        reports::showRouteCountSheet(QrCount, ovex::mainViewWidget());
        return;
    }
    // The sheet of a route holds that route's rows only, whatever else the job's table holds.
    QrCount->setFilterConditions({{QStringLiteral("Route_Name"), route}});
    QrCount->setFiltered(true);
    try {
        reports::showRouteCountSheet(QrCount, ovex::mainViewWidget());
    } catch (...) {
        QrCount->setFiltered(false);
        QrCount->last();
        throw;
    }
    QrCount->setFiltered(false);
    QrCount->last();
}
