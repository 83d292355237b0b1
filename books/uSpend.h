#pragma once

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <array>
#include <functional>

class DropDownComboBox;
class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace plat {
class DBEdit;
class DBGrid;
class Table;
} // namespace plat

// Money that leaves the coin room: payouts to the accounting department out of the per-denomination stock,
// and advances to employees out of a fund set by hand. The logic that needs no window lives in namespace
// books; the window TfrmSpend calls it.
namespace books {

// The nine denominations of a payout, in the order of the stock records: coins of 1, 2, 5 and 10 baht, then
// notes of 20, 50, 100, 500 and 1000 baht.
inline constexpr int kCoinKinds = 4;
inline constexpr int kNoteKinds = 5;

// Warnings of the payout window for an amount below 0; nothing is stored.
inline const QString kNegativePayout = QStringLiteral("จำนวนเงินที่จ่ายต้องไม่ติดลบ\r\nA payout amount cannot be below 0.");
inline const QString kNegativeAdvance =
    QStringLiteral("จำนวนเงินที่เบิกต้องไม่ติดลบ\r\nThe amount of an advance cannot be below 0.");

using PayAmounts = std::array<int, 9>;

// The TbPay fields of the nine amounts, in the order above.
const QStringList& payAmountFields();

// The values of the first records of a stock table (TbCoin_in_room: 4, TbBanknote_in_room: 5), in table
// order. A record the table lacks reads as 0; a record without a value raises EConvertError.
QList<int> readCoinStock();
QList<int> readNoteStock();

// The slip number of a payout: branch code "/" department code.
QString payoutSlipNumber(const QString& branch, const QString& department);

struct PayoutEntry {
    PayAmounts amounts{};
    QString branch;
    QString department;
    QString comment;
};

// Stores one accounting payout on a day, all or nothing: appends its TbPay row, lowers each stock record by
// its amount (stock records the tables lack are created at 0 first), lowers Money_in_room of the room stock
// record by the sum, and remembers the branch code in TbOffice_name. Raises EConvertError (nothing written)
// when a stock value or Money_in_room holds no number.
void savePayout(const PayoutEntry& entry, const QDate& day);

// The branch code of the last payout; "ST" when none was remembered.
QString lastBranchCode();

// The newest payout row (every TbPay field by name); empty when there is none.
QVariantMap lastPayout();
// The payout rows of a day with a slip number, in table order.
QList<QVariantMap> findPayouts(const QDate& day, const QString& slipNumber);

// Advances. The fund label's number: a comma before the last three characters of a text longer than three.
QString fundComma(const QString& text);
// The advance code: branch "-" department "-" number with at least five digits.
QString advanceCode(const QString& branch, const QString& department, int number);

bool fundExists();
// price of the fund record; EConvertError without a fund record or value.
int fundPrice();
// Sum of every advance given; 0 while there is none.
int totalAdvanced();
// Sets the fund's price; the fund record is created (with advance number 0) when there is none.
void saveFund(int price);

struct AdvanceEntry {
    int amount = 0;
    QString branch;
    QString department;
    QString requester;
    QString comment;
};

enum class AdvanceResult { Saved, NotEnough };

// Gives one advance at a moment: refused with NotEnough (nothing written) when the sum of every advance would
// exceed the fund; otherwise takes the next advance number and appends the spend_adv row, returned in saved.
// EConvertError (nothing written) without a fund record, or when its price or number holds no value.
AdvanceResult saveAdvance(const AdvanceEntry& entry, const QDateTime& at, QVariantMap* saved = nullptr);

// The advance rows given at a time of day (any day), in table order; the time is compared without blanks
// around it.
QList<QVariantMap> advancesAtTime(const QString& spendTime);

// Names of a reference-list query's column, in order, without an entry that equals the one before it (so a
// leading empty name is dropped too).
QStringList distinctRunNames(const QString& sql, const QString& field);

} // namespace books

// Which reference list a menu item of the payout window opens.
enum class SpendReferenceList { Branches, Departments, Requesters };

// The payout window: advances on its first tab, accounting payouts on its second.
class TfrmSpend : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSpend(QWidget* parent = nullptr);
    ~TfrmSpend() override;

    // Header.
    QLabel* Label25 = nullptr;
    QLabel* Label42 = nullptr;
    DropDownComboBox* cb_Office_name = nullptr;
    DropDownComboBox* cb_Dep_name = nullptr;
    DropDownComboBox* ComboBox1 = nullptr;
    QTabWidget* PageControl1 = nullptr;

    // Accounting tab: amounts (Edit1..Edit4, Edit6..Edit10) and their stocks (Edit12..Edit20), in
    // denomination order.
    std::array<QLineEdit*, 9> amountEdits{};
    std::array<QLineEdit*, 9> stockEdits{};
    QPlainTextEdit* M_Comment = nullptr;
    QLineEdit* Edit11 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    plat::DBEdit* DBEdit1 = nullptr;
    QPushButton* RzBitBtn3 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
    QPushButton* RzBitBtn1 = nullptr;

    // Advance tab.
    QLineEdit* Edit5 = nullptr;
    QLabel* Label35 = nullptr;
    QLabel* Label37 = nullptr;
    QLabel* Label39 = nullptr;
    QLineEdit* Edit21 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* RzBitBtn6 = nullptr;
    QPushButton* RzBitBtn5 = nullptr;
    QFrame* Panel12 = nullptr;
    plat::DBGrid* DBGrid1 = nullptr;
    QPushButton* RzBitBtn4 = nullptr;

    void FormShow();
    void load_coin_in_room();
    void load_bn_in_room();
    void show_price();

    void amountChange(int index);
    void amountKeyPress(int index);
    void PageControl1Change();
    void CheckBox2Click();
    void RzBitBtn3Click();
    void RzBitBtn2Click();
    void RzBitBtn1Click();
    void N4Click();
    void N5Click();
    void Button1Click();
    void Button2Click();
    void RzBitBtn6Click();
    void RzBitBtn5Click();
    void RzBitBtn4Click();
    void DBGrid1DblClick();
    void cb_Office_nameDropDown();
    void cb_Dep_nameDropDown();
    void ComboBox1DropDown();
    void openReferenceList(SpendReferenceList list);

    // The reference list windows are opened through this (set by the program when it starts).
    static void setReferenceListOpener(const std::function<void(SpendReferenceList, QWidget*)>& opener);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildHeader();
    void buildAdvanceTab(QWidget* page);
    void buildAccountingTab(QWidget* page);
    void previewAdvanceSlip(const QVariantMap& chosen);

    plat::Table* m_roomStock = nullptr;
    plat::Table* m_advances = nullptr;
    bool m_shown = false;
};

extern TfrmSpend* frmSpend;

// Opens the payout window modally; returns when it is closed.
void openSpendWindow(QWidget* parent);
