#pragma once

#include "records/ReferenceList.h"

class QPushButton;

// The sign-in accounts: user name, password and level ("admin" or "user"). A stored password is never shown:
// its column shows a fixed mask, and a password typed into it is stored only in its protected form. A new or
// changed password needs at least 8 characters, and a row without a password is never posted.
class TfrmPassword : public TReferenceList {
    Q_OBJECT
public:
    explicit TfrmPassword(QWidget* parent = nullptr);
    ~TfrmPassword() override;

    QPushButton* RzBitBtn1 = nullptr; // edit the current user

    void AddBtnClick() override;
    void RzBitBtn1Click();
    void SaveBtnClick() override;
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
