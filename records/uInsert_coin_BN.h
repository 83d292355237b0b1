#pragma once

#include "core/CountLimits.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QShowEvent;

// The count date a hand-entered row carries: day/month/four-digit year without leading zeros (5/1/2024).
QString handEntryCountDate(const QDate& date);

// The operator ID inside an operator pane caption ("ID: 0042" gives "0042"): the caption without its first three
// characters, blanks around it removed.
QString operatorIdFromCaption(const QString& caption);

// Moves record 0 of the room stock by the given counts (negative counts lower it): each coin total gains its
// count times the face value, the note total the notes' value; then the money in the room is written over the new
// values. Reads and writes the stored row inside the caller's transaction and refreshes the data module's stock.
void moveRoomStock(const ovex::BoothCounts& counts);

// Stores the hand-entered counts of the booth shown in the main window's booth fields: appends the count row,
// raises the room stock, advances the route's bag progress, and once all of it is committed prints the slip,
// shows a finished route's sheet and clears the booth. The row, the stock and the bag progress are written
// together or not at all: a failure before their commit raises. What fails after it (the slip, the sheet) is
// returned as the text to tell (empty when everything went out); the count is stored and the booth cleared.
QString storeHandEntry(const ovex::BoothCounts& counts);

// The hand-entry window: the nine counts of the booth in the main window's booth fields, stored on "Save".
class TfrmInsert_coin_BN : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInsert_coin_BN(QWidget* parent = nullptr);
    ~TfrmInsert_coin_BN() override;

    QLineEdit* Edit1 = nullptr;       // 1 baht coins
    QLineEdit* Edit2 = nullptr;       // 2 baht coins
    QLineEdit* Edit3 = nullptr;       // 5 baht coins
    QLineEdit* Edit4 = nullptr;       // 10 baht coins
    QLineEdit* Edit5 = nullptr;       // 20 baht notes
    QLineEdit* Edit6 = nullptr;       // 50 baht notes
    QLineEdit* Edit7 = nullptr;       // 100 baht notes
    QLineEdit* Edit8 = nullptr;       // 500 baht notes
    QLineEdit* Edit9 = nullptr;       // 1000 baht notes
    QPushButton* RzBitBtn2 = nullptr; // Save

    void FormShow();
    // Enter moves to the next edit (from the last one to Save). True when the key was used.
    bool EditKeyPress(QLineEdit* edit, int key);
    // Converts all nine counts first (a text that is no whole number raises EConvertError and nothing is
    // printed or stored), refuses counts outside the limits with a warning naming the field (the window stays
    // open), then stores them and closes the window.
    void RzBitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edits(int i) const;
};

// The window while it is open; nullptr otherwise.
extern TfrmInsert_coin_BN* frmInsert_coin_BN;

// Opens the hand-entry window modally and returns when it has closed.
void openHandEntryWindow(QWidget* parent);
