#include "shell/uLogin.h"

#include "core/Passwords.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Timer.h"
#include "shell/uMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

TfrmLogin* frmLogin = nullptr;

namespace ovex {

namespace {

constexpr int kFirstDelayMs = 1000;
constexpr int kLongestDelayMs = 30000;

struct FailedSignIns {
    int count = 0;
    qint64 lastMs = 0; // when the last one failed, in milliseconds since the epoch
};

// The count per database file for this run; read from its file the first time it is needed.
QHash<QString, FailedSignIns>& knownCounts() {
    static QHash<QString, FailedSignIns> counts;
    return counts;
}

// A count kept by the program reads back as it was written: "<failures> <milliseconds>", both plain digits.
bool parseCount(const QByteArray& content, FailedSignIns* state) {
    if (!content.endsWith('\n'))
        return false;
    const QList<QByteArray> parts = content.chopped(1).split(' ');
    if (parts.size() != 2)
        return false;
    for (const QByteArray& part : parts) {
        if (part.isEmpty() || part.size() > 18)
            return false;
        for (const char c : part) {
            if (c < '0' || c > '9')
                return false;
        }
    }
    const int count = parts.at(0).toInt();
    if (count > 1000)
        return false;
    state->count = count;
    state->lastMs = parts.at(1).toLongLong();
    return true;
}

// What the counter file holds: nothing yet (false with *missing), a count, or something that is no count of the
// program's (false): junk, a directory, a link or any other kind of file, which is never opened.
bool readCount(const QString& file, FailedSignIns* state, bool* missing) {
    *missing = false;
    struct stat st {};
    if (::lstat(QFile::encodeName(file).constData(), &st) != 0) {
        *missing = errno == ENOENT;
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > 64)
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return parseCount(f.read(65), state);
}

// The count of a counter that cannot be read: the longest wait, from now.
FailedSignIns longestWait() {
    FailedSignIns state;
    state.count = 7;
    state.lastMs = plat::Clock::now().toMSecsSinceEpoch();
    return state;
}

bool store(const QString& databaseFile, const FailedSignIns& state, QString* error = nullptr) {
    // Written whole under a new name and then renamed: a link in its place is replaced, never followed.
    QSaveFile file(SignInDelay::stateFile(databaseFile));
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false; // the count of this run still holds
    }
    file.write(QByteArray::number(state.count) + ' ' + QByteArray::number(state.lastMs) + '\n');
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

FailedSignIns& failedSignIns(const QString& databaseFile) {
    QHash<QString, FailedSignIns>& counts = knownCounts();
    const QString key = SignInDelay::stateFile(databaseFile);
    auto it = counts.find(key);
    if (it != counts.end())
        return *it;
    FailedSignIns state;
    bool missing = false;
    if (!readCount(key, &state, &missing) && !missing) {
        // Tampered with: the longest wait, and the counter written again as the program keeps it.
        state = longestWait();
        store(databaseFile, state);
    }
    return *counts.insert(key, state);
}

} // namespace

int SignInDelay::delayAfter(int failures) {
    if (failures <= 0)
        return 0;
    if (failures > 6)
        return kLongestDelayMs;
    return std::min(kFirstDelayMs << (failures - 1), kLongestDelayMs);
}

QString SignInDelay::stateFile(const QString& databaseFile) {
    const QFileInfo info(databaseFile);
    const QString target = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return target + QStringLiteral(".Ovex_Link.signin");
}

int SignInDelay::remainingMs(const QString& databaseFile) {
    const FailedSignIns& state = failedSignIns(databaseFile);
    const int delay = delayAfter(state.count);
    if (delay == 0)
        return 0;
    const qint64 passed = plat::Clock::now().toMSecsSinceEpoch() - state.lastMs;
    // A clock set back never makes the wait longer than it was.
    if (passed < 0)
        return delay;
    return passed >= delay ? 0 : int(delay - passed);
}

QString SignInDelay::checkAtStart(const QString& databaseFile, bool counterExpected) {
    const QString key = stateFile(databaseFile);
    knownCounts().remove(key);
    FailedSignIns state;
    bool missing = false;
    const bool read = readCount(key, &state, &missing);
    // A counter gone after a program has run on the database was removed: as good as unreadable.
    if (!read && (!missing || counterExpected))
        state = longestWait();
    QString error;
    bool writable = true;
    if (read) {
        // Kept as it is; what the next failure must write is checked without writing.
        writable = QFileInfo(QFileInfo(key).absolutePath()).isWritable() && QFileInfo(key).isWritable();
        if (!writable)
            error = QStringLiteral("Permission denied");
    } else {
        writable = store(databaseFile, state, &error);
    }
    knownCounts().insert(key, state);
    if (writable)
        return QString();
    const QString native = QDir::toNativeSeparators(key);
    return QStringLiteral("บันทึกจำนวนครั้งที่เข้าระบบไม่สำเร็จลงในไฟล์ %1 ไม่ได้ โปรดแก้ไขหรือลบสิ่งที่อยู่แทนไฟล์นี้"
                          "ก่อนเปิดโปรแกรมอีกครั้ง\r\n"
                          "The count of failed sign-ins cannot be written to %1: %2.\nMake it writable, or remove "
                          "what stands in its place, before starting the program again.")
        .arg(native, error);
}

void SignInDelay::recordFailure(const QString& databaseFile) {
    FailedSignIns& state = failedSignIns(databaseFile);
    if (state.count < 1000)
        ++state.count;
    state.lastMs = plat::Clock::now().toMSecsSinceEpoch();
    store(databaseFile, state);
}

void SignInDelay::recordSuccess(const QString& databaseFile) {
    FailedSignIns& state = failedSignIns(databaseFile);
    if (state.count == 0)
        return;
    state = FailedSignIns();
    store(databaseFile, state);
}

} // namespace ovex

namespace {

QString userTableFile() {
    return plat::Database::aliasFile(plat::kMainAlias);
}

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

// A row that still holds its password in clear gets the protected form once that password has signed in. Should
// the write fail the sign-in stands, and the next one tries again.
void protectStoredPassword(const QString& userName, const QString& stored, const QString& password) {
    const QString protectedForm = ovex::protectPassword(password);
    if (protectedForm.isEmpty())
        return;
    try {
        plat::Database::exec(plat::kMainAlias,
                             QStringLiteral("update Tbpassword set Upassword = ? where Username = ? and Upassword = ?"),
                             {protectedForm, userName, stored});
        plat::Database::noteWrite(plat::kMainAlias, QStringLiteral("Tbpassword"));
    } catch (const plat::Exception&) {
    }
}

} // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("รหัสผ่าน"));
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
    LblWait = new QLabel(this);
    LblWait->setObjectName(QStringLiteral("LblWait"));
    LblWait->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LblWait);
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    grid->addLayout(buttons, 2, 0, 1, 2);

    m_waitTimer = new plat::Timer(1000, this);
    connect(m_waitTimer, &plat::Timer::timeout, this, &TfrmLogin::waitTick);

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
    if (event->spontaneous())
        return;
    if (frmMain) {
        frmMain->FLoginOK = false;
        frmMain->FJobStarted = false;
        // Centred on the main window, even before that window is on the screen.
        move(frmMain->geometry().center() - rect().center());
    } else {
        // At start, before the main window is made: where its centre will be.
        move(TfrmMain::plannedGeometry().center() - rect().center());
    }
    EdtUser->setFocus();
    startWait(ovex::SignInDelay::remainingMs(userTableFile()));
}

void TfrmLogin::startWait(int ms) {
    m_waitTimer->stop();
    m_waitMs = std::max(ms, 0);
    BtnOK->setEnabled(m_waitMs == 0);
    LblWait->setVisible(m_waitMs > 0);
    if (m_waitMs == 0)
        return;
    showWait();
    // The first tick brings the rest to whole seconds.
    m_waitTimer->setInterval(m_waitMs % 1000 == 0 ? 1000 : m_waitMs % 1000);
    m_waitTimer->start();
}

void TfrmLogin::waitTick() {
    m_waitTimer->stop();
    m_waitMs = std::max(m_waitMs - m_waitTimer->interval(), 0);
    if (m_waitMs == 0) {
        LblWait->hide();
        BtnOK->setEnabled(true);
        return;
    }
    showWait();
    m_waitTimer->setInterval(1000);
    m_waitTimer->start();
}

void TfrmLogin::showWait() {
    const int seconds = (m_waitMs + 999) / 1000;
    LblWait->setText(QStringLiteral("รออีก %1 วินาที / Wait %1 s").arg(seconds));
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

bool TfrmLogin::check_password(const QString& userName, const QString& password) {
    plat::Query* q = DmQ740->QrLogin;
    q->close();
    q->setSql(QStringLiteral("select * from Tbpassword where Username = :name"));
    q->clearParams();
    q->setParam(QStringLiteral("name"), userName);
    q->open();
    q->first();
    while (!q->eof()) {
        const QString stored = q->fieldByName(QStringLiteral("Upassword")).asString();
        if (ovex::verifyPassword(stored, password)) {
            if (!ovex::isProtected(stored))
                protectStoredPassword(userName, stored, password);
            return true;
        }
        q->next();
    }
    return false;
}

void TfrmLogin::BtnOKClick() {
    // The button waits after failed sign-ins; an attempt before then is not checked.
    if (m_waitMs > 0)
        return;
    emit attemptMade();
    if (!frmMain || !DmQ740)
        return; // the start could not make them; it ends with the reason
    const QString user = EdtUser->text();
    const QString password = EdtPassword->text();
    if (check_password(user, password)) {
        ovex::SignInDelay::recordSuccess(userTableFile());
        frmMain->FLoginOK = true;
        frmMain->FIsAdmin = DmQ740->QrLogin->fieldByName(QStringLiteral("ULevel")).asString() == QLatin1String("admin");
    } else {
        ovex::SignInDelay::recordFailure(userTableFile());
        frmMain->FLoginOK = false;
        plat::ShowWarning(QStringLiteral("รหัสผ่านไม่ถูกต้อง"), this);
    }
    close();
}
