/*
 * Modal money-receive dialog. An operator picks a booth by ID, types coin and note counts, and
 * saves them either as a count row of the running job or, in room-entry mode, straight into the
 * room stock. It opens its own tables for the room stock, route detail and booth-type mapping. It
 * shows the job's count rows and the bag list from the shared DmQ740, and mirrors the stock fields
 * with thousand separators. Btn_SaveClick stores the row, the bag progress and the stock in one
 * transaction, writes the count line, slip and route outputs only after commit, then empties the
 * form through finishSave. Most handlers run through guarded, so their exceptions reach the
 * application's error box.
 */
#include "receive_edition/uReceive.h"

#include "core/CountCommit.h"
#include "core/CountSummary.h"
#include "core/Rollback.h"
#include "core/RoomStock.h"
#include "core/TextFormat.h"
#include "core/WriteFailure.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Timer.h"
#include "records/CountForm.h"
#include "records/uBagRcv.h"
#include "shell/uMain.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

// The constructor sets this to the dialog now open; the destructor clears it only while it still
// points at that dialog.
TfrmReceive* frmReceive = nullptr;

namespace {

using countform::countEdit;

// A read-only edit that shows a stored value with separators, while the bound DBEdit behind it
// stays hidden.
QLineEdit* mirror(const QString& name, QWidget* parent) {
    QLineEdit* edit = countEdit(name, parent, QString());
    edit->setReadOnly(true);
    return edit;
}

// With autoDefault off, Enter in an entry does not click a button. Enter is handled by the event
// filter instead.
QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Runs a handler of the window; an error it raises goes to the application's error box.
template <typename F> void guarded(F f) {
    // The catch-all catches any thrown type, not only std::exception.
    try {
        f();
    } catch (...) {
        plat::handleException();
    }
}

// The header keeps the job's texts either as the last count row stored them or with a blank on each side;
// a stored row carries the service date alone and the operator as the main window captions it.
QString captionOf(const QString& prefix, const QString& text) {
    // captionOf("ID: ", " 0042 ") gives "ID: 0042", and " ID: 0042 " also gives "ID: 0042", so the
    // prefix is never doubled.
    const QString t = text.trimmed();
    return t.startsWith(prefix) ? t : prefix + t;
}

} // namespace

TfrmReceive::TfrmReceive(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmReceive"));
    setWindowTitle(QStringLiteral("   ข้อมูลการรับ เหรียญ- ธนบัตร"));
    setModal(true);
    // openReceiveWindow runs exec, and the dialog deletes itself on close; its destructor then
    // clears frmReceive.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1022, 736);
    setWindowState(windowState() | Qt::WindowMaximized);

    // These tables belong to this window, apart from DmQ740's own. updateStock refreshes the
    // room-stock copy after the stored stock changes.
    TbMoney_in_room = new plat::Table(plat::kMainAlias, QStringLiteral("tbMoney_in_room.db"), this);
    TbMoney_in_room->open();
    TbRoute_detail = new plat::Table(plat::kMainAlias, QStringLiteral("TbRouteDetail.DB"), this);
    TbRoute_detail->open();
    Tbmapbooth_type = new plat::Table(plat::kMainAlias, QStringLiteral("TbMapeBoothType.DB"), this);
    Tbmapbooth_type->open();

    // Timer2 (one second) warns about an empty bag list after the dialog shows. Timer3 (two
    // seconds) checks the looked-up booth's route after an ID change. Each handler stops its timer
    // first, so one start gives one run.
    Timer2 = new plat::Timer(1000, this);
    Timer3 = new plat::Timer(2000, this);
    connect(Timer2, &plat::Timer::timeout, this, [this] { guarded([this] { Timer2Timer(); }); });
    connect(Timer3, &plat::Timer::timeout, this, [this] { guarded([this] { Timer3Timer(); }); });

    auto* root = new QVBoxLayout(this);
    MainMenu1 = new QMenuBar(this);
    N2 = MainMenu1->addAction(QStringLiteral("เริ่มงานใหม่"));
    N2->setObjectName(QStringLiteral("N2"));
    N1 = MainMenu1->addAction(QStringLiteral("รับถุงเหรียญ"));
    N1->setObjectName(QStringLiteral("N1"));
    Clear1 = MainMenu1->addAction(QStringLiteral("Clear งานค้างนับ"));
    Clear1->setObjectName(QStringLiteral("Clear1"));
    connect(N2, &QAction::triggered, this, [this] { guarded([this] { N2Click(); }); });
    connect(N1, &QAction::triggered, this, [this] { guarded([this] { N1Click(); }); });
    connect(Clear1, &QAction::triggered, this, [this] { guarded([this] { Clear1Click(); }); });
    root->setMenuBar(MainMenu1);

    // Header strip.
    auto* header = new QHBoxLayout;
    lb_date = new QLabel(this);
    lb_date->setObjectName(QStringLiteral("lb_date"));
    lb_id = new QLabel(this);
    lb_id->setObjectName(QStringLiteral("lb_id"));
    lb_name = new QLabel(this);
    lb_name->setObjectName(QStringLiteral("lb_name"));
    header->addWidget(new QLabel(QStringLiteral("วันที่Service"), this));
    header->addWidget(lb_date);
    header->addWidget(new QLabel(QStringLiteral("รหัสผู้ปฏิบัติงาน"), this));
    header->addWidget(lb_id);
    header->addWidget(new QLabel(QStringLiteral("ชื่อผู้ปฏิบัติงาน"), this));
    header->addWidget(lb_name);
    header->addStretch();
    root->addLayout(header);

    // Booth strip.
    auto* booth = new QHBoxLayout;
    edt_route = new QComboBox(this);
    edt_route->setObjectName(QStringLiteral("edt_route"));
    // The combo is editable so lookups can set its text, and disabled so the route comes only from
    // the booth lookup.
    edt_route->setEditable(true);
    edt_route->setEnabled(false);
    edt_id = countEdit(QStringLiteral("edt_id"), this, QString());
    edt_id->setAlignment(Qt::AlignLeft);
    edt_boothtype = countEdit(QStringLiteral("edt_boothtype"), this, QString());
    edt_location = countEdit(QStringLiteral("edt_location"), this, QString());
    // The location takes the room the strip has left, so that the window fits a 1024-pixel screen.
    edt_location->setMinimumWidth(120);
    edt_RouteOPT = countEdit(QStringLiteral("edt_RouteOPT"), this, QString());
    for (QLineEdit* e : {edt_boothtype, edt_location, edt_RouteOPT}) {
        e->setAlignment(Qt::AlignLeft);
        e->setEnabled(false);
    }
    auto* lRoute = new QLabel(QStringLiteral("Route"), this);
    auto* lId = new QLabel(QStringLiteral("ID"), this);
    auto* lType = new QLabel(QStringLiteral("ประเภทตู้"), this);
    auto* lLocation = new QLabel(QStringLiteral("สถานที่ติดตั้ง"), this);
    FBoothLabels = {lRoute, lId, lType, lLocation};
    booth->addWidget(lRoute);
    booth->addWidget(edt_route);
    booth->addWidget(lId);
    booth->addWidget(edt_id);
    booth->addWidget(lType);
    booth->addWidget(edt_boothtype);
    booth->addWidget(lLocation);
    booth->addWidget(edt_location, 1);
    booth->addWidget(edt_RouteOPT);
    RzBitBtn3 = button(QStringLiteral("RzBitBtn3"), QStringLiteral("รับเงินจากถุงเหรียญ"), this);
    RzBitBtn3->setEnabled(false);
    RzBitBtn2 = button(QStringLiteral("RzBitBtn2"), QStringLiteral("รับเงินเข้าห้องเหรียญ"), this);
    booth->addWidget(RzBitBtn3);
    booth->addWidget(RzBitBtn2);
    root->addLayout(booth);
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { RzBitBtn2Click(); });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { RzBitBtn3Click(); });
    // Every change of the ID text looks the booth up again.
    connect(edt_id, &QLineEdit::textChanged, this, [this] { guarded([this] { edt_idChange(); }); });
    edt_id->installEventFilter(this);

    // Entry strip.
    auto* entries = new QHBoxLayout;
    auto* coins = new QGroupBox(QStringLiteral("  รายการรับเหรียญ(เหรียญ)  "), this);
    auto* coinGrid = new QGridLayout(coins);
    // Edit1 to Edit4 take the coin counts. Edit23 down to Edit20 are created hidden and are read
    // in room-entry mode as the coin counts of the *_Black stock fields.
    QLineEdit** coinPlaces[] = {&Edit1, &Edit2, &Edit3, &Edit4};
    QLineEdit** blackPlaces[] = {&Edit23, &Edit22, &Edit21, &Edit20};
    const char* const coinFaces[] = {" 1 บาท", " 2 บาท", " 5 บาท", " 10 บาท"};
    const int blackNumbers[] = {23, 22, 21, 20};
    for (int i = 0; i < 4; ++i) {
        *coinPlaces[i] = countEdit(QStringLiteral("Edit%1").arg(i + 1), coins);
        *blackPlaces[i] = countEdit(QStringLiteral("Edit%1").arg(blackNumbers[i]), coins);
        (*blackPlaces[i])->hide();
        coinGrid->addWidget(new QLabel(QString::fromUtf8(coinFaces[i]), coins), i, 0);
        coinGrid->addWidget(*coinPlaces[i], i, 1);
        coinGrid->addWidget(new QLabel(QStringLiteral("เหรียญ"), coins), i, 2);
    }
    entries->addWidget(coins);

    auto* notes = new QGroupBox(QStringLiteral("  รายการรับธนบัตร  "), this);
    auto* noteGrid = new QGridLayout(notes);
    // Edit6_ to Edit10_ take the note counts. Edit6 to Edit10 show each count's baht value,
    // read-only.
    QLineEdit** countPlaces[] = {&Edit6_, &Edit7_, &Edit8_, &Edit9_, &Edit10_};
    QLineEdit** valuePlaces[] = {&Edit6, &Edit7, &Edit8, &Edit9, &Edit10};
    const char* const noteFaces[] = {" 20 บาท", " 50 บาท", "  100 บาท", "  500 บาท", "  1000 บาท"};
    for (int i = 0; i < 5; ++i) {
        *countPlaces[i] = countEdit(QStringLiteral("Edit%1_").arg(i + 6), notes);
        *valuePlaces[i] = countEdit(QStringLiteral("Edit%1").arg(i + 6), notes);
        (*valuePlaces[i])->setReadOnly(true);
        (*valuePlaces[i])->setEnabled(false);
        noteGrid->addWidget(new QLabel(QString::fromUtf8(noteFaces[i]), notes), i, 0);
        noteGrid->addWidget(*countPlaces[i], i, 1);
        noteGrid->addWidget(*valuePlaces[i], i, 2);
        noteGrid->addWidget(new QLabel(QStringLiteral("บาท"), notes), i, 3);
        // Index i from 0 to 4 selects BN20 to BN1000 in NoteCountChange.
        connect(*countPlaces[i], &QLineEdit::textChanged, this,
                [this, i] { guarded([this, i] { NoteCountChange(i); }); });
    }
    entries->addWidget(notes);

    auto* stock = new QGroupBox(QStringLiteral(" ยอดเหรียญประจำวันที่   "), this);
    // The stock group only displays values; nothing in it can be edited.
    stock->setEnabled(false);
    auto* stockGrid = new QGridLayout(stock);
    // Makes a hidden DBEdit bound to a field of this window's room-stock table.
    auto bound = [this, stock](const QString& name, const QString& field) {
        auto* e = new plat::DBEdit(stock);
        e->setObjectName(name);
        e->setDataSet(TbMoney_in_room);
        e->setDataField(field);
        e->hide(); // its mirror shows the value with separators
        return e;
    };
    // DBEdit1 holds Money_in_room. Its mirror Edit5 is set only by FormShow and finishSave.
    DBEdit1 = bound(QStringLiteral("DBEdit1"), QStringLiteral("Money_in_room"));
    const char* const notesFields[] = {"B20", "B50", "B100", "B500", "B1000"};
    plat::DBEdit** noteStock[] = {&DBEdit2, &DBEdit3, &DBEdit4, &DBEdit5, &DBEdit6};
    QLineEdit** noteMirrors[] = {&Edit11, &Edit12, &Edit13, &Edit14, &Edit15};
    // The five note stock mirrors are created hidden, each bound to its B-field.
    for (int i = 0; i < 5; ++i) {
        *noteStock[i] = bound(QStringLiteral("DBEdit%1").arg(i + 2), QLatin1String(notesFields[i]));
        *noteMirrors[i] = mirror(QStringLiteral("Edit%1").arg(i + 11), stock);
        (*noteMirrors[i])->hide();
    }
    const char* const coinFields[] = {"C1", "C2", "C5", "C10"};
    plat::DBEdit** coinStock[] = {&DBEdit7, &DBEdit8, &DBEdit9, &DBEdit10};
    plat::DBEdit** blackStock[] = {&DBEdit11, &DBEdit12, &DBEdit13, &DBEdit14};
    QLineEdit** coinMirrors[] = {&Edit16, &Edit17, &Edit18, &Edit19};
    QLineEdit** blackMirrors[] = {&Edit24, &Edit25, &Edit26, &Edit27};
    const char* const stockFaces[] = {" 1 บาท ", " 2 บาท ", " 5 บาท ", " 10 บาท "};
    // The notes total sits on the first grid row, spanning both columns.
    DBEdit15 = bound(QStringLiteral("DBEdit15"), QStringLiteral("Total_BN"));
    Edit28 = mirror(QStringLiteral("Edit28"), stock);
    stockGrid->addWidget(new QLabel(QStringLiteral("ยอดธนบัตร(บาท)"), stock), 0, 0);
    stockGrid->addWidget(Edit28, 0, 1, 1, 2);
    stockGrid->addWidget(new QLabel(QStringLiteral("  เหรียญดี     "), stock), 1, 1);
    stockGrid->addWidget(new QLabel(QStringLiteral("  เหรียญดำ   "), stock), 1, 2);
    // Rows 2 to 5 hold 1, 2, 5 and 10 baht, with plain coins in column 1 and the *_Black fields in
    // column 2.
    for (int i = 0; i < 4; ++i) {
        *coinStock[i] = bound(QStringLiteral("DBEdit%1").arg(i + 7), QLatin1String(coinFields[i]));
        *blackStock[i] =
            bound(QStringLiteral("DBEdit%1").arg(i + 11), QLatin1String(coinFields[i]) + QStringLiteral("_Black"));
        *coinMirrors[i] = mirror(QStringLiteral("Edit%1").arg(i + 16), stock);
        *blackMirrors[i] = mirror(QStringLiteral("Edit%1").arg(i + 24), stock);
        stockGrid->addWidget(new QLabel(QString::fromUtf8(stockFaces[i]), stock), i + 2, 0);
        stockGrid->addWidget(*coinMirrors[i], i + 2, 1);
        stockGrid->addWidget(*blackMirrors[i], i + 2, 2);
    }
    Edit5 = mirror(QStringLiteral("Edit5"), stock);
    stockGrid->addWidget(new QLabel(QStringLiteral(" รวมเงิน  "), stock), 6, 0);
    stockGrid->addWidget(Edit5, 6, 1, 1, 2);
    stockGrid->addWidget(new QLabel(QStringLiteral(" บาท "), stock), 6, 3);
    // Every stock mirror but the total follows its bound edit.
    const QList<QPair<plat::DBEdit*, QLineEdit*>> follow = {
        {DBEdit15, Edit28}, {DBEdit7, Edit16},  {DBEdit8, Edit17},  {DBEdit9, Edit18},  {DBEdit10, Edit19},
        {DBEdit11, Edit24}, {DBEdit12, Edit25}, {DBEdit13, Edit26}, {DBEdit14, Edit27}, {DBEdit2, Edit11},
        {DBEdit3, Edit12},  {DBEdit4, Edit13},  {DBEdit5, Edit14},  {DBEdit6, Edit15}};
    for (const auto& pair : follow) {
        QLineEdit* shown = pair.second;
        plat::DBEdit* source = pair.first;
        // Whenever a bound value changes, for example after the table is refreshed, its mirror is
        // rewritten with separators.
        connect(source, &QLineEdit::textChanged, this, [shown, source] { shown->setText(FillComma(source->text())); });
        // Fills each mirror once with the value already loaded.
        shown->setText(FillComma(source->text()));
    }
    entries->addWidget(stock);

    auto* actions = new QVBoxLayout;
    Btn_Save = button(QStringLiteral("Btn_Save"), QStringLiteral("Save"), this);
    RzBitBtn1 = button(QStringLiteral("RzBitBtn1"), QStringLiteral("Exit"), this);
    actions->addWidget(Btn_Save);
    actions->addWidget(RzBitBtn1);
    actions->addStretch();
    entries->addLayout(actions);
    entries->addStretch();
    root->addLayout(entries);
    connect(Btn_Save, &QPushButton::clicked, this, [this] { guarded([this] { Btn_SaveClick(); }); });
    // The filter makes Enter on Save perform a save.
    Btn_Save->installEventFilter(this);
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::close);

    // Lower area.
    auto* lower = new QHBoxLayout;
    DbgBooth = new plat::DBGrid(this);
    DbgBooth->setObjectName(QStringLiteral("DbgBooth"));
    // The count grid shows DmQ740->QrCount, the rows of the running job.
    DbgBooth->setDataSet(DmQ740->QrCount);
    DbgBooth->setColumns({plat::DataColumn(QStringLiteral("Index"), QStringLiteral("ลำดับ"), 50),
                          plat::DataColumn(QStringLiteral("BoothID"), QStringLiteral("IDตู้"), 80),
                          plat::DataColumn(QStringLiteral("BoothType"), QStringLiteral("ประเภทตู้"), 80),
                          plat::DataColumn(QStringLiteral("Route_Name"), QStringLiteral("ROUTE"), 80),
                          plat::DataColumn(QStringLiteral("Location"), QStringLiteral("สถานที่"), 200),
                          plat::DataColumn(QStringLiteral("Total"), QStringLiteral("Total"), 80)});
    // Key events on the count grid go through the filter, so the summary follows the keyboard
    // cursor.
    DbgBooth->installEventFilter(this);
    connect(DbgBooth, &QAbstractItemView::clicked, this, [this] { guarded([this] { show_Boxdata(); }); });
    lower->addWidget(DbgBooth, 3);

    auto* right = new QVBoxLayout;
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    right->addWidget(Memo1);
    auto* bagButtons = new QHBoxLayout;
    RzBitBtn4 = button(QStringLiteral("RzBitBtn4"), QStringLiteral("แก้ไข"), this);
    RzBitBtn5 = button(QStringLiteral("RzBitBtn5"), QStringLiteral("บันทึก"), this);
    RzBitBtn5->setEnabled(false);
    RzBitBtn6 = button(QStringLiteral("RzBitBtn6"), QStringLiteral("ลบ"), this);
    RzBitBtn7 = button(QStringLiteral("RzBitBtn7"), QStringLiteral("ยกเลิก"), this);
    for (QPushButton* b : {RzBitBtn4, RzBitBtn5, RzBitBtn6, RzBitBtn7})
        bagButtons->addWidget(b);
    right->addLayout(bagButtons);
    connect(RzBitBtn4, &QPushButton::clicked, this, [this] { guarded([this] { RzBitBtn4Click(); }); });
    connect(RzBitBtn5, &QPushButton::clicked, this, [this] { guarded([this] { RzBitBtn5Click(); }); });
    connect(RzBitBtn6, &QPushButton::clicked, this, [this] { guarded([this] { RzBitBtn6Click(); }); });
    connect(RzBitBtn7, &QPushButton::clicked, this, [this] { guarded([this] { RzBitBtn7Click(); }); });
    DBGrid3 = new plat::DBGrid(this);
    DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
    // The bag grid shows the shared bag table, read-only until the edit button is pressed.
    DBGrid3->setDataSet(DmQ740->TbBag);
    DBGrid3->setColumns({plat::DataColumn(QStringLiteral("Route_name"), QStringLiteral("ROUTE"), 80),
                         plat::DataColumn(QStringLiteral("Pickup_date"), QStringLiteral("วันที่Service"), 90),
                         plat::DataColumn(QStringLiteral("Receive_date"), QStringLiteral("วันที่รับถุง"), 90),
                         plat::DataColumn(QStringLiteral("Receive_num"), QStringLiteral("ยอดรับ"), 60),
                         plat::DataColumn(QStringLiteral("Count_num"), QStringLiteral("นับแล้ว"), 60),
                         plat::DataColumn(QStringLiteral("Status"), QStringLiteral("สถานะ"), 70)});
    DBGrid3->setReadOnly(true);
    // The bag list shows all its columns; the count grid takes the width left.
    DBGrid3->setMinimumWidth(DBGrid3->horizontalHeader()->length() + DBGrid3->verticalHeader()->width() +
                             2 * DBGrid3->frameWidth() + DBGrid3->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    right->addWidget(DBGrid3);
    lower->addLayout(right, 2);
    root->addLayout(lower, 1);

    // FChain sets both the Enter order and the order of the nine count texts at save: four coins,
    // then five notes from 20 to 1000 baht.
    FChain = {Edit1, Edit2, Edit3, Edit4, Edit6_, Edit7_, Edit8_, Edit9_, Edit10_};
    for (QLineEdit* e : FChain)
        e->installEventFilter(this);
    // Only the constructed dialog is published, before it is shown.
    frmReceive = this;
}

TfrmReceive::~TfrmReceive() {
    if (frmReceive == this)
        frmReceive = nullptr;
}

void TfrmReceive::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring from minimised; only
    // the program's own show runs FormShow.
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

bool TfrmReceive::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Both the press and the release of a key on the count grid refresh the summary.
    if (watched == DbgBooth && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        if (type == QEvent::KeyRelease)
            guarded([this] { show_Boxdata(); });
        else {
            // The summary follows the cursor after the grid has moved it.
            static_cast<QObject*>(DbgBooth)->event(event);
            guarded([this] { show_Boxdata(); });
            return true;
        }
    }
    // The other watched widgets act on Enter only. Each handler reports whether it used the key,
    // and an unused key goes on to the default handling.
    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        bool used = false;
        if (watched == edt_id)
            guarded([&] { used = edt_idKeyPress(key); });
        else if (watched == Btn_Save)
            guarded([&] { used = Btn_SaveKeyPress(key); });
        else if (auto* edit = qobject_cast<QLineEdit*>(watched))
            used = EditKeyPress(edit, key);
        if (used)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmReceive::FormShow() {
    edt_id->setFocus();
    // Edit11 to Edit15 pair by position with DBEdit2 to DBEdit6; the chained comparison gives that
    // position from 0 to 4.
    for (QLineEdit* shown : {Edit11, Edit12, Edit13, Edit14, Edit15}) {
        plat::DBEdit* const sources[] = {DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6};
        const int i = shown == Edit11 ? 0 : shown == Edit12 ? 1 : shown == Edit13 ? 2 : shown == Edit14 ? 3 : 4;
        shown->setText(FillComma(sources[i]->text()));
    }
    Edit16->setText(FillComma(DBEdit7->text()));
    Edit17->setText(FillComma(DBEdit8->text()));
    Edit18->setText(FillComma(DBEdit9->text()));
    Edit19->setText(FillComma(DBEdit10->text()));
    // Edit5 does not follow DBEdit1, so it is set here.
    Edit5->setText(FillComma(DBEdit1->text()));
    // Every show starts in booth mode.
    FRoomEntryMode = false;
    // The bag filter is lifted first; show_list may then set the filter the main window wants.
    DmQ740->TbBag->setFiltered(false);
    if (frmMain)
        frmMain->show_list();
    // The empty-bag check runs a second later, after the dialog is on screen.
    Timer2->start();
    plat::Query* count = DmQ740->QrCount;
    // With no count rows the header labels stay as they are. Empty labels make edt_idChange refuse
    // any booth ID.
    if (!count->isEmpty()) {
        count->last();
        lb_date->setText(count->fieldByName(QStringLiteral("Pickup_Date")).asString());
        lb_id->setText(count->fieldByName(QStringLiteral("O_id")).asString());
        lb_name->setText(count->fieldByName(QStringLiteral("O_name")).asString());
    }
}

void TfrmReceive::Timer2Timer() {
    // Stopping first keeps the timer from firing again while the warning box is open.
    Timer2->stop();
    if (DmQ740->TbBag->isEmpty())
        plat::ShowWarning(QStringLiteral("ไม่มีถุงเหรียญในระบบ\nกรุณารับถุงเหรียญเข้าระบบก่อน"), this);
}

void TfrmReceive::locateBooth(bool* found) {
    *found = TbRoute_detail->locate(QStringLiteral("BoothID"), {edt_id->text()}, plat::loCaseInsensitive);
    if (*found) {
        edt_route->setEditText(TbRoute_detail->fieldByName(QStringLiteral("Route_name")).asString());
        edt_boothtype->setText(TbRoute_detail->fieldByName(QStringLiteral("Boothtype")).asString());
        edt_location->setText(TbRoute_detail->fieldByName(QStringLiteral("Location")).asString());
        edt_RouteOPT->setText(TbRoute_detail->fieldByName(QStringLiteral("Route_opt")).asString());
    }
}

void TfrmReceive::edt_idChange() {
    if (edt_id->text().isEmpty())
        return;
    // Any empty header label means no job has started, so the typed ID is refused. Clearing the ID
    // fires this handler again, and the empty-text check returns at once.
    if (lb_date->text().isEmpty() || lb_id->text().isEmpty() || lb_name->text().isEmpty()) {
        plat::ShowWarning(QStringLiteral("ยังไม่สั่งเริ่มงานใหม่"), this);
        edt_route->setEditText(QString());
        edt_boothtype->clear();
        edt_location->clear();
        edt_RouteOPT->clear();
        edt_id->clear();
        Timer3->start();
        return;
    }
    bool found = false;
    locateBooth(&found);
    // A miss clears the booth fields so a stale booth is not kept with the new ID.
    if (!found) {
        edt_route->setEditText(QString());
        edt_boothtype->clear();
        edt_location->clear();
        edt_RouteOPT->clear();
    }
    // The route check runs after a two-second delay.
    Timer3->start();
}

bool TfrmReceive::edt_idKeyPress(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // Enter on an empty ID is used up and does nothing.
    if (edt_id->text().isEmpty())
        return true;
    bool found = false;
    locateBooth(&found);
    if (found) {
        Edit1->setFocus();
    } else {
        // An unknown booth shows "-" in three fields. The route stays empty from the lookup on
        // each keystroke, so Save refuses it.
        edt_boothtype->setText(QStringLiteral("-"));
        edt_location->setText(QStringLiteral("-"));
        edt_RouteOPT->setText(QStringLiteral("-"));
    }
    return true;
}

void TfrmReceive::Timer3Timer() {
    Timer3->stop();
    plat::Query* count = DmQ740->QrCount;
    // Without count rows, any booth's route is accepted.
    if (count->isEmpty())
        return;
    count->last();
    // The booth passes when its route equals the route of the job's last count row.
    if (count->fieldByName(QStringLiteral("Route_Name")).asString() == edt_route->currentText())
        return;
    const QString id = edt_id->text();
    plat::ShowWarning(QStringLiteral("หมายเลขตู้ ID ") + id + QStringLiteral("ไม่ได้อยู่ใน route ที่กำลังนับโปรดตรวจสอบ") +
                          QStringLiteral("\n1.ID ") + id + QStringLiteral("Route") + QStringLiteral("\n2.ID ") + id +
                          QStringLiteral(" อาจถูกจัดเก็บสลับ route"),
                      this);
    const QSignalBlocker block(edt_id); // emptying the ID is no new booth ID to look up
    edt_id->clear();
    edt_boothtype->clear();
    // clear removes the combo's items, and setEditText empties its typed text.
    edt_route->clear();
    edt_route->setEditText(QString());
    edt_RouteOPT->clear();
    edt_location->clear();
}

// Hides the booth fields and their labels together for room entry.
void TfrmReceive::setBoothStripVisible(bool visible) {
    for (QWidget* w :
         {static_cast<QWidget*>(edt_route), static_cast<QWidget*>(edt_id), static_cast<QWidget*>(edt_boothtype),
          static_cast<QWidget*>(edt_location), static_cast<QWidget*>(edt_RouteOPT)})
        w->setVisible(visible);
    for (QWidget* w : FBoothLabels)
        w->setVisible(visible);
}

// Room entry stores counts straight into the stock, without a booth, route or receipt, so the
// booth strip goes away and typing starts at 1 baht.
void TfrmReceive::RzBitBtn2Click() {
    RzBitBtn3->setEnabled(true);
    RzBitBtn2->setEnabled(false);
    FRoomEntryMode = true;
    setBoothStripVisible(false);
    Edit1->setFocus();
}

void TfrmReceive::RzBitBtn3Click() {
    RzBitBtn3->setEnabled(false);
    RzBitBtn2->setEnabled(true);
    FRoomEntryMode = false;
    setBoothStripVisible(true);
}

bool TfrmReceive::EditKeyPress(QLineEdit* edit, int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // Only the nine count entries move focus; any other edit returns false and keeps its default
    // handling.
    const int i = FChain.indexOf(edit);
    if (i < 0)
        return false;
    // After the last note count, focus moves to Save, where the next Enter saves.
    if (i + 1 < FChain.size())
        FChain[i + 1]->setFocus();
    else
        Btn_Save->setFocus();
    return true;
}

void TfrmReceive::NoteCountChange(int index) {
    QLineEdit* const counts[] = {Edit6_, Edit7_, Edit8_, Edit9_, Edit10_};
    QLineEdit* const values[] = {Edit6, Edit7, Edit8, Edit9, Edit10};
    const QString text = counts[index]->text();
    // An empty count leaves the previous value shown.
    if (text.isEmpty())
        return;
    // Only one slot of a fresh BoothCounts is set, so value gives that denomination's baht alone;
    // index 1 fills slot kBN20 + 1.
    ovex::BoothCounts typed;
    typed.n[ovex::kBN20 + index] = ovex::countFromText(text);
    const qint64 value = typed.value(ovex::kBN20 + index);
    values[index]->setText(FillComma(QString::number(value)));
}

void TfrmReceive::show_Boxdata() {
    CountSummaryInput in;
    // When the summary input cannot be read, the memo keeps its previous text.
    if (!readCountSummaryInput(DmQ740->QrCount, &in))
        return;
    Memo1->setPlainText(countSummaryLines(in).join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void TfrmReceive::RzBitBtn4Click() {
    DBGrid3->setReadOnly(false);
    // The bag table enters edit on its current row; the save and cancel buttons end it.
    DmQ740->TbBag->edit();
    RzBitBtn4->setEnabled(false);
    RzBitBtn5->setEnabled(true);
}

void TfrmReceive::RzBitBtn5Click() {
    plat::Table* bag = DmQ740->TbBag;
    // Posts only a pending edit or insert, then refreshes the table so the grid shows what is
    // stored.
    if (bag->state() == plat::DataSetState::Edit || bag->state() == plat::DataSetState::Insert)
        bag->post();
    bag->refresh();
    DBGrid3->setReadOnly(true);
    RzBitBtn4->setEnabled(true);
    RzBitBtn5->setEnabled(false);
    // A changed received or counted number can complete a route, so the main window is asked to
    // check.
    if (frmMain)
        frmMain->checkRouteCompletionSoon();
}

void TfrmReceive::RzBitBtn6Click() {
    DBGrid3->setEnabled(false);
    // On an empty table the delete is skipped.
    if (!DmQ740->TbBag->isEmpty())
        DmQ740->TbBag->deleteRecord();
    DBGrid3->setEnabled(true);
}

void TfrmReceive::RzBitBtn7Click() {
    // Drops an unposted change and returns the grid to read-only.
    DmQ740->TbBag->cancel();
    DBGrid3->setReadOnly(true);
    RzBitBtn4->setEnabled(true);
    RzBitBtn5->setEnabled(false);
}

void TfrmReceive::N2Click() {
    // The header shows the new job only once it is stored.
    if (!frmMain || !frmMain->startJob(this))
        return;
    // The blanks on each side are trimmed away by captionOf and by the trimmed service date at
    // save.
    lb_date->setText(QLatin1Char(' ') + DmQ740->job().pickupDate + QLatin1Char(' '));
    lb_id->setText(QLatin1Char(' ') + DmQ740->job().operatorId + QLatin1Char(' '));
    lb_name->setText(QLatin1Char(' ') + DmQ740->job().operatorName + QLatin1Char(' '));
    frmMain->show_list();
}

void TfrmReceive::N1Click() {
    openBagReceiptWindow(this);
}

void TfrmReceive::Clear1Click() {
    if (frmMain)
        frmMain->clearPendingCounts();
}

void TfrmReceive::load_coin_in_room() {
    // The coin fields come from the first row of this window's room-stock table.
    TbMoney_in_room->first();
    auto value = [this](const char* field) { return TbMoney_in_room->fieldByName(QLatin1String(field)).asInteger(); };
    FRoomC1 = value("C1");
    FRoomC2 = value("C2");
    FRoomC5 = value("C5");
    FRoomC10 = value("C10");
    FRoomC1Black = value("C1_Black");
    FRoomC2Black = value("C2_Black");
    FRoomC5Black = value("C5_Black");
    FRoomC10Black = value("C10_Black");
}

void TfrmReceive::load_BN_in_room() {
    TbMoney_in_room->first();
    FRoomTotalBN = TbMoney_in_room->fieldByName(QStringLiteral("Total_BN")).asInteger();
}

QString TfrmReceive::mapbooth_type() {
    // Booth type is matched case-insensitively; an unknown type maps to an empty text.
    if (Tbmapbooth_type->locate(QStringLiteral("BoothType"), {edt_boothtype->text()}, plat::loCaseInsensitive))
        return Tbmapbooth_type->fieldByName(QStringLiteral("MapeName")).asString();
    return QString();
}

void TfrmReceive::updateStock(const ovex::BoothCounts& counts) {
    ovex::BoothCounts black; // tarnished coins of 1, 2, 5 and 10 baht
    if (FRoomEntryMode) {
        // Converted before anything is written, like the nine counts.
        QLineEdit* const entries[] = {Edit23, Edit22, Edit21, Edit20};
        // The four-entry array is indexed by kCoin1 through kCoin10, so those slots must run 0 to
        // 3. Edit23 pairs with 1 baht and Edit20 with 10 baht; outside room entry, black stays
        // zero.
        for (int i = ovex::kCoin1; i <= ovex::kCoin10; ++i)
            black.n[i] = plat::StrToInt(entries[i]->text());
    }
    // The stored stock is moved, not this window's copy of it: counts and other windows write it too.
    ovex::StockChange change = ovex::stockChangeOfCounts(counts);
    change.c1Black = black.value(ovex::kCoin1);
    change.c2Black = black.value(ovex::kCoin2);
    change.c5Black = black.value(ovex::kCoin5);
    change.c10Black = black.value(ovex::kCoin10);
    // The stored stock is changed first; this window's table is then refreshed and its cached
    // fields reloaded from it.
    const ovex::StockValues stock = ovex::addToRoomStock(change);
    TbMoney_in_room->refresh();
    load_coin_in_room();
    load_BN_in_room();
    // The totals come from the returned stock, not from the reloaded table.
    FRoomCoinValue = stock.coinValue();
    FRoomBNValue = stock.notes;
}

void TfrmReceive::Btn_SaveClick() {
    TDmQ740* dm = DmQ740;
    dm->setEditMode(false);
    // Booth mode requires a route, an ID, an unfinished receipt and all nine entries. Room entry
    // skips every one of these checks.
    if (!FRoomEntryMode) {
        if (edt_route->currentText().isEmpty() || edt_id->text().isEmpty()) {
            plat::ShowWarning(QStringLiteral("บันทึกข้อมูลไม่ได้\nกรุณาใส่หมาเลขตู้"), this);
            return;
        }
        // The count's receipt is the route's first in table order, whatever its date.
        if (!dm->selectCountReceipt({{QStringLiteral("Route_name"), edt_route->currentText()}})) {
            plat::ShowWarning(QStringLiteral("ไม่พบข้อมูลในรายการนำเข้าถุงเหรียญ"), this);
            return;
        }
        // A receipt whose bags are all counted takes no further count.
        if (dm->countReceiptFinished()) {
            plat::ShowWarning(QStringLiteral("ข้อมูลครบแล้ว"), this);
            return;
        }
        // Every one of the nine entries must hold text; finishSave leaves them at "0", which
        // passes.
        for (QLineEdit* e : FChain) {
            if (e->text().isEmpty()) {
                plat::ShowWarning(QStringLiteral("ไม่สามารถบันทึกข้อมูลได้เนื่องจากมีข้อมูลบางส่วนไม่ถูกต้อง\nกรุณาตรวจสอบ"), this);
                return;
            }
        }
    }
    QStringList texts;
    for (QLineEdit* e : FChain)
        texts.append(e->text());
    // The nine texts convert in FChain order, coins before notes.
    const ovex::BoothCounts counts = ovex::countsFromTexts(texts);
    // The same limits as every other entry of a count, whether the money comes from a bag or straight into the
    // room: nothing is stored of counts they refuse.
    if (const QString refusal = ovex::countsRefusal(counts); !refusal.isEmpty()) {
        plat::ShowWarning(refusal, this);
        return;
    }

    // The count row, the bag progress and the stock are kept together or not at all: a half-stored booth would
    // show money in the room that no count row accounts for, or the reverse. Nothing leaves the program before
    // they are committed: the count line, the slip, the count sheet and the archive of a completed route follow.
    const QString countDate = plat::Clock::today().toString(QStringLiteral("yyyy/MM/dd"));
    const QString route = edt_route->currentText();
    const QString boothId = edt_id->text();
    const QString boothType = edt_boothtype->text();
    const QString routeOpt = edt_RouteOPT->text();
    const QString location = edt_location->text();
    const QString machineType = QStringLiteral("M");
    // The operator who stores the row, also on its slip (the pipeline empties its own after each count).
    const QString operatorCaption = captionOf(QStringLiteral("ID: "), lb_id->text());
    // One bag is stored once: a booth this job already counted is stored again only as another bag.
    if (!FRoomEntryMode && !ovex::confirmAnotherBag(boothId, this))
        return;
    QString mapped;
    bool routeComplete = false;
    try {
        // Everything up to commit runs inside the transaction. Any exception, including a refusal
        // from checkCountCanBeKept, goes to the catch without committing.
        plat::Transaction transaction(plat::kMainAlias);
        if (!FRoomEntryMode) {
            mapped = mapbooth_type();
            dm->SaveData_To_Database(boothId, boothType, mapped, route, routeOpt, location, counts, machineType,
                                     dm->job().operatorName, route, lb_date->text().trimmed(), countDate,
                                     operatorCaption, captionOf(QStringLiteral("Name: "), lb_name->text()),
                                     dm->job().receiveDate);
            // write_bag_progress reports whether this count completed the route; only then is the
            // route summed, in the same transaction.
            routeComplete = dm->write_bag_progress();
            if (routeComplete)
                dm->route_sum();
        }
        // The stock moves in both modes; in room entry it is the only thing written.
        updateStock(counts);
        ovex::checkCountCanBeKept(boothId);
        transaction.commit();
    } catch (...) {
        // On failure the prepared count line is dropped, and every data set, this window's stock
        // table included, is reread. The failure is told with the booth ID, and the form keeps its
        // entries so the operator can try again.
        dm->drop_count_line();
        dm->setEditMode(false);
        ovex::rereadAfterRollback({dm->QrCount, dm->TbBag, dm->TbMoney_in_room, dm->TbRoute_Sum, TbMoney_in_room});
        ovex::tellWriteFailure(FRoomEntryMode ? ovex::WriteAction::RoomReceipt : ovex::WriteAction::MoneyReceipt,
                               boothId, this);
        return;
    }
    // The shared stock table is reread only after commit, so it shows the committed values.
    dm->TbMoney_in_room->refresh();
    // Stored: what fails from here on is told as what it is, and the form is emptied as after any save, so that a
    // second save does not store the booth again.
    ovex::StoredOutputs outputs(ovex::WriteAction::MoneyReceipt, boothId);
    if (!FRoomEntryMode) {
        // After commit, the count line, the slip and the finished bag progress are written. Any
        // failure among them is collected in outputs and told once at the end.
        dm->write_count_line(outputs);
        const bool slipSent = outputs.printSlip([&] {
            return dm->print_slip(boothId, boothType, mapped, route, routeOpt, location, counts, machineType,
                                  operatorCaption.mid(3), route, dm->job().pickupDate, countDate);
        });
        dm->count_outputs_sent(slipSent);
        dm->finish_bag_progress(routeComplete, outputs);
    }
    // The form is emptied before outputs are told, so a second save cannot store the same booth
    // again.
    finishSave();
    outputs.tell(this);
}

void TfrmReceive::finishSave() {
    Edit5->setText(FillComma(DBEdit1->text()));
    edt_id->blockSignals(true); // emptying the ID is no new booth ID to look up
    edt_id->clear();
    edt_id->blockSignals(false);
    edt_boothtype->clear();
    edt_location->clear();
    edt_RouteOPT->clear();
    // Room entry goes back to the first coin count, and booth mode goes back to the ID.
    if (FRoomEntryMode)
        Edit1->setFocus();
    else
        edt_id->setFocus();
    // Counts and value displays are reset to "0", which is valid text for the next save.
    for (QLineEdit* e :
         {Edit1, Edit2, Edit3, Edit4, Edit6, Edit7, Edit8, Edit9, Edit10, Edit6_, Edit7_, Edit8_, Edit9_, Edit10_})
        e->setText(QStringLiteral("0"));
}

bool TfrmReceive::Btn_SaveKeyPress(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    Btn_SaveClick();
    // In booth mode, Enter on Save leaves focus on the ID for the next booth.
    if (!FRoomEntryMode)
        edt_id->setFocus();
    return true;
}

void openReceiveWindow(QWidget* parent) {
    auto* window = new TfrmReceive(parent);
    // exec blocks until the dialog closes; WA_DeleteOnClose then deletes it.
    window->exec();
}
