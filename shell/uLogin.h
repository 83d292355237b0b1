#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace plat {
class Timer;
} // namespace plat

namespace ovex {

// Failed sign-ins make the next attempt on the same user table wait: 1 s after the first, doubling with each
// further one up to 30 s, and no wait again after a success. The count and the moment of the last failure are
// kept beside the main database file, so a program started again after a failed sign-in waits as well.
class SignInDelay {
public:
    // The wait after that many failed sign-ins in a row, in milliseconds.
    static int delayAfter(int failures);
    // What is left of the wait before the next attempt on the database file, in milliseconds (0: none).
    static int remainingMs(const QString& databaseFile);
    static void recordFailure(const QString& databaseFile);
    static void recordSuccess(const QString& databaseFile);
    // The file that keeps the count for the database file.
    static QString stateFile(const QString& databaseFile);
    // At start, before the sign-in: a counter that cannot be read (junk, not a plain file, or gone although
    // counterExpected, a program having run on the database before) counts as the longest wait and is written
    // again; a new one is written. Returns the message that refuses the start when the counter cannot be
    // written, else empty.
    static QString checkAtStart(const QString& databaseFile, bool counterExpected);
};

} // namespace ovex

// The sign-in dialog: one attempt per showing. The outcome goes to the main window's FLoginOK and FIsAdmin.
// After failed sign-ins the button waits (see ovex::SignInDelay) and the dialog counts the seconds down.
// At start it comes up before the main window is made (see ovex::startProgram): it then opens where that
// window's centre will be, and an attempt asks for the main window and the data module before it is checked.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    QLineEdit* EdtUser = nullptr;
    QLineEdit* EdtPassword = nullptr;
    QPushButton* BtnOK = nullptr;
    QLabel* LblWait = nullptr; // the seconds left before the button takes an attempt

    // True when the user table holds a row of that name whose stored password verifies the typed one; the
    // matching row is left current in the data module's QrLogin. A matching row that still holds its password
    // in clear is given the protected form.
    bool check_password(const QString& userName, const QString& password);

    void BtnOKClick();

signals:
    // An attempt is about to be checked: whoever showed the sign-in before the main window was made makes it now.
    void attemptMade();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startWait(int ms);
    void waitTick();
    void showWait();

    plat::Timer* m_waitTimer = nullptr;
    int m_waitMs = 0; // left of the wait before BtnOK takes an attempt
};

extern TfrmLogin* frmLogin;
