#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

namespace plat {
class Table;
class Timer;
} // namespace plat

// Record positions of the coin room's books in tbMoney_in_room.
enum MoneyInRoomRow {
    row_stock = 0,
    row_daily_sales = 1,
    row_exchange = 2,
    row_bank_deposit = 3,
    row_sent_to_center = 4,
    row_remaining = 5
};

// The digits 0 to 9 of a text, in order; every other character is dropped ("1,250" -> "1250", "-7" -> "7").
QString convert(const QString& text);

// Time stamp of a books export: day-month-year_hour-minute-second, no leading zeros (5-3-2010_9-7-3).
QString booksExportStamp(const QDateTime& moment);
// Full path of the export workbook of a moment: the export folder, the stamp and ".xlsx" (an xlsx workbook).
QString booksExportFileName(const QDateTime& moment);
// Worksheet name of the export of a moment: "ยอดเหรียญ" followed by the stamp.
QString booksExportSheetName(const QDateTime& moment);

// The books window: the six records of the coin room's books as a grid of entries, the day's movements typed
// into rows 1 to 4, the remaining money computed per coin kind, the new day that carries the remaining coins
// into the stock, a reset of the movements, and the export of the table to a workbook.
class Taccount : public QDialog {
    Q_OBJECT
public:
    explicit Taccount(QWidget* parent = nullptr);
    ~Taccount() override;

    // Entry of row k (0..5) and column col: 0..7 the coins (1, 2, 5, 10 baht; good then black), 8 the notes,
    // 9 the amount.
    QLineEdit* entry(int row, int col) const;
    // Edit1 .. Edit60.
    QLineEdit* editByNumber(int number) const;
    plat::Table* table() const { return Table1; }
    plat::Timer* timer() const { return Timer1; }
    bool entriesChanged() const { return FEntriesChanged; }

    // Handlers.
    void FormShow();
    void Button1Click(); // save
    void Button2Click(); // new day
    void Button4Click(); // edit
    void Button5Click(); // export
    void Button6Click(); // reset
    void Timer1Timer();  // amount column

    // Coin fields, Total_BN and Amount of row_stock as texts, in entry order (10 texts).
    QStringList load_coin();
    void show_money_on_disp(const QStringList& stock);
    // Texts of all sixty entries, Edit1 first.
    QStringList get_money_from_disp() const;
    // Rows 1 to 4 and the remaining record, in one commit; raises what stopped it (nothing stored then).
    void save_data();
    // Every non-zero coin field of row_remaining replaces the same field of row_stock.
    void carryRemainingCoins();

    // Names of the record fields shown in columns 0..8.
    static const QStringList& moneyFields();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void gotoRecord(int k);
    void setTypingEntriesEnabled(bool on);

    plat::Table* Table1;
    plat::Timer* Timer1;
    QLineEdit* m_edits[61] = {};
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* BtnExit;
    bool FEntriesChanged = false;
    // The stock's eight coin fields as this window's last save took them; empty while it saved nothing. What the
    // second edition's close carries over keeps what was counted into the stock since then.
    QList<qint64> m_stockAtSave;
};

// The open books window, if any.
extern Taccount* account;

// Opens the books window modally (maximised) and returns when it has been closed.
void openBooksWindow(QWidget* parent);
