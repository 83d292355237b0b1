/*
 * Records coin bags received for a route. The user picks the receive and service dates, a route, a
 * bag count and a collector; Save appends a row to TbBagRcv, prints a slip over the serial link
 * and brings the bag lists up to date. Adjust edits the bag count of a receipt that already exists
 * and marks it finished when that count matches the count shown in the main view. Typing a route
 * or changing the service date filters Table2 to that route's receipts for the date and loads the
 * first match into the form. The edition's rules decide whether any receipt, or only an unfinished
 * one, is found there.
 */
#include "records/uBagRcv.h"

#include "core/Edition.h"
#include "core/MainView.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/DropDownComboBox.h"
#include "platform/Errors.h"
#include "platform/SerialLink.h"
#include "records/BagReceiptFile.h"
#include "records/ReferenceList.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

// Set by openBagReceiptWindow; the destructor resets it only while it still points to the window
// being destroyed.
TfrmBag_Rcv* frmBag_Rcv = nullptr;

namespace {

// The two values written to the Status column.
const QString kFinish = QStringLiteral("finish");
const QString kNotFinish = QStringLiteral("not finish");
const QString kNoPicker = QStringLiteral("กรุณาใส่ชื่อพนักงานจัดเก็บ");
const QString kIncomplete = QStringLiteral("กรุณาใส่ข้อมูลให้ครบ");
const QString kAskAdjust = QStringLiteral("ยืนยันการปรับจำวนวนถุงกด 'Yes'\r\nต้องการยกเลิกการปรับจำวนวนถุงกด 'No'");

// Dates are stored as text with a four-digit year and a two-digit month and day, separated by
// slashes. The Pickup_date filters compare against this same text.
QString storedDate(const QDate& d) {
    return d.toString(QStringLiteral("yyyy/MM/dd"));
}

QDateEdit* datePicker(const QString& name, QWidget* parent) {
    auto* d = new plat::DatePicker(parent);
    d->setObjectName(name);
    return d;
}

DropDownComboBox* dropDownList(const QString& name, QWidget* parent) {
    auto* c = new DropDownComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // With auto-default off, Enter in a field never presses a button.
    b->setAutoDefault(false);
    b->setMinimumHeight(32);
    return b;
}

// Refills an editable drop-down list without touching the text typed into it.
void refill(DropDownComboBox* list, const QStringList& items) {
    // While the list is cleared and refilled it emits no editTextChanged, which would otherwise
    // run edt_route_nameChange's lookups on a passing empty text.
    const QSignalBlocker block(list);
    const QString text = list->currentText();
    list->clear();
    list->addItems(items);
    // Index -1 keeps any list item from replacing the typed text, which is then put back.
    list->setCurrentIndex(-1);
    list->setEditText(text);
}

} // namespace

TfrmBag_Rcv::TfrmBag_Rcv(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBag_Rcv"));
    setWindowTitle(QStringLiteral("รับถุงเหรียญ"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(460, 400);

    DateTimePicker1 = datePicker(QStringLiteral("DateTimePicker1"), this);
    DateTimePicker2 = datePicker(QStringLiteral("DateTimePicker2"), this);
    edt_route_name = dropDownList(QStringLiteral("edt_route_name"), this);
    Label6 = new QLabel(QStringLiteral("-"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    edt_bag_amount = new QLineEdit(QStringLiteral("0"), this);
    edt_bag_amount->setObjectName(QStringLiteral("edt_bag_amount"));
    cbpicker_name = dropDownList(QStringLiteral("cbpicker_name"), this);
    // The collector field starts as "-", so Save's empty check only refuses it after the user
    // clears it.
    cbpicker_name->setEditText(QStringLiteral("-"));
    RzBitBtn4 = button(QStringLiteral("RzBitBtn4"), QStringLiteral("เพิ่มชื่อเจ้าหน้าที่รับถุง"), this);
    RzBitBtn1 = button(QStringLiteral("RzBitBtn1"), QStringLiteral("บันทึก+สั่งพิมพ์"), this);
    RzBitBtn3 = button(QStringLiteral("RzBitBtn3"), QStringLiteral("ปรับจำนวนถุง"), this);
    RzBitBtn2 = button(QStringLiteral("RzBitBtn2"), QStringLiteral("Exit"), this);
    // Adjust stays off until a lookup finds a receipt.
    RzBitBtn1->setEnabled(true);
    RzBitBtn3->setEnabled(false);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("วันที่รับถุงเหรียญ"), this), row, 0);
    grid->addWidget(DateTimePicker1, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("วันที่ Service"), this), row, 0);
    grid->addWidget(DateTimePicker2, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("ชื่อ ROUTE"), this), row, 0);
    grid->addWidget(edt_route_name, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("เจ้าหน้าที่ประจำ route"), this), row, 0);
    grid->addWidget(Label6, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("จำนวนถุงที่รับ"), this), row, 0);
    grid->addWidget(edt_bag_amount, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("ถุง"), this), row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("เจ้าหน้าที่รับถุง"), this), row, 0);
    grid->addWidget(cbpicker_name, row++, 1, 1, 2);
    grid->addWidget(RzBitBtn4, row++, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn3);
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn2);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 16, 20, 16);
    v->addLayout(grid);
    v->addStretch(1);
    v->addLayout(buttons);

    // Grouping gives one row per route name. It is re-read on each drop-down.
    Query1 = new plat::Query(plat::kMainAlias,
                             QStringLiteral("select Route_Name from TbRouteDetail group by Route_Name"), this);
    Table1 = new plat::Table(plat::kMainAlias, QStringLiteral("TbRouteDetail.DB"), this);
    Table1->open();
    // Table2 and TbReceipts are two objects over the same table. Table2 carries the lookup filter
    // whose current row the form shows. TbReceipts is the one appended to and edited, with its own
    // filter and position.
    Table2 = new plat::Table(plat::kMainAlias, QStringLiteral("TbBagRcv.DB"), this);
    Table2->open();
    TbReceipts = new plat::Table(plat::kMainAlias, QStringLiteral("TbBagRcv.DB"), this);
    TbReceipts->open();
    Tbpicker_name = new plat::Table(plat::kMainAlias, QStringLiteral("Tbpicker_name.DB"), this);
    Tbpicker_name->open();

    // The drop-down rebuilds the route list. Each edit of the text, keystroke by keystroke, reruns
    // the receipt lookup.
    connect(edt_route_name, &DropDownComboBox::dropDown, this, &TfrmBag_Rcv::edt_route_nameDropDown);
    connect(edt_route_name, &QComboBox::editTextChanged, this, &TfrmBag_Rcv::edt_route_nameChange);
    // A route typed letter by letter keeps the focus; one picked from the list, or ended with Enter, hands it on
    // to the bag count.
    connect(edt_route_name, &QComboBox::activated, this, &TfrmBag_Rcv::route_chosen);
    connect(edt_route_name->lineEdit(), &QLineEdit::returnPressed, this, &TfrmBag_Rcv::route_chosen);
    // A new service date reruns the receipt lookup for the route shown.
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, &TfrmBag_Rcv::DateTimePicker2Change);
    connect(cbpicker_name, &DropDownComboBox::dropDown, this, &TfrmBag_Rcv::cbpicker_nameDropDown);
    // Enter in the bag count sends the focus back to the route, ready for the next one.
    connect(edt_bag_amount, &QLineEdit::returnPressed, this, &TfrmBag_Rcv::edt_bag_amountKeyPress);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TfrmBag_Rcv::RzBitBtn1Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TfrmBag_Rcv::RzBitBtn3Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TfrmBag_Rcv::RzBitBtn4Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TfrmBag_Rcv::RzBitBtn2Click);
}

TfrmBag_Rcv::~TfrmBag_Rcv() {
    // A newer window may already be stored in the pointer; only this window's own entry is
    // cleared.
    if (frmBag_Rcv == this)
        frmBag_Rcv = nullptr;
}

void TfrmBag_Rcv::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events sent by the window system skip FormShow, so dates the user set are not reset to
    // today.
    if (event->spontaneous())
        return;
    FormShow();
}

void TfrmBag_Rcv::FormShow() {
    const QDate today = plat::Clock::today();
    DateTimePicker1->setDate(today);
    // Setting the date is no user change of the service date.
    const QSignalBlocker block(DateTimePicker2);
    DateTimePicker2->setDate(today);
}

QString TfrmBag_Rcv::serviceDate() const {
    return storedDate(DateTimePicker2->date());
}

void TfrmBag_Rcv::edt_route_nameDropDown() {
    // Closing and reopening runs the query again, so routes added since the last drop-down appear.
    Query1->close();
    Query1->open();
    QStringList routes;
    for (Query1->first(); !Query1->eof(); Query1->next()) {
        const QString route = Query1->fieldByName(QStringLiteral("Route_Name")).asString();
        // Only a route equal to the one just before it is skipped. The grouped query already
        // returns one row per name.
        if (routes.isEmpty() || routes.last() != route)
            routes << route;
    }
    refill(edt_route_name, routes);
}

void TfrmBag_Rcv::cbpicker_nameDropDown() {
    Tbpicker_name->refresh();
    QStringList pickers;
    // Every collector name in table order, duplicates kept.
    for (Tbpicker_name->first(); !Tbpicker_name->eof(); Tbpicker_name->next())
        pickers << Tbpicker_name->fieldByName(QStringLiteral("Picker_name")).asString();
    refill(cbpicker_name, pickers);
}

void TfrmBag_Rcv::show_route_staff(const QString& route) {
    Table1->refresh();
    // When no row of the route exists, Label6 keeps whatever it showed before.
    Table1->setFilterConditions({{QStringLiteral("Route_Name"), route}});
    Table1->setFiltered(true);
    if (!Table1->isEmpty())
        Label6->setText(Table1->fieldByName(QStringLiteral("Route_opt")).asString());
}

void TfrmBag_Rcv::show_found_receipt() {
    // Reads Table2's current row, the first receipt that matched the filter.
    edt_bag_amount->setText(Table2->fieldByName(QStringLiteral("Receive_num")).asString());
    cbpicker_name->setEditText(Table2->fieldByName(QStringLiteral("Picker_name")).asString());
}

void TfrmBag_Rcv::route_chosen() {
    edt_bag_amount->setFocus();
}

void TfrmBag_Rcv::edt_route_nameChange() {
    const QString route = edt_route_name->currentText();
    show_route_staff(route);

    // Main edition: any receipt of the route for the service date, finished or not, blocks a second one. The
    // second edition finds only an open receipt and lets the route have several.
    const bool onePerRoute = ovex::edition().bagReceiptRules().oneReceiptPerRoute;
    // The refresh comes before the filter, so receipts saved meanwhile, from this window too, are
    // found.
    Table2->refresh();
    if (onePerRoute)
        Table2->setFilterConditions(
            {{QStringLiteral("Pickup_date"), serviceDate()}, {QStringLiteral("Route_name"), route}});
    else
        Table2->setFilterConditions({{QStringLiteral("Pickup_date"), serviceDate()},
                                     {QStringLiteral("Status"), kNotFinish},
                                     {QStringLiteral("Route_name"), route}});
    Table2->setFiltered(true);
    // No receipt: the count goes back to 0 and Adjust turns off. Under one receipt per route, Save
    // turns back on, since an earlier route that had a receipt turned it off.
    if (Table2->isEmpty()) {
        edt_bag_amount->setText(QStringLiteral("0"));
        RzBitBtn3->setEnabled(false);
        if (onePerRoute)
            RzBitBtn1->setEnabled(true);
        return;
    }
    show_found_receipt();
    RzBitBtn3->setEnabled(true);
    if (onePerRoute) {
        // Kept for a "No" to the adjust question. It is set only by a one-per-route lookup that
        // finds a receipt, and stays empty before one.
        FOldBagAmount = edt_bag_amount->text();
        RzBitBtn1->setEnabled(false);
    }
}

void TfrmBag_Rcv::DateTimePicker2Change() {
    const QString route = edt_route_name->currentText();
    show_route_staff(route);

    // Only a receipt still being counted can be adjusted from here.
    Table2->refresh();
    // Whatever the edition, only an unfinished receipt is found here. Save's state is left as the
    // last route lookup set it.
    Table2->setFilterConditions({{QStringLiteral("Pickup_date"), serviceDate()},
                                 {QStringLiteral("Status"), kNotFinish},
                                 {QStringLiteral("Route_name"), route}});
    Table2->setFiltered(true);
    // A date being typed keeps the focus until it is complete.
    auto* picker = qobject_cast<plat::DatePicker*>(DateTimePicker2);
    // While a date is half typed, the focus stays in the picker, but the lookup still runs for
    // each complete date it passes through.
    const bool typing = picker && picker->isTyping();
    if (Table2->isEmpty()) {
        edt_bag_amount->setText(QStringLiteral("0"));
        if (!typing)
            edt_bag_amount->setFocus();
        RzBitBtn3->setEnabled(false);
        return;
    }
    show_found_receipt();
    if (!typing)
        edt_bag_amount->setFocus();
    RzBitBtn3->setEnabled(true);
}

void TfrmBag_Rcv::edt_bag_amountKeyPress() {
    edt_route_name->setFocus();
}

void TfrmBag_Rcv::RzBitBtn1Click() {
    // An empty collector is refused before anything else is checked.
    if (cbpicker_name->currentText().isEmpty()) {
        plat::ShowWarning(kNoPicker, this);
        return;
    }
    const QString route = edt_route_name->currentText();
    const QString amountText = edt_bag_amount->text();
    // An empty route or count is refused, and the bag list is shown.
    if (route.isEmpty() || amountText.isEmpty()) {
        plat::ShowWarning(kIncomplete, this);
        if (ovex::MainView* view = ovex::mainView())
            view->showBagList();
        return;
    }
    // Converted before the append, so a bad amount leaves no half-made receipt.
    const int amount = plat::StrToInt(amountText);

    const QDateTime now = plat::Clock::now();
    // The pick time uses hyphens, for example "14-05-09". The same text goes into the file name,
    // the row and the receipt lookup below.
    const QString pickTime = now.time().toString(QStringLiteral("HH-mm-ss"));
    // The receipt's file is named by its route: a route that cannot name it is refused before anything is stored
    // or printed.
    if (!isValidBagFileName(bagReceiptFileName(route, amountText, pickTime))) {
        plat::ShowWarning(badRouteNameMessage(route), this);
        return;
    }
    const QString pickupDate = serviceDate();
    const QString receiveDate = storedDate(DateTimePicker1->date());

    plat::Table* bag = TbReceipts;
    // If any field or the post throws, the insert is cancelled so no partial row stays in the
    // table, and the error goes on to the caller.
    bag->append();
    try {
        bag->fieldByName(QStringLiteral("Route_name")).setAsString(route);
        bag->fieldByName(QStringLiteral("Pickup_date")).setAsString(pickupDate);
        bag->fieldByName(QStringLiteral("Receive_date")).setAsString(receiveDate);
        bag->fieldByName(QStringLiteral("Receive_num")).setAsInteger(amount);
        bag->fieldByName(QStringLiteral("Count_num")).setAsInteger(0);
        bag->fieldByName(QStringLiteral("Picker_name")).setAsString(cbpicker_name->currentText());
        bag->fieldByName(QStringLiteral("Bag_equ")).setAsBoolean(false);
        bag->fieldByName(QStringLiteral("Status")).setAsString(kNotFinish);
        bag->fieldByName(QStringLiteral("PICK_Time")).setAsString(pickTime);
        bag->postAndRefresh();
    } catch (...) {
        if (bag->state() == plat::DataSetState::Insert)
            bag->cancel();
        throw;
    }

    // The slip is sent only after the row is stored.
    DmQ740->VaComm3->writeText(bagReceiptSlipText(now.date(), DateTimePicker2->date(), route, amountText));

    // The appended receipt is the window's current one; the bag lists go to it where they show it.
    Bag_Rcv(route, amountText, pickTime, bagReceiptOf(bag));
    // These four fields identify the stored receipt for the data module's receipt view.
    DmQ740->showReceipt({{QStringLiteral("Route_name"), route},
                         {QStringLiteral("Pickup_date"), pickupDate},
                         {QStringLiteral("Receive_date"), receiveDate},
                         {QStringLiteral("PICK_Time"), pickTime}});

    if (ovex::MainView* view = ovex::mainView())
        view->showBagList();
    // The form now shows the stored receipt, as choosing its route would (save disabled where a route has one
    // receipt per date), and the focus leaves the save button: one press stores one receipt, a second Enter
    // stores nothing.
    edt_route_nameChange();
    plat::focusAfterSave(edt_bag_amount);
}

void TfrmBag_Rcv::RzBitBtn3Click() {
    // With noRestoresAmount, "No" puts back the count loaded by the last lookup that found a
    // receipt under one receipt per route, or an empty text if there was none.
    if (!plat::AskYesNo(kAskAdjust, this)) {
        if (ovex::edition().bagReceiptRules().noRestoresAmount)
            edt_bag_amount->setText(FOldBagAmount);
        return;
    }
    const QString route = edt_route_name->currentText();
    const QString amountText = edt_bag_amount->text();
    if (route.isEmpty() || amountText.isEmpty()) {
        plat::ShowWarning(kIncomplete, this);
        // An incomplete form turns Adjust off; the next lookup that finds a receipt turns it on
        // again.
        RzBitBtn3->setEnabled(false);
        return;
    }

    const QString pickupDate = serviceDate();
    // The first receipt of the route and service date in table order.
    plat::Table* bag = TbReceipts;
    bag->refresh();
    bag->setFilterConditions({{QStringLiteral("Pickup_date"), pickupDate}, {QStringLiteral("Route_name"), route}});
    // The filter has no Status condition, so a finished receipt of the route and date can be the
    // one edited.
    bag->setFiltered(true);
    if (bag->isEmpty())
        return; // the receipt has gone meanwhile

    // The count is converted before edit(), so a bad number throws while the row is still
    // untouched.
    const int amount = plat::StrToInt(amountText);
    bag->edit();
    try {
        // The receive date becomes today's date, not the date in DateTimePicker1.
        bag->fieldByName(QStringLiteral("Receive_date")).setAsString(storedDate(plat::Clock::today()));
        bag->fieldByName(QStringLiteral("Pickup_date")).setAsString(pickupDate);
        bag->fieldByName(QStringLiteral("Route_name")).setAsString(route);
        bag->fieldByName(QStringLiteral("Receive_num")).setAsInteger(amount);
        bag->fieldByName(QStringLiteral("Bag_equ")).setAsBoolean(false);
        bag->postAndRefresh();
    } catch (...) {
        if (bag->state() == plat::DataSetState::Edit)
            bag->cancel();
        throw;
    }
    // Still the current receipt: its route and service date were written as they were.
    const QString received = bag->fieldByName(QStringLiteral("Receive_num")).asString();

    QString counted;
    if (ovex::MainView* view = ovex::mainView()) {
        // With no main view, counted stays empty, so the receipt is finished only when the stored
        // count is also blank.
        view->setBagsReceived(received);
        counted = view->bagsCounted();
    }
    // The counts are compared as trimmed text: "5" and " 5 " match, but "05" and "5" do not.
    const bool finished = received.trimmed() == counted.trimmed();
    // A second edit stores the outcome of the comparison. There is no cancel around this one.
    bag->edit();
    bag->fieldByName(QStringLiteral("Bag_equ")).setAsBoolean(finished);
    bag->fieldByName(QStringLiteral("Status")).setAsString(finished ? kFinish : kNotFinish);
    bag->postAndRefresh();
    DmQ740->receiptsChanged();

    // Adjust turns off after each adjustment, until a lookup finds a receipt again.
    RzBitBtn3->setEnabled(false);
}

void TfrmBag_Rcv::RzBitBtn4Click() {
    // The drop-down reads the table afresh each time, so nothing to reload here.
    openNameList(NameList::Pickers, this);
}

void TfrmBag_Rcv::RzBitBtn2Click() {
    // The edition decides whether leaving the window also shows the list of bag receipts.
    if (ovex::edition().bagReceiptRules().exitListsOpenReceipts) {
        if (ovex::MainView* view = ovex::mainView())
            view->showBagList();
    }
    close();
}

void openBagReceiptWindow(QWidget* parent) {
    // The global points at the window for as long as it is open; its destructor clears the global
    // after close.
    frmBag_Rcv = new TfrmBag_Rcv(parent);
    frmBag_Rcv->exec(); // frees itself when it closes
}
