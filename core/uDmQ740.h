#pragma once

#include "core/CountingState.h"
#include "core/Edition.h"

#include <QObject>
#include <QString>
#include <functional>

namespace plat {
class Query;
class Table;
class Timer;
class SerialLink;
} // namespace plat

class TCountGuard;
class BadInputBurst;

namespace ovex {
class StoredOutputs;
} // namespace ovex

// One coin item of the counting-machine frame.
struct TCoin {
    QString Coin_name;
    QString Coin_unit;
    QString key;
    QString CountText; // count found for the item in the last frame
};

// The system's one data module: shared datasets, the three serial links, the booth and job being counted,
// and the count pipeline. Other windows use its members directly through the global DmQ740.
class TDmQ740 : public QObject {
    Q_OBJECT
public:
    explicit TDmQ740(QObject* parent = nullptr);
    ~TDmQ740() override;

    // Datasets on the alias "Q740KAVO12".
    plat::Query* QrLogin = nullptr;
    plat::Query* QrOperatorList = nullptr;
    plat::Table* TbCoin_item = nullptr;
    plat::Query* QrCount = nullptr;
    plat::Query* QrRoute_Import = nullptr;
    plat::Query* QrBoothType = nullptr;
    plat::Table* Table2 = nullptr;
    plat::Table* TbComStatus = nullptr;
    // The bag receipts as the bag lists show them and edit them (their filter and row are the lists' own). A step
    // that finds or writes a receipt of its own (a count, a job start, a route close, a bag receipt) does so
    // through a cursor of its own, then calls receiptsChanged() or showReceipt().
    plat::Table* TbBag = nullptr;
    plat::Table* TbMoney_in_room = nullptr;
    plat::Table* Tbworking_route = nullptr;
    plat::Table* TbRoute_Sum = nullptr;

    // Serial links: counting machine, keypad, external printer.
    plat::SerialLink* VaComm1 = nullptr;
    plat::SerialLink* VaComm2 = nullptr;
    plat::SerialLink* VaComm3 = nullptr;

    // One-shot timers.
    plat::Timer* Timer1 = nullptr; // 500 ms: keypad message parse
    plat::Timer* Timer2 = nullptr; // 1000 ms: counting machine port opening
    plat::Timer* Timer3 = nullptr; // 1000 ms: keypad port opening
    plat::Timer* Timer4 = nullptr; // 100 ms: clearing of the main window's booth fields
    plat::Timer* Timer5 = nullptr; // 1000 ms: external printer port opening
    plat::Timer* Timer6 = nullptr; // 1000 ms: test frame processing
    // Every minute: what was committed is copied from the write-ahead log into the database file, so that a copy
    // of the file alone holds the day's work.
    plat::Timer* FCheckpointTimer = nullptr;

    // The running job. The job-start dialog sets it whole, and a start whose storing failed puts back the one before;
    // each count takes the operator afresh from the main window's captions.
    TJob job() const;
    void setJob(const TJob& job);
    // The job-start dialog's accepted values: the operator and the two dates with their second copies.
    void startJob(const QString& operatorId, const QString& operatorName, const QString& pickup,
                  const QString& received);
    // A job found in the stored count rows at start-up: the dates its counts take (the pending-count check), or
    // those and their second copies (the job restored from the last count row).
    void setCountDates(const QString& pickup, const QString& received);
    void restoreJobDates(const QString& pickup, const QString& received);
    // A job start whose receipts were found: its first count line starts the route's count file afresh.
    void startNewTextFile();
    // The booth being counted. The booth lookup and the keypad name it, the note dialog gives its notes, and each
    // count takes the rest from the main window's booth fields and clears it.
    TBooth booth() const;
    void setBooth(const TBooth& booth);
    // The booth entered for the next count: the keypad's note counts stay only when they came with this booth.
    void takeBooth(const QString& boothId);
    // A refused booth: it and the keypad's note counts are gone, so nothing waiting counts them.
    void forgetBooth();
    void setBoothType(const QString& boothType);
    void setLocation(const QString& location);
    // One note count as the note dialog took it (kind ovex::kBN20 to ovex::kBN1000), within the count limits.
    void setNoteCount(int kind, qint64 count);
    // Its pieces whole; a count checks them against the count limits before anything is stored.
    ovex::BoothCounts counts() const;
    // A count's money added to the stored room stock (record 0, which other windows and programs write too),
    // and the new values kept.
    void addCountsToRoomStock(const ovex::BoothCounts& counts);
    // The next save rewrites the current count row instead of appending one (the count correction); every save
    // clears it, and a caller whose save failed clears it itself.
    bool editMode() const;
    void setEditMode(bool on);
    int FRecordIndex = 0;
    // The line of the count row appended last, waiting for its commit.
    bool FCountLinePending = false;
    bool FCountLineWritten = false;
    ovex::CountFileLine FCountLine;
    qint64 FCountOutputs = 0; // the record of the line and slip still to go out (0: none)
    // Frame and keypad message gathering.
    bool FInFrame = false;
    QString FQ740Frame;
    QString FKeyPadChunk;
    QString FKeyPadMessage;
    // Port-enabled flags as last applied.
    bool FQ740PortEnabled = false;
    bool FKeyPadPortEnabled = false;
    bool FPrinterPortEnabled = false;
    QString FAppDir;
    int FCoinItemCount = 0;
    TCoin FCoinItems[5];
    // When the coin items were last read: the write count of their table and the file's data version then.
    bool FCoinItemsRead = false;
    quint64 FCoinItemsGeneration = 0;
    qint64 FCoinItemsVersion = 0;

    // Creation handler: runs the start-up steps of the data module. With totalsLater the job's totals are shown
    // from the first turn of the message loop instead of at once.
    void DataModuleCreate(bool totalsLater = false);
    // The totals put off by DataModuleCreate(true), shown now if they have not been yet.
    void showDueTotals();

    // Receipts were written through another cursor: the bag lists read them again now, each keeping its filter and
    // its row (a list whose row is being edited reads them when the edit ends).
    void receiptsChanged();
    // A receipt was added: the lists read the receipts again and go to the last receipt that all `conditions`
    // (field, value) let through; a list whose filter hides it shows every receipt from then on.
    void showReceipt(const QList<QPair<QString, QString>>& conditions);
    // The receipt a count is stored against, found through the data module's own receipt cursor (the bag lists do
    // not move): the first receipt that all `conditions` (field, value) let through. True when there is one. The
    // count row saved next takes its collector from it, and the bag progress is written to it.
    bool selectCountReceipt(const QList<QPair<QString, QString>>& conditions);
    // True when the selected receipt has all its bags counted.
    bool countReceiptFinished();

    // Coin items and small state routines.
    void Load_CoinItems();
    void clr_flag();
    void clr_coin();
    // The five note counts to 0; they then belong to no booth.
    void clr_BN();
    void load_coin_in_room();
    void load_BN_in_room();
    void show_updatedata();
    void current_grantotal();
    // The same counters after a count, the route's receipt read without moving any receipt cursor.
    void show_count_totals();
    // Sums over the job's count rows: Coin1, Coin2, Coin5, Coin10, BN20, BN50, BN100, BN500, BN1000, then Total.
    QList<qint64> jobSums();
    void Timer4Timer();

    // Serial links and their settings.
    void Q740_ApplyConfig();
    void KeyPad_ApplyConfig();
    void ExternalPrinter_ApplyConfig();
    void Timer2Timer();
    void Timer3Timer();
    void Timer5Timer();
    void VaComm1Open();
    void VaComm1Close();
    void VaComm2Open();
    void VaComm2Close();
    void VaComm3Open();
    void VaComm3Close();

    // Counting-machine frames.
    void VaComm1RxChar(int count);
    // Fills CountText of the loaded coin items from a frame body; true when items 1 to 4 all found their key.
    bool decode_Q740(const QString& frame);
    // The decoding that opens every count: clr_coin, Load_CoinItems, clr_flag, decode_Q740, then the counts of
    // items 1 to 4 into FCoin1 .. FCoin10. A missing key or a count that is no number raises EConvertError.
    void decode_frame(const QString& body);
    void Timer6Timer();
    // A frame that could not be taken: the text given, or the error being handled when it is empty. The first
    // bad frame of a burst is shown at once; the rest are counted and told together when the line has been
    // quiet (BadInputBurst). While a box is open no other frame is taken: bytes that arrive meanwhile wait on
    // the port and are gathered once it has closed.
    void show_frame_error(const QString& text = QString());
    bool frame_error_open() const;
    // Frames or keypad messages dropped because more came during a count than are held; told with the noise.
    void discard_frames(int count);
    void discard_keypad_messages(int count);
    // The bursts of bad input of the two devices.
    BadInputBurst* frameNoise();
    BadInputBurst* keypadNoise();
    // The keys of the coin items (at most five), read afresh, without changing the loaded items.
    QStringList coin_keys();
    // Keypad messages.
    void VaComm2RxChar(int count);
    void Timer1Timer();
    // Timer1's handler: the parse, its conversion error shown in a box during which no other keypad message is
    // taken or parsed.
    void keypad_parse();
    // Take one field off the front of the message being parsed.
    void GetIDData(QString& message, QString& boothID);
    void GetBNData(QString& message, const QString& fieldName, QString& countText);

    // Count pipeline.
    // The count of one frame; body = the frame after its STX and 32 header characters, ETX still at its end.
    void process_data(const QString& body);
    // Appends a count row (or, in edit mode, rewrites the current one) with the counts whole: pieces, AmountCoin,
    // AmountBN and Total all from the one value. Counts the limits refuse raise plat::EDatabaseError with the
    // limits' message and nothing is written (every entry checks them first and tells the user).
    void SaveData_To_Database(const QString& BoothID, const QString& BoothType, const QString& MapeBoothType,
                              const QString& Route_Name, const QString& Route_OptName, const QString& Location,
                              const ovex::BoothCounts& Counts, const QString& MCTYPE, const QString& Operator_Name,
                              const QString& Branch_Name, const QString& Pickup_Date, const QString& Count_Date,
                              const QString& O_id, const QString& O_name, const QString& RCV_DATE);
    void update_table_bagrcv_field_bagcount();
    // The two halves of update_table_bagrcv_field_bagcount, for a caller that stores the count and its bag
    // progress in one action: the writes (true when the route is complete; the caller adds route_sum) inside its
    // transaction, and after its commit the count sheet and the edition's completion.
    bool write_bag_progress();
    // A sheet that cannot be shown is noted in outputs, told with the rest of what failed after the commit.
    void finish_bag_progress(bool complete, ovex::StoredOutputs& outputs);
    // The edition's line of the count row appended last (see EditionBehaviour::countLine) is written only
    // once that row is committed: by SaveData_To_Database when it ran as an action of its own, otherwise by the
    // caller after its commit. A line that cannot be written is noted in outputs; the count stays stored.
    void write_count_line(ovex::StoredOutputs& outputs);
    // Once the slip of that count went out: the record that its line and slip were still to go out is cleared.
    // A slip that did not go out keeps it, for the next start to name the count again.
    void count_outputs_sent(bool slipSent = true);
    // A caller whose action failed drops the line of the row it did not store.
    void drop_count_line();
    // The route count sheet over the job's count rows, in the report preview; returns when it is closed.
    void show_route_sheet();
    // The same once the route's completion or close is committed: a sheet that cannot be shown is noted in outputs,
    // told with the rest of what failed after the commit.
    void show_route_sheet(ovex::StoredOutputs& outputs, const QString& route);
    void route_sum();
    // Count slip. False when the slip printer's open port did not take it; a port that is not open drops it
    // without notice (its pane shows it closed).
    bool print_slip(const QString& BoothID, const QString& BoothType, const QString& MapeBoothType,
                    const QString& Route_Name, const QString& Route_OptName, const QString& Location,
                    const ovex::BoothCounts& Counts, const QString& MCTYPE, const QString& OperatorID,
                    const QString& Branch_Name, const QString& Pickup_Date, const QString& Count_Date);
    QString get_boothtype(const QString& boothType);
    QString GetBootType(const QString& boothType);
    // True while a count runs (from its frame to its end); frames that decode and keypad messages arriving
    // meanwhile wait (at most q740::kMaxHeldFrames frames and keypad::kMaxHeldMessages messages) and are taken in
    // order afterwards.
    bool count_running() const;
    // Test hook: called with the name of each stage a stored count reaches ("saved", "stock", "bag progress",
    // "committed", "slip sent", "sheet shown", "done"); an empty hook removes it.
    static void setCountStageHook(const std::function<void(const QString&)>& hook);

private:
    // Room stock record 0 as last loaded.
    int FRoomC1 = 0, FRoomC2 = 0, FRoomC5 = 0, FRoomC10 = 0, FRoomTotalBN = 0;
    int FRoomCoinValue = 0, FRoomBNValue = 0;
    bool FEditMode = false;
    // The booth being counted (see booth()).
    QString FBoothID;
    QString FBoothType;
    QString FMapeBoothType;
    QString FLocation;
    QString FRouteName;
    QString FRouteOptName;
    QString FMCType;
    QString FCountDate;
    // Its pieces as the counting machine, the keypad and the note dialog gave them.
    qint64 FCoin1 = 0, FCoin2 = 0, FCoin5 = 0, FCoin10 = 0;
    qint64 FBN20 = 0, FBN50 = 0, FBN100 = 0, FBN500 = 0, FBN1000 = 0;
    // The piece of a count kind (ovex::kCoin1 to ovex::kBN1000).
    qint64& piece(int kind);
    // The booth the keypad sent the note counts with: they are offered only for a count of that booth.
    QString FBNBoothID;
    // The running job (see job()).
    QString FOperatorID;
    QString FOperatorName;
    QString FPickupDate;
    QString FReceiveDate;
    QString FJobPickupDate;
    QString FJobReceiveDate;
    bool FNewTextFile = false;

    // The count's own receipt cursor (see selectCountReceipt).
    plat::Table* FCountReceipt = nullptr;

    std::function<void()> m_dueTotals; // the totals DataModuleCreate(true) put off, until shown
    void createComponents();
    // Count pipeline pieces.
    void run_count(const QString& body);
    // Inside the save's transaction: the edition's line of the appended row fixed, with its record.
    void fix_count_line(const QString& BoothID, const QString& route, const QString& Count_Date,
                        const QString& Pickup_Date, const QString& O_id, const ovex::BoothCounts& Counts);
    void refuse_count();
    TCountGuard* countGuard();
    TCountGuard* FCountGuard = nullptr;
    BadInputBurst* FFrameNoise = nullptr;
    BadInputBurst* FKeypadNoise = nullptr;
};

extern TDmQ740* DmQ740;

namespace ovex {
// What the user is told when a device's port cannot be opened because this user may not use the device file: the
// device, its path and the group to join, in Thai, then English.
QString portPermissionMessage(const QString& thaiDevice, const QString& englishDevice, const QString& path,
                              const QString& group);
} // namespace ovex
