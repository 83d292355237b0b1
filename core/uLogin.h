#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QShowEvent;

// The sign-in dialog: one attempt per showing. The outcome goes to the main window's FLoginOK and FIsAdmin.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    QLineEdit* EdtUser = nullptr;
    QLineEdit* EdtPassword = nullptr;
    QPushButton* BtnOK = nullptr;

    // True when the user table holds a row of that name whose stored password verifies the typed one; the
    // matching row is left current in the data module's QrLogin.
    bool check_password(const QString& userName, const QString& password);

    void BtnOKClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TfrmLogin* frmLogin;
