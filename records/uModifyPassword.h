#pragma once

#include "records/ReferenceList.h"

class QPushButton;

// The sign-in accounts: user name, password and level ("admin" or "user"). A stored password is never shown:
// its column shows a fixed mask, and a password typed into it is stored only in its protected form. A new or
// changed password needs at least 8 characters, and a row without a password is never posted.
// While a row is being added or edited the grid stays on that row: it cannot be left, deleted or typed past
// until Save or Cancel decides on it, and a row that Save refuses stays with its values and the cursor on its
// password. Outside Add and Edit the grid takes no typing.
class TfrmPassword : public TReferenceList {
    Q_OBJECT
public:
    explicit TfrmPassword(QWidget* parent = nullptr);
    ~TfrmPassword() override;

    QPushButton* RzBitBtn1 = nullptr; // edit the current user

    void AddBtnClick() override;
    void RzBitBtn1Click();
    void SaveBtnClick() override;
    void CancelBtnClick() override;

    // The row being added or edited (0-based among the grid's rows), or -1 when none is.
    int pendingRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The buttons that depend on whether a row is pending.
    void settleButtons();
    // The grid's focus and cursor on the pending row's password.
    void focusPassword();
};

// The window while it exists; nullptr otherwise.
extern TfrmPassword* frmPassword;

// What the password column shows for every row.
QString passwordMask();

// The text the password column stores for what was typed into it: the protected form, or an empty text when
// nothing was typed (the stored password then stays as it is).
QString storedPasswordFor(const QString& typed);

// Opens the window modally and returns when it is closed.
void openUserListWindow(QWidget* parent);
