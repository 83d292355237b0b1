/*
 * Shows a fixed-size dialog that asks for a user name and password and checks them against
 * Tbpassword through the data module's QrLogin query. A showing made by the program clears the
 * main window's FLoginOK and FJobStarted and puts the focus on the name field. Enter moves the
 * focus from the name to the password to the button. The button runs the check, sets FLoginOK and
 * FIsAdmin on the main window, and closes the dialog.
 */
#include "core/uLogin.h"

#include "core/Passwords.h"
#include "core/uDmQ740.h"
#include "core/uMain.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>

// Global pointer to the dialog; the destructor resets it only when it points to the dialog being
// destroyed.
TfrmLogin* frmLogin = nullptr;

namespace {

// Draws an 18x18 green tick for the OK button's icon, on a transparent background so only the
// stroke shows.
QPixmap tickGlyph() {
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 150, 0), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(3, 9.5), QPointF(7.5, 14));
    p.drawLine(QPointF(7.5, 14), QPointF(15, 4));
    return pm;
}

} // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("รหัสผ่าน"));
    // Closing the dialog, as BtnOKClick always does, deletes it, and its destructor then clears
    // frmLogin.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(362, 138);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 14, 16, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    EdtUser = new QLineEdit(this);
    EdtUser->setObjectName(QStringLiteral("EdtUser"));
    EdtPassword = new QLineEdit(this);
    EdtPassword->setObjectName(QStringLiteral("EdtPassword"));
    EdtPassword->setEchoMode(QLineEdit::Password);
    EdtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // "*"

    BtnOK = new QPushButton(QIcon(tickGlyph()), QStringLiteral("ตกลง"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setMinimumWidth(90);
    grid->addWidget(new QLabel(QStringLiteral("User name"), this), 0, 0);
    grid->addWidget(EdtUser, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Pass word"), this), 1, 0);
    grid->addWidget(EdtPassword, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    grid->addLayout(buttons, 2, 0, 1, 2);

    // The dialog sees each key press of both fields before the fields do, so eventFilter can take
    // Enter.
    EdtUser->installEventFilter(this);
    EdtPassword->installEventFilter(this);
    connect(BtnOK, &QPushButton::clicked, this, &TfrmLogin::BtnOKClick);
}

TfrmLogin::~TfrmLogin() {
    if (frmLogin == this)
        frmLogin = nullptr;
}

void TfrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // the reset and the focus happen only when the program shows the dialog.
    if (event->spontaneous())
        return;
    if (frmMain) {
        frmMain->FLoginOK = false;
        frmMain->FJobStarted = false;
        // Centred on the main window, even before that window is on the screen.
        move(frmMain->geometry().center() - rect().center());
    }
    EdtUser->setFocus();
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter walks from the name to the password to the button; it never signs in by itself.
            if (watched == EdtUser) {
                EdtPassword->setFocus();
                return true;
            }
            if (watched == EdtPassword) {
                BtnOK->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Walks every row with that user name and returns true at the first one whose stored Upassword
// verifies, leaving that row current. A name with no rows, or with no verifying row, gives false.
bool TfrmLogin::check_password(const QString& userName, const QString& password) {
    plat::Query* q = DmQ740->QrLogin;
    q->close();
    q->setSql(QStringLiteral("select * from Tbpassword where Username = :name"));
    q->clearParams();
    q->setParam(QStringLiteral("name"), userName);
    q->open();
    q->first();
    while (!q->eof()) {
        if (ovex::verifyPassword(q->fieldByName(QStringLiteral("Upassword")).asString(), password))
            return true;
        q->next();
    }
    return false;
}

void TfrmLogin::BtnOKClick() {
    const QString user = EdtUser->text();
    const QString password = EdtPassword->text();
    if (check_password(user, password)) {
        frmMain->FLoginOK = true;
        // Read from the row check_password left current; the user is admin only when ULevel is
        // exactly "admin", compared case-sensitively.
        frmMain->FIsAdmin = DmQ740->QrLogin->fieldByName(QStringLiteral("ULevel")).asString() == QLatin1String("admin");
    } else {
        frmMain->FLoginOK = false;
        plat::ShowWarning(QStringLiteral("รหัสผ่านไม่ถูกต้อง"), this);
    }
    // Reached on success and failure alike, so each showing allows one attempt.
    close();
}
