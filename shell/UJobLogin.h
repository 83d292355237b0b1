#pragma once

#include "platform/DropDownComboBox.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace plat {
class Table;
} // namespace plat

// The job-start dialog: operator, service date and bag receive date of the job. An accepted OK leaves the main
// window's FJobStarted True; every other way out leaves it False. Finished bag receipts are cleared out through
// the dialog's own receipt cursor when it is shown and when it closes; a deletion that fails is told, and the
// dialog then closes without a job and writes nothing more.
class TfrmJobLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmJobLogin(QWidget* parent = nullptr);
    ~TfrmJobLogin() override;

    DropDownComboBox* Edt_OPT_ID = nullptr; // operator ID, typed or picked
    QLineEdit* Edt_Name = nullptr;          // operator name
    QDateEdit* Edt_PICK_Date = nullptr;     // service date
    QDateEdit* Edt_Recive_Date = nullptr;   // receive date of the bags
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The dialog's own cursor on the bag receipts (unfiltered), beside the data module's shared one.
    plat::Table* TbBag = nullptr;

    void FormShow();
    void Edt_OPT_IDDropDown();
    void Edt_OPT_IDChange();
    void OkBtnClick();
    void CancelBtnClick();
    // Runs once, however the dialog is closed.
    void FormClose();
    void set_today();

    // Every way of closing (buttons, close box, Esc) ends here.
    void done(int result) override;
    // Deletes the first receipt whose status is "finish" (any letter case) that the own cursor finds. False when
    // a deletion of this dialog failed (told, and the dialog closing).
    bool delete_first_finished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_closed = false;
    bool m_writeFailed = false;
};

// The dialog while it exists; nullptr otherwise.
extern TfrmJobLogin* frmJobLogin;
