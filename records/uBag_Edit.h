#pragma once

#include "records/uInsert_coin_BN.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QShowEvent;

// The count-correction window: the booth texts and the nine counts of the job's count row that is current in
// the data module's count query. The edits hold a copy of the row; only "Save" writes it back (slip reprinted,
// row rewritten in place, room stock moved by the change). "Exit" leaves the row and the stock as they were.
class TfrmBag_Edit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBag_Edit(QWidget* parent = nullptr);
    ~TfrmBag_Edit() override;

    QLineEdit* DBEdit1 = nullptr;     // BoothID
    QLineEdit* DBEdit2 = nullptr;     // Route_Name
    QLineEdit* DBEdit3 = nullptr;     // BoothType
    QLineEdit* DBEdit4 = nullptr;     // Route_OptName
    QLineEdit* DBEdit5 = nullptr;     // Location
    QLineEdit* DBEdit6 = nullptr;     // coin1
    QLineEdit* DBEdit7 = nullptr;     // coin2
    QLineEdit* DBEdit8 = nullptr;     // coin5
    QLineEdit* DBEdit9 = nullptr;     // coin10
    QLineEdit* DBEdit10 = nullptr;    // BN20
    QLineEdit* DBEdit11 = nullptr;    // BN50
    QLineEdit* DBEdit12 = nullptr;    // BN100
    QLineEdit* DBEdit13 = nullptr;    // BN500
    QLineEdit* DBEdit14 = nullptr;    // BN1000
    QPushButton* RzBitBtn2 = nullptr; // Save
    QPushButton* RzBitBtn3 = nullptr; // Exit

    // Takes the current count row: its texts and counts into the edits, and the values kept for the save.
    void FormShow();
    // Converts the nine counts first (a text that is no whole number raises EConvertError before anything is
    // printed or written), then reprints the slip, rewrites the row, moves the room stock and closes.
    void RzBitBtn2Click();
    void RzBitBtn3Click();

    QLineEdit* countEdit(int i) const;

    // The row as read when the window was shown.
    int FRowIndex = 0; // Index of the row being corrected
    QString FRowOperatorCaption;
    QString FRowRcvDate;
    QString FRowMapeBoothType;
    QString FRowMCType;
    QString FRowOperatorName; // the row's O_name
    QString FRowPickupDate;
    QString FRowCountDate;
    ovex::BoothCounts FStored; // the counts as stored when the window was shown

protected:
    void showEvent(QShowEvent* event) override;
};

// The window while it is open; nullptr otherwise.
extern TfrmBag_Edit* frmBag_Edit;

// Opens the correction of the count row current in the data module's count query, modally; returns when the
// window has closed.
void openCountCorrectionWindow(QWidget* parent);
