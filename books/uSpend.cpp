/*
 * Handles paying money out of the room's stock: advances to staff, drawn from a fund, and payouts
 * to accounting, counted coin by coin and note by note. The books functions do all table reads and
 * writes; TfrmSpend builds its two tabs with fixed geometry and calls them from its handlers.
 * After each save the window reloads its stock displays, and most handlers run inside guarded so
 * that an exception ends up in the default error box. A window's datasets are opened by FormShow
 * on its first show, before any handler reads them. The global frmSpend and the reference-list
 * opener are shared by every window.
 */
#include "books/uSpend.h"

#include "core/Rollback.h"
#include "core/WriteFailure.h"

#include "core/RoomStock.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/DropDownComboBox.h"
#include "platform/Errors.h"
#include "reports/PayoutSlips.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>

// Points at the first TfrmSpend constructed while none is recorded. The destructor clears it only
// when that same window goes, so a second window opened alongside never takes its place.
TfrmSpend* frmSpend = nullptr;

namespace books {

namespace {

// The two stock tables keep one record per coin kind and per note kind, in table order. The k-th
// record matches the k-th entry of the amounts that readStock returns and lowerStock takes.
const QString kCoinStockTable = QStringLiteral("TbCoin_in_room");
const QString kNoteStockTable = QStringLiteral("TbBanknote_in_room");
const QString kPayTable = QStringLiteral("TbPay");
// Only the first record of this table is used. savePayout overwrites it with the branch of each
// payout, and lastBranchCode reads it back to fill the branch box.
const QString kOfficeTable = QStringLiteral("TbOffice_name");
// Only the first record is used: price holds the fund's size and id holds the last advance number
// handed out.
const QString kFundTable = QStringLiteral("spend_source");
const QString kAdvanceTable = QStringLiteral("spend_adv");

// Builds a map from field name to value for one record. It goes by column position, so the names
// and values stay paired even for fields of a query.
QVariantMap rowAt(plat::DataSet& data, int row) {
    QVariantMap map;
    const QStringList names = data.fieldNames();
    for (int c = 0; c < names.size(); ++c)
        map.insert(names.at(c), data.value(row, c));
    return map;
}

// Returns every record as a map, in the dataset's order; an empty dataset gives an empty list.
QList<QVariantMap> allRows(plat::DataSet& data) {
    QList<QVariantMap> rows;
    for (int r = 0; r < data.recordCount(); ++r)
        rows.append(rowAt(data, r));
    return rows;
}

// Always returns exactly records values. Records past the end of the table read as 0 and are not
// created, and records beyond the count are ignored. For example, a table holding 3 records read
// for 5 gives its three values followed by 0, 0.
QList<int> readStock(const QString& table, int records) {
    plat::Table stock(plat::kMainAlias, table);
    stock.open();
    QList<int> values;
    stock.first();
    // On eof the cursor stays put, so every remaining slot is padded with 0.
    for (int k = 0; k < records; ++k) {
        if (stock.eof()) {
            values.append(0);
            continue;
        }
        values.append(stock.fieldByName(QStringLiteral("value")).asInteger());
        stock.next();
    }
    return values;
}

// Lowers the first records of a stock table by the amounts, creating missing records at 0 first.
void lowerStock(const QString& table, const QList<int>& amounts) {
    plat::Table stock(plat::kMainAlias, table);
    stock.open();
    // Missing records are appended at 0 before anything is read, so that both loops below have a
    // record to stand on for every amount.
    while (stock.recordCount() < amounts.size()) {
        stock.append();
        stock.fieldByName(QStringLiteral("value")).setAsInteger(0);
        stock.post();
    }
    // Every value is read before the first one is written.
    QList<int> values;
    stock.first();
    for (int k = 0; k < amounts.size(); ++k, stock.next())
        values.append(stock.fieldByName(QStringLiteral("value")).asInteger());
    stock.first();
    // Each record becomes its read value less its amount. A stock of 10 with an amount of 3 is
    // stored as 7; the value is not checked against 0 here.
    for (int k = 0; k < amounts.size(); ++k, stock.next()) {
        stock.edit();
        stock.fieldByName(QStringLiteral("value")).setAsInteger(values.at(k) - amounts.at(k));
        stock.post();
    }
}

} // namespace

// The order is coins first, then notes, matching PayoutEntry::amounts and the window's amountEdits
// by index. savePayout writes amount i into field i.
const QStringList& payAmountFields() {
    static const QStringList fields = {
        QStringLiteral("PayCoin1"),  QStringLiteral("PayCoin2"), QStringLiteral("PayCoin5"),
        QStringLiteral("PayCoin10"), QStringLiteral("PayBN20"),  QStringLiteral("PayBN50"),
        QStringLiteral("PayBN100"),  QStringLiteral("PayBN500"), QStringLiteral("PayBN1000")};
    return fields;
}

QList<int> readCoinStock() {
    return readStock(kCoinStockTable, kCoinKinds);
}

QList<int> readNoteStock() {
    return readStock(kNoteStockTable, kNoteKinds);
}

// Joins with a slash: branch ST and department AC give ST/AC. It is stored in PayNum, which
// findPayouts looks up.
QString payoutSlipNumber(const QString& branch, const QString& department) {
    return branch + QLatin1Char('/') + department;
}

// Writes one TbPay record holding every amount and the day, lowers each coin and note stock record
// and the room total by the same amounts, and stores the branch as the last one used. All of this
// happens between opening the transaction and its commit at the end.
void savePayout(const PayoutEntry& entry, const QDate& day) {
    // A payout moves money out of three tables; it lands in all of them or in none.
    plat::Transaction transaction;

    plat::Table pay(plat::kMainAlias, kPayTable);
    pay.open();
    pay.append();
    // The sum of all nine amounts, in 64 bits. It is the figure taken off the room total.
    qint64 sum = 0;
    for (int i = 0; i < int(entry.amounts.size()); ++i) {
        pay.fieldByName(payAmountFields().at(i)).setAsInteger(entry.amounts.at(size_t(i)));
        sum += entry.amounts.at(size_t(i));
    }
    pay.fieldByName(QStringLiteral("PDate")).setAsString(plat::dateText(day));
    pay.fieldByName(QStringLiteral("ReturnStatus")).setAsString(QStringLiteral("1"));
    pay.fieldByName(QStringLiteral("AmountDay")).setAsString(QStringLiteral("0"));
    // The slip number is built from branch and department only, so payouts by the same branch and
    // department share a number. findPayouts tells them apart by day.
    pay.fieldByName(QStringLiteral("PayNum")).setAsString(payoutSlipNumber(entry.branch, entry.department));
    pay.fieldByName(QStringLiteral("Loginname")).setAsString(QString());
    pay.fieldByName(QStringLiteral("Department")).setAsString(entry.department);
    pay.fieldByName(QStringLiteral("Comment")).setAsString(entry.comment);
    pay.post();

    // The first kCoinKinds amounts go to the coin stock and the next kNoteKinds amounts to the
    // note stock, in the order of payAmountFields.
    QList<int> coins, notes;
    for (int i = 0; i < kCoinKinds; ++i)
        coins.append(entry.amounts.at(size_t(i)));
    for (int i = 0; i < kNoteKinds; ++i)
        notes.append(entry.amounts.at(size_t(kCoinKinds + i)));
    lowerStock(kCoinStockTable, coins);
    lowerStock(kNoteStockTable, notes);

    // Only the room total is lowered: the coin and note fields of the stock record stay as they are.
    ovex::lowerMoneyInRoom(sum);

    plat::Table office(plat::kMainAlias, kOfficeTable);
    office.open();
    // The first payout creates the single office record; each later one edits it.
    if (office.isEmpty()) {
        office.append();
    } else {
        office.first();
        office.edit();
    }
    office.fieldByName(QStringLiteral("Office_name")).setAsString(entry.branch);
    office.fieldByName(QStringLiteral("SN")).setAsString(QString());
    office.post();

    transaction.commit();
}

// Returns ST while no payout has stored a branch yet.
QString lastBranchCode() {
    plat::Table office(plat::kMainAlias, kOfficeTable);
    office.open();
    if (office.isEmpty())
        return QStringLiteral("ST");
    office.first();
    return office.fieldByName(QStringLiteral("Office_name")).asString();
}

// Returns the last record in table order, taken as the latest payout, or an empty map when TbPay
// is empty. The print button relies on this after a save.
QVariantMap lastPayout() {
    plat::Table pay(plat::kMainAlias, kPayTable);
    pay.open();
    if (pay.isEmpty())
        return {};
    return rowAt(pay, pay.recordCount() - 1);
}

// Matches PDate and PayNum exactly. The day goes through plat::dateText, as savePayout stores it,
// so both sides use the same text form.
QList<QVariantMap> findPayouts(const QDate& day, const QString& slipNumber) {
    plat::Query query(plat::kMainAlias,
                      QStringLiteral("select * from TbPay where PDate = :PDate and PayNum = :PayNum"));
    query.setParam(QStringLiteral("PDate"), plat::dateText(day));
    query.setParam(QStringLiteral("PayNum"), slipNumber);
    query.open();
    return allRows(query);
}

// Puts a single comma before the last three characters: 12500 gives 12,500, and 999 comes back
// unchanged.
QString fundComma(const QString& text) {
    if (text.size() <= 3)
        return text;
    return text.left(text.size() - 3) + QLatin1Char(',') + text.right(3);
}

// Pads the number to five digits: branch ST, department AC and number 7 give ST-AC-00007.
QString advanceCode(const QString& branch, const QString& department, int number) {
    return branch + QLatin1Char('-') + department + QLatin1Char('-') +
           QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
}

bool fundExists() {
    plat::Table fund(plat::kMainAlias, kFundTable);
    fund.open();
    return !fund.isEmpty();
}

// With no fund record it throws the same conversion error as a failed integer conversion. Guarded
// callers show that in the error box; FormShow checks fundExists first.
int fundPrice() {
    plat::Table fund(plat::kMainAlias, kFundTable);
    fund.open();
    if (fund.isEmpty())
        throw plat::EConvertError(plat::invalidIntegerMessage(QString()));
    fund.first();
    return fund.fieldByName(QStringLiteral("price")).asInteger();
}

// Sums spend over all advances. SUM yields null when there are no advances, and that case is
// returned as 0.
int totalAdvanced() {
    plat::Query query(plat::kMainAlias, QStringLiteral("select SUM(spend) as \"SUM OF spend\" from spend_adv"));
    query.open();
    query.first();
    if (query.isEmpty())
        return 0;
    const plat::Field total = query.fieldByName(QStringLiteral("SUM OF spend"));
    return total.isNull() ? 0 : total.asInteger();
}

// Only price changes on an existing fund. id is kept, so advance numbers go on from where they
// were, and totalAdvanced still counts every earlier advance against the new price.
void saveFund(int price) {
    plat::Table fund(plat::kMainAlias, kFundTable);
    fund.open();
    if (fund.isEmpty()) {
        fund.append();
        // A new fund starts its advance numbers at 1.
        fund.fieldByName(QStringLiteral("id")).setAsInteger(0);
    } else {
        fund.first();
        fund.edit();
    }
    fund.fieldByName(QStringLiteral("price")).setAsInteger(price);
    fund.postAndRefresh();
}

// Checks the fund against everything already advanced plus this amount. It then takes the next
// number from the fund's id and appends the advance record, with the fund's price, this amount and
// what is left of the fund. A NotEnough result writes nothing. It throws, like fundPrice, when
// there is no fund.
AdvanceResult saveAdvance(const AdvanceEntry& entry, const QDateTime& at, QVariantMap* saved) {
    plat::Table fund(plat::kMainAlias, kFundTable);
    fund.open();
    if (fund.isEmpty())
        throw plat::EConvertError(plat::invalidIntegerMessage(QString()));
    fund.first();
    const int price = fund.fieldByName(QStringLiteral("price")).asInteger();
    // For example, a price of 10000, 7000 already advanced and a new 2500 leave 500. A new 3500
    // would leave -500, so the method returns NotEnough before anything is written.
    const int remaining = price - (totalAdvanced() + entry.amount);
    if (remaining < 0)
        return AdvanceResult::NotEnough;

    // After saveFund creates a fund, id is 0, so the first advance gets number 1 and the code
    // suffix 00001. The raised id is posted before the advance record is appended.
    const int number = fund.fieldByName(QStringLiteral("id")).asInteger() + 1;
    fund.edit();
    fund.fieldByName(QStringLiteral("id")).setAsInteger(number);
    fund.postAndRefresh();

    plat::Table advances(plat::kMainAlias, kAdvanceTable);
    advances.open();
    advances.append();
    // source keeps the fund's price at the moment of the advance, and amount keeps what was left
    // of the fund after it.
    advances.fieldByName(QStringLiteral("source")).setAsInteger(price);
    advances.fieldByName(QStringLiteral("spend")).setAsInteger(entry.amount);
    advances.fieldByName(QStringLiteral("amount")).setAsInteger(remaining);
    advances.fieldByName(QStringLiteral("spend_date")).setAsString(plat::dateText(at.date()));
    advances.fieldByName(QStringLiteral("spend_time")).setAsString(plat::timeText(at.time()));
    advances.fieldByName(QStringLiteral("spend_code")).setAsString(advanceCode(entry.branch, entry.department, number));
    advances.fieldByName(QStringLiteral("receive_name")).setAsString(entry.requester);
    advances.fieldByName(QStringLiteral("comment")).setAsString(entry.comment);
    advances.postAndRefresh();
    // saved is optional. When given, it receives the last record after the refresh, taken as the
    // advance just added, which previewAdvanceSlip then uses.
    if (saved)
        *saved = rowAt(advances, advances.recordCount() - 1);
    return AdvanceResult::Saved;
}

// Selects by time of day only, trimmed, so advances of other days saved at the same stored time
// come back too.
QList<QVariantMap> advancesAtTime(const QString& spendTime) {
    plat::Query query(plat::kMainAlias, QStringLiteral("select * from spend_adv where spend_time = :spend_time"));
    query.setParam(QStringLiteral("spend_time"), spendTime.trimmed());
    query.open();
    return allRows(query);
}

// Skips a name only when it equals the one just before it, so duplicates that are not adjacent
// stay. Because previous starts empty, leading rows with an empty name are skipped as well.
QStringList distinctRunNames(const QString& sql, const QString& field) {
    plat::Query query(plat::kMainAlias, sql);
    query.open();
    QStringList names;
    QString previous;
    for (query.first(); !query.eof(); query.next()) {
        const QString name = query.fieldByName(field).asString();
        if (name == previous)
            continue;
        names.append(name);
        previous = name;
    }
    return names;
}

} // namespace books

namespace {

// One opener is shared by every window. It stays empty until setReferenceListOpener sets it, and
// openReferenceList then does nothing.
std::function<void(SpendReferenceList, QWidget*)>& referenceListOpener() {
    static std::function<void(SpendReferenceList, QWidget*)> opener;
    return opener;
}

// Shown in the fund labels until show_price or FormShow fills them.
const QString kUnset = QStringLiteral("      -      ");

// Places the widget at a fixed position, not in a layout. This is why buildHeader and resizeEvent
// move and size the widgets themselves.
QLabel* label(QWidget* parent, const QString& text, int x, int y, int w = 120, int h = 24) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

QLineEdit* lineEdit(QWidget* parent, const QString& name, int x, int y, int w = 120, int h = 24) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y, w, h);
    return e;
}

// An amount entry takes digits only, up to nine (whatever fits a count field): a key the amount would refuse
// (a minus, a letter) is not taken, so no conversion box opens while the user types.
QLineEdit* amountEdit(QWidget* parent, const QString& name, int x, int y, int w = 120, int h = 24) {
    QLineEdit* e = lineEdit(parent, name, x, y, w, h);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), e));
    return e;
}

// Auto-default is turned off so that Enter in this dialog's entries never presses a button. Enter
// is used instead to move between amounts and to save the fund entry.
QPushButton* button(QWidget* parent, const QString& name, const QString& text, int x, int y, int w = 140, int h = 32) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, h);
    b->setAutoDefault(false);
    return b;
}

// Runs a handler the way the application's event delivery does: an exception ends the handler and is shown
// in the default error box.
template <typename Fn> void guarded(Fn fn) {
    try {
        fn();
    } catch (...) {
        plat::handleException();
    }
}

// A memo's text with the line breaks the system's stored texts use (CR LF); the editor itself gives LF.
QString storedText(const QPlainTextEdit* memo) {
    QString text = memo->toPlainText();
    // CRLF is first folded to LF so that no existing CR is doubled: a\r\nb becomes a\nb and then
    // a\r\nb again, never a\r\r\nb.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

} // namespace

// Sets the opener for all windows, including those already open.
void TfrmSpend::setReferenceListOpener(const std::function<void(SpendReferenceList, QWidget*)>& opener) {
    referenceListOpener() = opener;
}

// Builds the header and both tabs. No dataset is opened here; that waits for FormShow on the first
// show.
TfrmSpend::TfrmSpend(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSpend"));
    // Closing the window deletes it. openSpendWindow deletes it sooner itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral(" ข้อมูลการเบิกจ่าย"));
    // At the top left corner; as large as a 1024 x 768 screen, where it opens maximised.
    plat::placeWindow(this, QRect(0, 0, 1032, 746));

    // Both datasets are children of the dialog and go with it. m_roomStock feeds DBEdit1, and
    // m_advances feeds DBGrid1 and show_price.
    m_roomStock = new plat::Table(plat::kMainAlias, QStringLiteral("tbMoney_in_room"), this);
    m_advances = new plat::Table(plat::kMainAlias, QStringLiteral("spend_adv"), this);

    buildHeader();
    auto* advancePage = new QWidget;
    advancePage->setObjectName(QStringLiteral("TabSheet1"));
    auto* accountingPage = new QWidget;
    accountingPage->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(advancePage, QStringLiteral("นำจ่ายสำหรับพนักงาน(Adv.)"));
    PageControl1->addTab(accountingPage, QStringLiteral("นำจ่ายสำหรับแผนกบัญชี(KWB.)"));
    buildAdvanceTab(advancePage);
    buildAccountingTab(accountingPage);
    PageControl1->setCurrentIndex(0);
    // Connected after the tabs are added and the current index is set, so building the tabs does
    // not fire the label update.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });

    if (!frmSpend)
        frmSpend = this;
}

TfrmSpend::~TfrmSpend() {
    if (frmSpend == this)
        frmSpend = nullptr;
}

// Builds the menu, the title and date labels, the three drop-down boxes and the tab widget, then
// makes room for the menu bar's real height.
void TfrmSpend::buildHeader() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* menu = bar->addMenu(QStringLiteral("เมนู"));
    menu->setObjectName(QStringLiteral("N1"));
    QAction* n2 = menu->addAction(QStringLiteral("รหัสสาขา"));
    n2->setObjectName(QStringLiteral("N2"));
    QAction* n3 = menu->addAction(QStringLiteral("รหัสแผนก"));
    n3->setObjectName(QStringLiteral("N3"));
    QAction* n6 = menu->addAction(QStringLiteral("รายชื่อผู้ขอเบิก"));
    n6->setObjectName(QStringLiteral("N6"));
    QAction* n5 = bar->addAction(QStringLiteral("ยอดตั้งเบิก"));
    n5->setObjectName(QStringLiteral("N5"));
    QAction* n4 = bar->addAction(QStringLiteral("จบการทำงาน"));
    n4->setObjectName(QStringLiteral("N4"));
    // The three lists go through the shared opener, so they open nothing until one is set.
    connect(n2, &QAction::triggered, this, [this] { openReferenceList(SpendReferenceList::Branches); });
    connect(n3, &QAction::triggered, this, [this] { openReferenceList(SpendReferenceList::Departments); });
    connect(n6, &QAction::triggered, this, [this] { openReferenceList(SpendReferenceList::Requesters); });
    connect(n5, &QAction::triggered, this, [this] { N5Click(); });
    connect(n4, &QAction::triggered, this, [this] { N4Click(); });

    QLabel* title = label(this, QStringLiteral("   ข้อมูลการเบิกจ่าย เหรียญ- ธนบัตร"), 8, 30, 420, 36);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    label(this, QStringLiteral("วันที่"), 700, 36, 50);
    Label25 = label(this, QString(), 750, 36, 140);
    Label25->setObjectName(QStringLiteral("Label25"));
    Label42 = label(this, QStringLiteral("นำจ่ายสำหรับ  พนักงาน "), 8, 70, 400);
    Label42->setObjectName(QStringLiteral("Label42"));

    // Each box takes typed text but never adds it to its list, so the list stays as the last
    // refill made it.
    auto combo = [this](const QString& name, const QString& caption, int x) {
        label(this, caption, x, 100, 80);
        auto* box = new DropDownComboBox(this);
        box->setObjectName(name);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setGeometry(x + 80, 100, 180, 26);
        return box;
    };
    cb_Office_name = combo(QStringLiteral("cb_Office_name"), QStringLiteral("รหัสสาขา"), 8);
    cb_Dep_name = combo(QStringLiteral("cb_Dep_name"), QStringLiteral("รหัสแผนก"), 290);
    ComboBox1 = combo(QStringLiteral("ComboBox1"), QStringLiteral("ผู้ขอเบิก"), 572);
    // Each box is refilled from its table every time it drops down, so a name added elsewhere
    // shows on the next drop-down.
    connect(cb_Office_name, &DropDownComboBox::dropDown, this, [this] { cb_Office_nameDropDown(); });
    connect(cb_Dep_name, &DropDownComboBox::dropDown, this, [this] { cb_Dep_nameDropDown(); });
    connect(ComboBox1, &DropDownComboBox::dropDown, this, [this] { ComboBox1DropDown(); });

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(8, 136, 1016, 600);

    // The menu bar takes the height its font needs: squeezed to fewer pixels it hides its menus behind an
    // overflow button. What lies below moves down by the extra height; the pages give it up at their foot.
    const int barHeight = bar->sizeHint().height();
    bar->setGeometry(0, 0, width(), barHeight);
    // Every widget is laid out for a 24-pixel bar. A bar 30 pixels tall gives extra 6: the other
    // direct children, tabs included, move down by 6 (the tabs from y 136 to 142), and the tabs
    // shrink from 600 to 594 pixels high.
    const int extra = barHeight - 24;
    if (extra > 0) {
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child != bar)
                child->move(child->x(), child->y() + extra);
        PageControl1->resize(PageControl1->width(), PageControl1->height() - extra);
    }
}

// Builds the advance page: the amount, the three fund figures, the hidden fund entry, the comment
// and its buttons, and the hidden list of advances laid over the whole page.
void TfrmSpend::buildAdvanceTab(QWidget* page) {
    label(page, QStringLiteral("  จำนวนเงินที่เบิก  "), 20, 20, 150);
    Edit5 = amountEdit(page, QStringLiteral("Edit5"), 170, 20, 140);
    label(page, QStringLiteral(" บาท "), 315, 20, 50);
    label(page, QStringLiteral(" ยอดเงินตั้งเบิก  "), 20, 60, 150);
    Label35 = label(page, kUnset, 170, 60, 140);
    Label35->setObjectName(QStringLiteral("Label35"));
    label(page, QStringLiteral(" บาท "), 315, 60, 50);
    label(page, QStringLiteral(" รวมเงินที่เบิก    "), 20, 90, 150);
    Label37 = label(page, kUnset, 170, 90, 140);
    Label37->setObjectName(QStringLiteral("Label37"));
    label(page, QStringLiteral(" บาท "), 315, 90, 50);
    label(page, QStringLiteral(" คงเหลือ           "), 20, 120, 150);
    Label39 = label(page, kUnset, 170, 120, 140);
    Label39->setObjectName(QStringLiteral("Label39"));
    label(page, QStringLiteral(" บาท "), 315, 120, 50);

    // The fund entry and its two buttons stay hidden until the menu's fund action (N5Click) shows
    // them.
    Edit21 = amountEdit(page, QStringLiteral("Edit21"), 400, 60, 140);
    Button1 = button(page, QStringLiteral("Button1"), QStringLiteral("บันทึก"), 550, 58, 90);
    Button2 = button(page, QStringLiteral("Button2"), QStringLiteral("ยกเลิก"), 650, 58, 90);
    Edit21->hide();
    Button1->hide();
    Button2->hide();
    // Saving the fund runs guarded, so a failing write shows in the error box instead of leaving
    // the handler mid-way.
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // Enter in the fund entry saves it, as its button does.
    connect(Edit21, &QLineEdit::returnPressed, this, [this] { guarded([this] { Button1Click(); }); });

    label(page, QStringLiteral("หมายเหตุ"), 20, 170, 100);
    Memo1 = new QPlainTextEdit(page);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(120, 170, 500, 80);
    // The comment starts as a dash and is reset to one after each advance.
    Memo1->setPlainText(QStringLiteral("-"));

    RzBitBtn6 = button(page, QStringLiteral("RzBitBtn6"), QStringLiteral("บันทึก/สั่งพิมพ์"), 120, 270, 180);
    RzBitBtn5 = button(page, QStringLiteral("RzBitBtn5"), QStringLiteral("ดูรายละเอียดการเบิกเงิน"), 320, 270, 220);
    connect(RzBitBtn6, &QPushButton::clicked, this, [this] { guarded([this] { RzBitBtn6Click(); }); });
    connect(RzBitBtn5, &QPushButton::clicked, this, [this] { RzBitBtn5Click(); });

    // The panel covers the advance page's controls. It fills its background so that they don't
    // show through, and is hidden until RzBitBtn5Click raises it.
    Panel12 = new QFrame(page);
    Panel12->setObjectName(QStringLiteral("Panel12"));
    Panel12->setFrameShape(QFrame::StyledPanel);
    Panel12->setGeometry(10, 10, 990, 550);
    Panel12->setAutoFillBackground(true);
    DBGrid1 = new plat::DBGrid(Panel12);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(8, 8, 974, 490);
    DBGrid1->setColumns({{QStringLiteral("spend_date"), QStringLiteral("วันที่เบิก"), 110},
                         {QStringLiteral("spend"), QStringLiteral("ยอดเงินที่เบิก"), 120},
                         {QStringLiteral("spend_code"), QStringLiteral("เลขที่ใบเบิก"), 160},
                         {QStringLiteral("receive_name"), QStringLiteral("ผู้เบิก"), 200},
                         {QStringLiteral("comment"), QStringLiteral("หมายเหตุ"), 340}});
    // The grid shows m_advances directly. Its current record is the one DBGrid1DblClick previews.
    DBGrid1->setDataSet(m_advances);
    RzBitBtn4 = button(Panel12, QStringLiteral("RzBitBtn4"), QStringLiteral("ปิด"), 860, 508, 110);
    connect(RzBitBtn4, &QPushButton::clicked, this, [this] { RzBitBtn4Click(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { DBGrid1DblClick(); }); });
    Panel12->hide();
}

// Builds the accounting page: one row per coin or note kind, with an amount entry and the stock
// read from the room, then the comment, the slip search, the room total and the buttons.
void TfrmSpend::buildAccountingTab(QWidget* page) {
    static const std::array<const char*, 9> captions = {"เหรียญ 1 บาท",   "เหรียญ 2 บาท",   "เหรียญ 5 บาท",
                                                        "เหรียญ 10 บาท",  "ธนบัตร 20 บาท",  "ธนบัตร 50 บาท",
                                                        "ธนบัตร 100 บาท", "ธนบัตร 500 บาท", "ธนบัตร 1000 บาท"};
    // The amount entries are named Edit1 to Edit4 and Edit6 to Edit10, and the stock entries
    // Edit12 to Edit20. This skips Edit5 and Edit11, which name the advance amount and the slip
    // number, so every object name stays unique.
    static const std::array<int, 9> amountNumbers = {1, 2, 3, 4, 6, 7, 8, 9, 10};

    auto* coinGroup = new QGroupBox(QStringLiteral("  รายการจ่ายเหรียญ  "), page);
    coinGroup->setGeometry(10, 10, 490, 200);
    auto* noteGroup = new QGroupBox(QStringLiteral("  รายการรับธนบัตร  "), page);
    noteGroup->setGeometry(510, 10, 490, 230);
    for (QGroupBox* group : {coinGroup, noteGroup}) {
        label(group, QStringLiteral("จำนวนเบิก"), 150, 22, 120);
        label(group, QStringLiteral("คงเหลือ"), 330, 22, 120);
    }
    for (int i = 0; i < 9; ++i) {
        // Index i runs over all nine kinds: the first kCoinKinds go in the coin group, the rest in
        // the note group, each group's rows starting again from the top.
        QGroupBox* group = i < books::kCoinKinds ? coinGroup : noteGroup;
        const int row = i < books::kCoinKinds ? i : i - books::kCoinKinds;
        const int y = 50 + row * 34;
        label(group, QString::fromUtf8(captions.at(size_t(i))), 10, y, 130);
        QLineEdit* amount = amountEdit(group, QStringLiteral("Edit%1").arg(amountNumbers.at(size_t(i))), 150, y, 120);
        amount->setText(QStringLiteral("0"));
        label(group, QStringLiteral("บาท"), 275, y, 40);
        // The stock entries are disabled: the user cannot change them, and they are only set by
        // load_coin_in_room and load_bn_in_room.
        QLineEdit* stock = lineEdit(group, QStringLiteral("Edit%1").arg(12 + i), 330, y, 120);
        stock->setEnabled(false);
        // Both arrays are indexed like payAmountFields, which lets RzBitBtn3Click copy the entries
        // into PayoutEntry::amounts by the same index.
        amountEdits.at(size_t(i)) = amount;
        stockEdits.at(size_t(i)) = stock;
        // Every change of an amount is checked at once against that kind's stock. Enter moves the
        // focus on instead of saving.
        connect(amount, &QLineEdit::textChanged, this, [this, i] { guarded([this, i] { amountChange(i); }); });
        connect(amount, &QLineEdit::returnPressed, this, [this, i] { amountKeyPress(i); });
    }

    label(page, QStringLiteral("หมายเหตุ"), 10, 250, 90);
    M_Comment = new QPlainTextEdit(page);
    M_Comment->setObjectName(QStringLiteral("M_Comment"));
    M_Comment->setGeometry(100, 250, 400, 90);

    auto* search = new QGroupBox(page);
    search->setGeometry(510, 250, 490, 130);
    label(search, QStringLiteral("หมายเลขใบนำจ่าย"), 10, 20, 130);
    Edit11 = lineEdit(search, QStringLiteral("Edit11"), 150, 20, 200);
    Edit11->setEnabled(false);
    label(search, QStringLiteral("วันที่นำจ่าย"), 10, 55, 130);
    DateTimePicker1 = new QDateEdit(search);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setGeometry(150, 55, 200, 26);
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateTimePicker1->setDate(plat::Clock::today());
    // The date, the slip number and the print button are enabled only while CheckBox2 is ticked.
    DateTimePicker1->setEnabled(false);
    CheckBox2 = new QCheckBox(QStringLiteral("สั่งพิมพ์ใบเบิกตามหมายเลขใบนำจ่าย"), search);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setGeometry(10, 92, 400, 26);
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });

    label(page, QStringLiteral(" คงเหลือ  "), 10, 500, 80);
    DBEdit1 = new plat::DBEdit(page);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setGeometry(90, 500, 160, 26);
    // Shows the Money_in_room field of the room stock record, which savePayout lowers through
    // lowerMoneyInRoom.
    DBEdit1->setDataSet(m_roomStock);
    DBEdit1->setDataField(QStringLiteral("Money_in_room"));
    label(page, QStringLiteral("  บาท  "), 255, 500, 60);
    RzBitBtn3 = button(page, QStringLiteral("RzBitBtn3"), QStringLiteral("บันทึก"), 500, 496, 140);
    RzBitBtn2 = button(page, QStringLiteral("RzBitBtn2"), QStringLiteral("พิมพ์ใบนำจ่าย"), 650, 496, 160);
    RzBitBtn1 = button(page, QStringLiteral("RzBitBtn1"), QStringLiteral("Exit"), 820, 496, 140);
    // Printing stays off until a payout is saved or the slip search is ticked.
    RzBitBtn2->setEnabled(false);
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { guarded([this] { RzBitBtn3Click(); }); });
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { guarded([this] { RzBitBtn2Click(); }); });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
}

// Keeps the bar and tabs tied to the window size, beyond the fixed geometry given when the widgets
// were built.
void TfrmSpend::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The menu bar and the tabs take the window's width and the tabs its height below the header, so that
    // a window made to fit a smaller screen shows their edges.
    if (auto* bar = findChild<QMenuBar*>(QStringLiteral("MainMenu1"), Qt::FindDirectChildrenOnly))
        bar->resize(width(), bar->height());
    if (PageControl1)
        PageControl1->resize(qMin(1016, width() - 2 * PageControl1->x()), height() - PageControl1->y());
}

// m_shown keeps FormShow to the first show, so hiding and showing the window again does not reopen
// its datasets.
void TfrmSpend::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        guarded([this] { FormShow(); });
    }
}

// Fills the date, opens both datasets before the stock and fund displays read them, loads the
// stock entries, restores the last branch, and fills the fund figures only when a fund exists.
void TfrmSpend::FormShow() {
    Label25->setText(plat::Clock::today().toString(QStringLiteral("dd-MM-yyyy")));
    m_roomStock->open();
    m_roomStock->first();
    DBEdit1->reload();
    m_advances->open();
    load_coin_in_room();
    load_bn_in_room();
    // The last branch stored by a payout, or ST when there is none.
    cb_Office_name->setEditText(books::lastBranchCode());
    // The price is shown here as well, since show_price returns early while no advance exists and
    // would leave Label35 unset.
    if (books::fundExists()) {
        Label35->setText(QLatin1Char(' ') + books::fundComma(QString::number(books::fundPrice())) + QLatin1Char(' '));
        show_price();
    }
}

// Coin stock goes into the first kCoinKinds stock entries; load_bn_in_room fills the rest after
// them.
void TfrmSpend::load_coin_in_room() {
    const QList<int> values = books::readCoinStock();
    for (int i = 0; i < books::kCoinKinds; ++i)
        stockEdits.at(size_t(i))->setText(QString::number(values.at(i)));
}

void TfrmSpend::load_bn_in_room() {
    const QList<int> values = books::readNoteStock();
    for (int i = 0; i < books::kNoteKinds; ++i)
        stockEdits.at(size_t(books::kCoinKinds + i))->setText(QString::number(values.at(i)));
}

// Refreshes the advances first, so that a new advance counts. Only the price gets a comma: a price
// of 10000 with 7500 advanced shows 10,000, 7500 and 2500.
void TfrmSpend::show_price() {
    m_advances->refresh();
    if (m_advances->isEmpty())
        return;
    const int price = books::fundPrice();
    const int total = books::totalAdvanced();
    Label35->setText(QLatin1Char(' ') + books::fundComma(QString::number(price)) + QLatin1Char(' '));
    Label37->setText(QLatin1Char(' ') + QString::number(total) + QLatin1Char(' '));
    Label39->setText(QLatin1Char(' ') + QString::number(price - total) + QLatin1Char(' '));
}

// Checks an amount as it is typed against the stock shown beside it. An amount above that stock is
// reset to 0. The reset changes the text again, and 0 then passes the check.
void TfrmSpend::amountChange(int index) {
    QLineEdit* amountEdit = amountEdits.at(size_t(index));
    // An entry emptied while typing is checked once it holds a number again.
    if (amountEdit->text().isEmpty())
        return;
    const int amount = plat::StrToInt(amountEdit->text());
    // The stock is read from the stock entry, not the table, so the check uses the value from the
    // last load.
    const int stock = plat::StrToInt(stockEdits.at(size_t(index))->text());
    // An amount below 0 would put money back into the room's stock.
    if (amount < 0) {
        plat::ShowWarning(books::kNegativePayout, this);
        amountEdit->setText(QStringLiteral("0"));
        amountEdit->setFocus();
        return;
    }
    // For example, a stock of 12 with an amount of 15 shows the warning and sets the entry back to
    // 0.
    if (stock < amount) {
        plat::ShowWarning(QStringLiteral("ยอดเงินไม่พอจ่าย"), this);
        amountEdit->setText(QStringLiteral("0"));
        amountEdit->setFocus();
    }
}

// With kCoinKinds 4 and kNoteKinds 5, Enter on index 3 wraps to 0, and on index 8 wraps to 4, the
// first note entry.
void TfrmSpend::amountKeyPress(int index) {
    // Enter moves round the amounts of one group: the coins, or the notes.
    int next;
    if (index < books::kCoinKinds)
        next = (index + 1) % books::kCoinKinds;
    else
        next = books::kCoinKinds + (index - books::kCoinKinds + 1) % books::kNoteKinds;
    amountEdits.at(size_t(next))->setFocus();
}

// Only the header label follows the tab; the drop-down boxes and their text are shared by both
// tabs.
void TfrmSpend::PageControl1Change() {
    Label42->setText(PageControl1->currentIndex() == 0 ? QStringLiteral("นำจ่ายสำหรับ  พนักงาน(Adv.)")
                                                       : QStringLiteral("นำจ่ายสำหรับ  แผนกบัญชี(KWB)"));
}

// Ticking turns on the search by slip number and date and the print button. Unticking turns the
// print button off again, even right after a save.
void TfrmSpend::CheckBox2Click() {
    const bool on = CheckBox2->isChecked();
    Edit11->setEnabled(on);
    DateTimePicker1->setEnabled(on);
    RzBitBtn2->setEnabled(on);
    if (on)
        Edit11->setFocus();
}

// Saves the amounts on the accounting page as one payout, then clears the entries and reloads the
// stock shown.
void TfrmSpend::RzBitBtn3Click() {
    // Only the department is required; the branch may be empty and is still stored.
    if (cb_Dep_name->currentText().isEmpty()) {
        plat::ShowWarning(QStringLiteral("กรุณาใส่หมายเลขใบเบิก"), this);
        return;
    }
    books::PayoutEntry entry;
    // Stops at the first amount below 0, focusing that entry, before anything is written.
    for (size_t i = 0; i < entry.amounts.size(); ++i) {
        entry.amounts.at(i) = plat::StrToInt(amountEdits.at(i)->text());
        if (entry.amounts.at(i) < 0) {
            plat::ShowWarning(books::kNegativePayout, this);
            amountEdits.at(i)->setFocus();
            return;
        }
    }
    entry.branch = cb_Office_name->currentText();
    entry.department = cb_Dep_name->currentText();
    entry.comment = storedText(M_Comment);
    try {
        books::savePayout(entry, plat::Clock::today());
    } catch (...) {
        // Nothing of the payout was stored: the entries stay as typed for another try.
        ovex::rereadAfterRollback({m_roomStock});
        ovex::tellWriteFailure(ovex::WriteAction::Payout, QString(), this);
        return;
    }

    // The room record is refreshed so that DBEdit1 shows the lowered total.
    m_roomStock->refresh();
    m_roomStock->first();
    DBEdit1->reload();
    // Each reset fires amountChange with 0 against the stock still shown; the stock entries are
    // reloaded just after.
    for (QLineEdit* amount : amountEdits)
        amount->setText(QStringLiteral("0"));
    cb_Dep_name->setEditText(QString());
    M_Comment->clear();
    // Enabled so that the payout just saved can be printed: with the search unticked,
    // RzBitBtn2Click prints lastPayout.
    RzBitBtn2->setEnabled(true);
    load_coin_in_room();
    load_bn_in_room();
    // The next payout begins at its amounts; a second Enter is no save of the emptied form.
    plat::focusAfterSave(amountEdits.at(0));
}

// Prints either the payouts matching the searched day and slip number or the last payout alone,
// then turns the print button off until the next save or tick.
void TfrmSpend::RzBitBtn2Click() {
    QList<QVariantMap> rows;
    if (CheckBox2->isChecked()) {
        // Every payout of that day with the number is printed together, since one number is shared
        // by all payouts of a branch and department.
        rows = books::findPayouts(DateTimePicker1->date(), Edit11->text());
    } else {
        const QVariantMap last = books::lastPayout();
        if (!last.isEmpty())
            rows.append(last);
    }
    if (rows.isEmpty()) {
        // Nothing to print: the slip number or date can be corrected and the print tried again.
        plat::ShowWarning(QStringLiteral("ไม่พบข้อมูลใบนำจ่าย"), this);
        return;
    }
    reports::showPayoutSlip(rows, this);
    RzBitBtn2->setEnabled(false);
    load_coin_in_room();
    load_bn_in_room();
}

void TfrmSpend::RzBitBtn1Click() {
    close();
}

void TfrmSpend::N4Click() {
    close();
}

// Shows the fund entry with its buttons. Button1Click saves and hides it, and Button2Click only
// hides it.
void TfrmSpend::N5Click() {
    Edit21->show();
    Button1->show();
    Button2->show();
    Edit21->setFocus();
}

// An empty entry leaves the fund and the entry open. Otherwise the price is saved, shown with its
// comma, and the entry is hidden.
void TfrmSpend::Button1Click() {
    if (Edit21->text().isEmpty())
        return;
    const int price = plat::StrToInt(Edit21->text());
    // Only the price label is updated here; the totals wait for show_price at the next advance.
    books::saveFund(price);
    Label35->setText(QLatin1Char(' ') + books::fundComma(QString::number(price)) + QLatin1Char(' '));
    Button2Click();
}

void TfrmSpend::Button2Click() {
    Edit21->hide();
    Button1->hide();
    Button2->hide();
}

// Saves one advance from the advance page, shows the fund figures after it and previews its slip.
// The requester may be left empty.
void TfrmSpend::RzBitBtn6Click() {
    if (Edit5->text().isEmpty() || cb_Dep_name->currentText().isEmpty()) {
        plat::ShowWarning(QStringLiteral("กรุณาใส่ข้อมูลให้ครบ"), this);
        return;
    }
    books::AdvanceEntry entry;
    entry.amount = plat::StrToInt(Edit5->text());
    // An advance below 0 would raise what is left of the fund.
    if (entry.amount < 0) {
        plat::ShowWarning(books::kNegativeAdvance, this);
        Edit5->setFocus();
        return;
    }
    entry.branch = cb_Office_name->currentText();
    entry.department = cb_Dep_name->currentText();
    entry.requester = ComboBox1->currentText();
    entry.comment = storedText(Memo1);
    QVariantMap saved;
    // NotEnough returns before anything is written, so the amount can be lowered and saved again.
    if (books::saveAdvance(entry, plat::Clock::now(), &saved) == books::AdvanceResult::NotEnough) {
        plat::ShowWarning(QStringLiteral("ยอดเงินไม่พอจ่าย"), this);
        return;
    }
    // The grid moves to its last record, taken as the advance just saved.
    m_advances->refresh();
    m_advances->last();
    Memo1->setPlainText(QStringLiteral("-"));
    show_price();
    previewAdvanceSlip(saved);
    // A second Enter pays nothing out again.
    plat::focusAfterSave(Edit5);
}

// Previews the slip of one advance along with any advance sharing its stored time. When no row has
// the chosen code, the query's order is kept.
void TfrmSpend::previewAdvanceSlip(const QVariantMap& chosen) {
    // Advances of other days given at the same time of day are selected too; the chosen one comes first.
    QList<QVariantMap> rows = books::advancesAtTime(chosen.value(QStringLiteral("spend_time")).toString());
    const QString code = chosen.value(QStringLiteral("spend_code")).toString();
    // Only the first row with a matching code moves to the front; the rest keep the query's order.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).value(QStringLiteral("spend_code")).toString() == code) {
            rows.move(i, 0);
            break;
        }
    }
    reports::showAdvanceSlip(rows, this);
}

// The advances are refreshed before the list is raised over the page, so it shows any saved since
// the window opened.
void TfrmSpend::RzBitBtn5Click() {
    m_advances->refresh();
    Panel12->show();
    Panel12->raise();
}

void TfrmSpend::RzBitBtn4Click() {
    Panel12->hide();
}

// Uses the time and code of the grid's current record, the same two fields saveAdvance's saved map
// gives previewAdvanceSlip.
void TfrmSpend::DBGrid1DblClick() {
    if (m_advances->isEmpty())
        return;
    QVariantMap chosen;
    chosen.insert(QStringLiteral("spend_time"), m_advances->fieldByName(QStringLiteral("spend_time")).asString());
    chosen.insert(QStringLiteral("spend_code"), m_advances->fieldByName(QStringLiteral("spend_code")).asString());
    previewAdvanceSlip(chosen);
}

namespace {
// The typed text is saved first and set back after, since clearing the box would drop it.
void refill(DropDownComboBox* box, const QStringList& names) {
    const QString typed = box->currentText();
    box->clear();
    box->addItems(names);
    box->setEditText(typed);
}
} // namespace

void TfrmSpend::cb_Office_nameDropDown() {
    refill(cb_Office_name, books::distinctRunNames(QStringLiteral("select Brance_Name from Brance_list"),
                                                   QStringLiteral("Brance_Name")));
}

void TfrmSpend::cb_Dep_nameDropDown() {
    refill(cb_Dep_name,
           books::distinctRunNames(QStringLiteral("select Dep_Name from Dep_list"), QStringLiteral("Dep_Name")));
}

void TfrmSpend::ComboBox1DropDown() {
    refill(ComboBox1, books::distinctRunNames(QStringLiteral("select Name from receive_name"), QStringLiteral("Name")));
}

// Does nothing while no opener has been set.
void TfrmSpend::openReferenceList(SpendReferenceList list) {
    if (referenceListOpener())
        referenceListOpener()(list, this);
}

// Runs the window modally until it closes.
void openSpendWindow(QWidget* parent) {
    QPointer<TfrmSpend> window = new TfrmSpend(parent);
    window->exec();
    // Closed: freed now rather than on the next pass of the event loop, so the caller finds frmSpend cleared.
    delete window.data();
}
