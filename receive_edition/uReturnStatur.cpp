/*
 * Flags unpaid-back payouts as overdue when the window opens, lists the flagged ones, and lets the
 * user mark one payout's return slip as received. The constructor builds the widgets and two live
 * queries on the main alias, then calls FormCreate. That call rewrites AmountDay on every row with
 * ReturnStatus "1" and reloads Query2 with the AmountDay "1" rows. Query2 feeds the grid and is
 * reused for both the flagging pass and the list, while Query1 serves only the receipt lookup.
 */
#include "receive_edition/uReturnStatur.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Set by openReturnStatusWindow and cleared by the destructor, but only while it still points at
// that window.
TfrmReturnStatus* frmReturnStatus = nullptr;

namespace {

// A payout counts as overdue once its day of the month lies this many days or more below today's.
constexpr int kOverdueDays = 3;

const QString kSelectByReturnStatus = QStringLiteral("select * from TbPay where ReturnStatus = :ReturnStatus");
const QString kSelectByAmountDay = QStringLiteral("select * from TbPay where AmountDay = :AmountDay");

// The day of the month of a "yyyy/mm/dd" text: its characters 9 and 10.
int dayOfMonth(const QString& date) {
    return plat::StrToInt(date.mid(8, 2));
}

} // namespace

// FormCreate runs last because flagging drives Query2, which must already be bound to the grid.
// The queries take this window as parent.
TfrmReturnStatus::TfrmReturnStatus(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmReturnStatus"));
    setWindowTitle(QStringLiteral("สถานะการเบิก"));
    resize(800, 308);

    Query1 = new plat::Query(this);
    Query1->setAlias(plat::kMainAlias);
    Query1->setRequestLive(true);
    Query2 = new plat::Query(this);
    Query2->setAlias(plat::kMainAlias);
    Query2->setRequestLive(true);

    auto* group = new QGroupBox(QStringLiteral(" ลงรับใบ Return "), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    Edit1 = new QLineEdit(group);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    DateTimePicker1 = new plat::DatePicker(group);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateTimePicker1->setDate(plat::Clock::today());
    CheckBox1 = new QCheckBox(QStringLiteral("รับใบ Return"), group);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    RzBitBtn1 = new QPushButton(QStringLiteral("OK"), group);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    // OK stays disabled until CheckBox1 is ticked, so a receipt takes a deliberate tick first.
    RzBitBtn1->setEnabled(false);
    RzBitBtn3 = new QPushButton(QStringLiteral("Exit"), group);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    RzBitBtn2 = new QPushButton(this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    // This button is never shown; its handler is reached only from code, as the list refresh after
    // flagging and after a receipt.
    RzBitBtn2->setVisible(false);

    auto* groupLayout = new QGridLayout(group);
    groupLayout->addWidget(new QLabel(QStringLiteral("หมายเลขใบนำจ่าย"), group), 0, 0);
    groupLayout->addWidget(Edit1, 0, 1);
    groupLayout->addWidget(new QLabel(QStringLiteral("วันที่นำจ่าย"), group), 1, 0);
    groupLayout->addWidget(DateTimePicker1, 1, 1);
    groupLayout->addWidget(CheckBox1, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn3);
    groupLayout->addLayout(buttons, 3, 1);

    Label2 = new QLabel(QStringLiteral("ใบเบิกที่เบิกไปแล้วกิน 3 วันแต่ยังไม่มีใบ return"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: red;"));
    DBGrid1 = new plat::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setColumns({plat::DataColumn(QStringLiteral("PayNum"), QStringLiteral("หมายเลขใบนำจ่าย"), 200),
                         plat::DataColumn(QStringLiteral("PDate"), QStringLiteral("วันที่นำจ่าย"), 100)});
    // The grid shows whatever Query2 currently holds: first the status-1 rows during flagging,
    // then the overdue list.
    DBGrid1->setDataSet(Query2);

    auto* listLayout = new QVBoxLayout;
    listLayout->addWidget(Label2);
    listLayout->addWidget(DBGrid1, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(listLayout, 1);

    connect(CheckBox1, &QCheckBox::clicked, this, &TfrmReturnStatus::CheckBox1Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TfrmReturnStatus::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TfrmReturnStatus::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TfrmReturnStatus::RzBitBtn3Click);

    FormCreate();
}

TfrmReturnStatus::~TfrmReturnStatus() {
    if (frmReturnStatus == this)
        frmReturnStatus = nullptr;
}

void TfrmReturnStatus::FormCreate() {
    try {
        flagOverduePayouts();
    } catch (...) {
        // A payout date that is no date ends the flagging there; the window still opens, and the flags
        // written so far stay.
        plat::handleException();
    }
}

void TfrmReturnStatus::flagOverduePayouts() {
    // Only days of the month are compared, so month and year are ignored. For example, today day 5
    // and paid day 2 give 3, which is not below 3, so the row gets "1". Paid day 3 gives 2, so it
    // gets "0". With today day 2 and paid day 30, the difference is -28, so the row gets "0".
    const int today = dayOfMonth(plat::dateText(plat::Clock::today()));
    Query2->close();
    Query2->clearParams();
    Query2->setSql(kSelectByReturnStatus);
    Query2->setParam(QStringLiteral("ReturnStatus"), QStringLiteral("1"));
    Query2->open();
    if (Query2->isEmpty())
        return;
    // The row count is taken once before the walk, and setRecNo counts from 1. Each edited row is
    // posted and refreshed before the next one is chosen.
    const int rows = Query2->recordCount();
    for (int r = 1; r <= rows; ++r) {
        Query2->setRecNo(r);
        const int paid = dayOfMonth(Query2->fieldByName(QStringLiteral("PDate")).asString());
        Query2->edit();
        Query2->fieldByName(QStringLiteral("AmountDay"))
            .setAsString(today - paid < kOverdueDays ? QStringLiteral("0") : QStringLiteral("1"));
        Query2->postAndRefresh();
    }
    // Query2 now holds only the flagged rows, so the grid shows the overdue list.
    RzBitBtn2Click();
}

void TfrmReturnStatus::CheckBox1Click() {
    RzBitBtn1->setEnabled(CheckBox1->isChecked());
}

// Unticking first disables OK at once, whether the receipt then succeeds, is refused for an empty
// number, or finds no match.
void TfrmReturnStatus::RzBitBtn1Click() {
    CheckBox1->setChecked(false);
    CheckBox1Click();
    if (Edit1->text().isEmpty()) {
        plat::ShowWarning(QStringLiteral("กรุณาใส่หมาเลขใบนำจ่าย"), this);
        CheckBox1->setChecked(false);
        Edit1->setFocus();
        return;
    }
    Query1->close();
    Query1->setSql(QStringLiteral(
        "select * from TbPay where PDate = :PDate and PayNum = :PayNum and ReturnStatus = :ReturnStatus"));
    Query1->setParam(QStringLiteral("PDate"), plat::dateText(DateTimePicker1->date()));
    Query1->setParam(QStringLiteral("PayNum"), Edit1->text());
    Query1->setParam(QStringLiteral("ReturnStatus"), QStringLiteral("1"));
    Query1->open();
    // A wrong number, a wrong date, or an already returned payout matches nothing and ends
    // silently with no message.
    if (Query1->isEmpty())
        return;
    // Only the first matching row is updated. Setting both fields to "0" closes the payout and
    // takes it off the overdue list.
    Query1->first();
    Query1->edit();
    Query1->fieldByName(QStringLiteral("ReturnStatus")).setAsString(QStringLiteral("0"));
    Query1->fieldByName(QStringLiteral("AmountDay")).setAsString(QStringLiteral("0"));
    Query1->postAndRefresh();
    RzBitBtn1->setEnabled(false);
    RzBitBtn2Click();
}

// The list selects on AmountDay alone; a receipt clears AmountDay as well, which keeps returned
// payouts out of it.
void TfrmReturnStatus::RzBitBtn2Click() {
    Query2->close();
    Query2->clearParams();
    Query2->setSql(kSelectByAmountDay);
    Query2->setParam(QStringLiteral("AmountDay"), QStringLiteral("1"));
    Query2->open();
}

void TfrmReturnStatus::RzBitBtn3Click() {
    close();
}

// WA_DeleteOnClose frees the window after it closes; exec blocks until then.
void openReturnStatusWindow(QWidget* parent) {
    auto* window = new TfrmReturnStatus(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    frmReturnStatus = window;
    window->exec();
}
