#include "core/CommandLine.h"
#include "core/Passwords.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/DisplayMode.h"
#include "platform/Errors.h"
#include "platform/Timer.h"
#include "shell/Startup.h"
#include "shell/uLogin.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/ModalDriver.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace {

const QString kToday = QStringLiteral("2024/01/10");

// A display whose mode the test chooses; records every change asked for.
class FakeDisplay : public plat::DisplayModeBackend {
public:
    FakeDisplay(int result, QList<QList<int>>* calls) : m_result(result), m_calls(calls) {}
    int changeMode(int width, int height, int refreshRate, bool updateRegistry) override {
        m_calls->append({width, height, refreshRate, updateRegistry ? 1 : 0});
        return m_result;
    }
    plat::DisplayModeInfo currentMode() override { return {1024, 768, 75}; }

private:
    int m_result;
    QList<QList<int>>* m_calls;
};

// Acts on the next sign-in dialog: checks the wait it shows, lets that time pass on the test clock (an attempt
// made before is not checked), then signs in.
void answerSignInAfterWait(int waitMs, const QString& user, const QString& password) {
    ModalDriver::onNext([=](QWidget* w) {
        auto* login = qobject_cast<TfrmLogin*>(w);
        QVERIFY(login);
        QCOMPARE(login->BtnOK->isEnabled(), waitMs == 0);
        QCOMPARE(login->LblWait->isVisible(), waitMs > 0);
        if (waitMs > 0) {
            const int seconds = (waitMs + 999) / 1000;
            QCOMPARE(login->LblWait->text(), QStringLiteral("รออีก %1 วินาที / Wait %1 s").arg(seconds));
            ModalDriver::setText(w, QStringLiteral("EdtUser"), QStringLiteral("admin"));
            ModalDriver::setText(w, QStringLiteral("EdtPassword"), QStringLiteral("admin-pass"));
            login->BtnOKClick();
            QVERIFY(login->isVisible());
            plat::Timer::advance(waitMs - 1);
            QVERIFY(!login->BtnOK->isEnabled());
            QCOMPARE(login->LblWait->text(), QStringLiteral("รออีก 1 วินาที / Wait 1 s"));
            plat::Timer::advance(1);
            QVERIFY(login->BtnOK->isEnabled());
            QVERIFY(!login->LblWait->isVisible());
        }
        ModalDriver::setText(w, QStringLiteral("EdtUser"), user);
        ModalDriver::setText(w, QStringLiteral("EdtPassword"), password);
        ModalDriver::clickButton(w, QStringLiteral("BtnOK"));
    });
}

QString storedPasswordOf(const QString& user) {
    for (const QVariantMap& row : Installation::rows(QStringLiteral("Tbpassword")))
        if (row.value(QStringLiteral("Username")).toString() == user)
            return row.value(QStringLiteral("Upassword")).toString();
    return QStringLiteral("<no row>");
}

QStringList textsOf(plat::MsgKind kind) {
    QStringList out;
    for (const plat::RecordedMessage& m : plat::MessageHook::messages()) {
        if (m.kind == kind)
            out << m.text;
    }
    return out;
}

// The environment variable that makes this test program the real program's start in the folder it names.
const char* const kChildDir = "OVEX_TST_STARTUP_CHILD_DIR";
// What the child prints once the sign-in is on the screen.
const char* const kSignInShown = "sign-in shown";

// The program's own start, as its executable runs it, in the installation's folder; it ends the moment the sign-in
// shows. A start refused prints its message. Nothing of Qt is touched before the program makes its application.
int childStart(int argc, char** argv, const char* folder) {
    if (::chdir(folder) != 0)
        return 4;
    qAddPreRoutine([] {
        plat::MessageHook::install();
        struct Stop : QObject {
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::Show && watched->inherits("TfrmLogin")) {
                    std::printf("%s\n", kSignInShown);
                    std::fflush(stdout);
                    std::fflush(stderr);
                    ::_exit(0);
                }
                return false;
            }
        };
        auto* stop = new Stop;
        stop->setParent(qApp);
        qApp->installEventFilter(stop);
    });
    const int result = ovex::runProgram(argc, argv, ovex::makeMainEdition());
    std::printf("%s\n", qPrintable(plat::MessageHook::texts().join(QStringLiteral(" / "))));
    std::fflush(stdout);
    return result == 0 ? 3 : 2;
}

struct ChildRun {
    bool finished = false;
    int exitCode = -1;
    QString out; // standard output
    QString err; // standard error, where Qt's warnings go
};

ChildRun runChild(const QString& folder) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildDir), folder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    ChildRun run;
    run.finished = child.waitForFinished(120000);
    if (!run.finished)
        child.kill();
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.out = QString::fromUtf8(child.readAllStandardOutput());
    run.err = QString::fromUtf8(child.readAllStandardError());
    return run;
}

} // namespace

class TstStartup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyTables_data();
    void emptyTables();
    void pendingCountIsRestored_data();
    void pendingCountIsRestored();
    void pendingCountWarningOverTheMainWindow();
    void signIn_data();
    void signIn();
    void closedSignInEndsProgram();
    void runEndsWithItsStatus_data();
    void runEndsWithItsStatus();
    void signInComesBeforeTheMainWindow_data();
    void signInComesBeforeTheMainWindow();
    void attemptMakesTheMainWindowFirst_data();
    void attemptMakesTheMainWindowFirst();
    void mainWindowThatCannotBeMadeEndsStart_data();
    void mainWindowThatCannotBeMadeEndsStart();
    void signInWaitsLongerAfterEachFailure();
    void signInWaitOutlivesTheProgram_data();
    void signInWaitOutlivesTheProgram();
    void clearPasswordIsProtectedAtFirstSignIn();
    void tamperedSignInCounterWaitsLongest_data();
    void tamperedSignInCounterWaitsLongest();
    void unwritableSignInCounterRefusesStart();
    void programAlwaysStartsOnItsMainThread();
    void emptyCountFieldsKeepWindowUsable_data();
    void emptyCountFieldsKeepWindowUsable();
    void clearPendingCount();
    void boothTypeField_data();
    void boothTypeField();
    void wheelMovesOneRowPerNotch();
    void displayModeMessages_data();
    void displayModeMessages();
    void closingRestoresStartMode();

private:
    // Prepared installation with the administrator "admin" / "admin-pass".
    void prepare();
    // Runs the program's start-up, signing in as given.
    bool start(const QString& user = QStringLiteral("admin"), const QString& password = QStringLiteral("admin-pass"));
    std::unique_ptr<Installation> m_inst;
};

void TstStartup::init() {
    plat::MessageHook::install();
    plat::Clock::setNow(QDateTime(QDate(2024, 1, 10), QTime(8, 30)));
}

void TstStartup::cleanup() {
    ModalDriver::cancelAll();
    ovex::finishProgram();
    m_inst.reset();
    plat::setDisplayModeBackend(nullptr);
    plat::Timer::setManualClock(false);
    plat::Clock::reset();
    plat::MessageHook::uninstall();
}

void TstStartup::prepare() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
}

bool TstStartup::start(const QString& user, const QString& password) {
    ModalDriver::answerSignIn(user, password);
    const bool going = ovex::startProgram(m_inst->folder(), ovex::makeMainEdition());
    return going;
}

// ---- First start and pending counts ----

void TstStartup::emptyTables_data() {
    QTest::addColumn<QString>("storedWorkingDate"); // empty: no row yet
    QTest::newRow("first start") << QString();
    QTest::newRow("stamped yesterday") << QStringLiteral("2024/01/09");
    QTest::newRow("stamped today") << kToday;
}

void TstStartup::emptyTables() {
    QFETCH(QString, storedWorkingDate);
    prepare();
    if (!storedWorkingDate.isEmpty())
        m_inst->insertRow(QStringLiteral("Tbworking_route"),
                          {{QStringLiteral("Working_date"), storedWorkingDate},
                           {QStringLiteral("working_route"), QStringLiteral("R07")}});
    QVERIFY(start());
    QVERIFY(frmMain->isVisible());
    QCOMPARE(plat::MessageHook::texts(), QStringList());
    // The totals fill in behind the sign-in, and at the latest when the window comes up: a quickly answered
    // sign-in never leaves the counters' placeholders on the screen.
    QCOMPARE(frmMain->Label4->text(), QStringLiteral("-"));
    QCOMPARE(frmMain->Label5->text(), QStringLiteral("0"));
    QCOMPARE(frmMain->Label7->text(), QStringLiteral("0"));
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("0"));
    QCOMPARE(frmMain->disp_receive_date->caption(), QStringLiteral("วันที่Service:"));
    QCOMPARE(frmMain->disp_opt_id->caption(), QStringLiteral("ID:"));
    QCOMPARE(frmMain->disp_opt_name->caption(), QStringLiteral("Name:"));
    QCOMPARE(frmMain->FBagReceived, QStringLiteral("0"));
    QCOMPARE(frmMain->FBagCounted, QStringLiteral("0"));
    QVERIFY(frmMain->FRouteInBagList);

    // One working-date row, stamped with today; the working route is not touched.
    plat::Table wr(plat::kMainAlias, QStringLiteral("Tbworking_route"));
    wr.open();
    QCOMPARE(wr.recordCount(), 1);
    QCOMPARE(wr.fieldByName(QStringLiteral("Working_date")).asString(), kToday);
    QCOMPARE(wr.fieldByName(QStringLiteral("working_route")).asString(),
             storedWorkingDate.isEmpty() ? QString() : QStringLiteral("R07"));
}

void TstStartup::pendingCountIsRestored_data() {
    QTest::addColumn<QString>("receiptDate"); // service date of the route's receipt
    QTest::addColumn<QString>("bagReceived");
    QTest::addColumn<QString>("bagCounted");
    QTest::newRow("receipt of the job") << QStringLiteral("2024/01/05") << QStringLiteral("12") << QStringLiteral("2");
    // No receipt for that date: both keep their start values.
    QTest::newRow("receipt of another date") << QStringLiteral("2024/01/04") << QString() << QString();
}

void TstStartup::pendingCountIsRestored() {
    QFETCH(QString, receiptDate);
    QFETCH(QString, bagReceived);
    QFETCH(QString, bagCounted);
    prepare();
    m_inst->addBagReceipt(QStringLiteral("R02"), QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 3);
    m_inst->addBagReceipt(QStringLiteral("R01"), receiptDate, QStringLiteral("2024/01/06"), 12, 2);
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1001"), QStringLiteral("R01"),
                                               QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 150));
    m_inst->addCountRow(Installation::countRow(2, QStringLiteral("1234"), QStringLiteral("R01"),
                                               QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 0, 0, 0, 0,
                                               0, 0, 2, 0, 1));
    QVERIFY(start());

    QCOMPARE(plat::MessageHook::texts(),
             QStringList{QStringLiteral("Route:R01\r\nวันที่จัดเก็บ:2024/01/05\r\nค้างในระบบการนับ")});
    QCOMPARE(plat::MessageHook::messages().first().kind, plat::MsgKind::Warning);
    QCOMPARE(frmMain->disp_receive_date->caption(), QStringLiteral("วันที่Service:2024/01/05"));
    QCOMPARE(frmMain->disp_opt_id->caption(), QStringLiteral("ID: 007"));
    QCOMPARE(frmMain->disp_opt_name->caption(), QStringLiteral("Name: สมศรี"));
    QCOMPARE(frmMain->FServiceDate, QStringLiteral("2024/01/05"));
    QCOMPARE(DmQ740->job().pickupDate, QStringLiteral("2024/01/05"));
    QCOMPARE(DmQ740->job().jobPickupDate, QStringLiteral("2024/01/05"));
    QCOMPARE(DmQ740->job().receiveDate, QStringLiteral("2024/01/06"));
    QCOMPARE(DmQ740->job().jobReceiveDate, QStringLiteral("2024/01/06"));
    QCOMPARE(frmMain->FBagReceived, bagReceived);
    QCOMPARE(frmMain->FBagCounted, bagCounted);

    // Counters of the data module's creation, the last row's summary, and the receipts all listed again.
    QCOMPARE(frmMain->Label4->text(), QStringLiteral("R01"));
    QCOMPARE(frmMain->Label5->text(), QStringLiteral("12"));
    QCOMPARE(frmMain->Label7->text(), QStringLiteral("2"));
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("1,350"));
    QVERIFY(frmMain->Memo1->toPlainText().contains(QStringLiteral(" ID = 1234\n")));
    QVERIFY(!DmQ740->TbBag->filtered());
    QCOMPARE(DmQ740->TbBag->recordCount(), 2);
    QCOMPARE(DmQ740->TbBag->recNo(), 1);
}

// ---- Sign-in ----

// The pending count's warning opens over the main window once that is on the screen, not on an empty screen
// before it; answered with Enter, it leaves the keyboard in the booth ID.
void TstStartup::pendingCountWarningOverTheMainWindow() {
    prepare();
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 12, 1);
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1001"), QStringLiteral("R01"),
                                               QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 150));
    plat::MessageHook::uninstall(); // the real box
    ModalDriver::answerSignIn(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    QString warning;
    ModalDriver::onNext([&warning](QWidget* box) {
        for (const QLabel* label : box->findChildren<QLabel*>())
            warning += label->text();
        QVERIFY(frmMain);
        QCOMPARE(box->parentWidget(), static_cast<QWidget*>(frmMain));
        QVERIFY(frmMain->windowHandle() && frmMain->windowHandle()->isExposed());
        QVERIFY(frmMain->frameGeometry().contains(box->frameGeometry()));
        QTest::keyClick(box, Qt::Key_Return);
    });
    QVERIFY(ovex::startProgram(m_inst->folder(), ovex::makeMainEdition()));
    QCOMPARE(ModalDriver::failures(), QStringList());
    QVERIFY2(warning.contains(QStringLiteral("ค้างในระบบการนับ")), qPrintable(warning));
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(frmMain));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frmMain->Edt_BoothID));
}

void TstStartup::signIn_data() {
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedPassword");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("inClear");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<bool>("loginOK");
    QTest::addColumn<bool>("admin");

    QTest::newRow("admin") << "boss"
                           << "s3cret"
                           << "admin" << false << "boss"
                           << "s3cret" << true << true;
    QTest::newRow("user") << "clerk"
                          << "abc"
                          << "user" << false << "clerk"
                          << "abc" << true << false;
    QTest::newRow("level Admin is no admin") << "boss2"
                                             << "x"
                                             << "Admin" << false << "boss2"
                                             << "x" << true << false;
    QTest::newRow("empty level") << "nobody"
                                 << "x"
                                 << "" << false << "nobody"
                                 << "x" << true << false;
    QTest::newRow("stored in clear") << "old"
                                     << "pw1"
                                     << "admin" << true << "old"
                                     << "pw1" << true << true;
    QTest::newRow("quotes matched literally") << "o'neil"
                                              << "it's"
                                              << "user" << false << "o'neil"
                                              << "it's" << true << false;
    QTest::newRow("wrong password") << "clerk"
                                    << "abc"
                                    << "user" << false << "clerk"
                                    << "abd" << false << false;
    QTest::newRow("trailing blank") << "clerk"
                                    << "abc"
                                    << "user" << false << "clerk"
                                    << "abc " << false << false;
    QTest::newRow("clear text, other case") << "old"
                                            << "pw1"
                                            << "admin" << true << "old"
                                            << "PW1" << false << false;
    QTest::newRow("name case matters") << "clerk"
                                       << "abc"
                                       << "user" << false << "Clerk"
                                       << "abc" << false << false;
    QTest::newRow("both empty") << "clerk"
                                << "abc"
                                << "user" << false << ""
                                << "" << false << false;
    QTest::newRow("quote is no wildcard") << "clerk"
                                          << "abc"
                                          << "user" << false << "' or '1'='1"
                                          << "abc" << false << false;
}

void TstStartup::signIn() {
    QFETCH(QString, storedName);
    QFETCH(QString, storedPassword);
    QFETCH(QString, level);
    QFETCH(bool, inClear);
    QFETCH(QString, typedName);
    QFETCH(QString, typedPassword);
    QFETCH(bool, loginOK);
    QFETCH(bool, admin);
    prepare();
    m_inst->addUser(storedName, storedPassword, level, inClear);

    const bool going = start(typedName, typedPassword);
    QCOMPARE(ModalDriver::failures(), QStringList());
    QCOMPARE(going, loginOK);
    QCOMPARE(ovex::terminateRequested(), !loginOK);
    QCOMPARE(frmMain->FLoginOK, loginOK);
    QCOMPARE(frmMain->FIsAdmin, admin);
    QVERIFY(!frmMain->FJobStarted);
    QCOMPARE(frmLogin, nullptr); // the dialog freed itself
    if (loginOK) {
        QCOMPARE(plat::MessageHook::texts(), QStringList());
        QCOMPARE(frmMain->Menu_Password->isEnabled(), admin);
        QCOMPARE(frmMain->menu_admin->menuAction()->isVisible(), admin);
    } else {
        QCOMPARE(plat::MessageHook::texts(), QStringList{QStringLiteral("รหัสผ่านไม่ถูกต้อง")});
        QCOMPARE(plat::MessageHook::messages().first().kind, plat::MsgKind::Warning);
    }
    // The password is never written into the window or a message.
    for (const QString& text : plat::MessageHook::texts())
        QVERIFY(typedPassword.isEmpty() || !text.contains(typedPassword));
}

void TstStartup::closedSignInEndsProgram() {
    prepare();
    ModalDriver::onNext([](QWidget* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("รหัสผ่าน"));
        QCOMPARE(w->size(), QSize(362, 138));
        ModalDriver::closeWindow(w);
    });
    QVERIFY(!ovex::startProgram(m_inst->folder(), ovex::makeMainEdition()));
    QCOMPARE(ModalDriver::failures(), QStringList());
    QVERIFY(ovex::terminateRequested());
    QVERIFY(!frmMain->FLoginOK);
    QCOMPARE(plat::MessageHook::texts(), QStringList());
}

// The whole run, as the program's entry runs it: a failed or closed sign-in at start ends it with a status of its
// own, a normal end (the main window closed) with 0.
void TstStartup::runEndsWithItsStatus_data() {
    QTest::addColumn<QString>("password"); // empty: the sign-in is closed
    QTest::addColumn<int>("status");
    QTest::newRow("signed in, window closed") << QStringLiteral("admin-pass") << ovex::kExitNormal;
    QTest::newRow("wrong password") << QStringLiteral("wrong-pass") << ovex::kExitSignInFailed;
    QTest::newRow("sign-in closed") << QString() << ovex::kExitSignInFailed;
}

void TstStartup::runEndsWithItsStatus() {
    QFETCH(QString, password);
    QFETCH(int, status);
    prepare();
    QList<QList<int>> modes;
    plat::setDisplayModeBackend(std::make_unique<FakeDisplay>(0, &modes));
    if (password.isEmpty())
        ModalDriver::onNext([](QWidget* w) { ModalDriver::closeWindow(w); });
    else
        ModalDriver::answerSignIn(QStringLiteral("admin"), password);
    // The user closes the main window once it is up; a run that never ends fails instead of holding the test.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [] {
        if (frmMain && frmMain->isVisible() && !QApplication::activeModalWidget())
            frmMain->close();
    });
    closer.start(50);
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    ovex::installEdition(ovex::makeMainEdition());
    QCOMPARE(ovex::runInFolder(m_inst->folder()), status);
    QCOMPARE(ModalDriver::failures(), QStringList());
    // Nothing of the run is left to end a later loop at once.
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    QTRY_VERIFY(turned);
}

// The sign-in at start comes up before the main window and the data module are made; they are made behind it while
// it waits, and whatever it gives, the window is whole when the start returns.
void TstStartup::signInComesBeforeTheMainWindow_data() {
    QTest::addColumn<QString>("password"); // empty: the sign-in is closed
    QTest::addColumn<bool>("going");
    QTest::newRow("signed in") << QStringLiteral("admin-pass") << true;
    QTest::newRow("wrong password") << QStringLiteral("wrong-pass") << false;
    QTest::newRow("closed") << QString() << false;
}

void TstStartup::signInComesBeforeTheMainWindow() {
    QFETCH(QString, password);
    QFETCH(bool, going);
    prepare();
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 12, 1);
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1001"), QStringLiteral("R01"),
                                               QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 150));

    // What exists when the sign-in comes on the screen.
    struct AtSignIn : QObject {
        int shown = 0;
        bool windowMade = false;
        bool moduleMade = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show && qobject_cast<TfrmLogin*>(watched)) {
                ++shown;
                windowMade = frmMain != nullptr;
                moduleMade = DmQ740 != nullptr;
            }
            return false;
        }
    } atSignIn;
    qApp->installEventFilter(&atSignIn);
    bool madeWhileWaiting = false;
    ModalDriver::onNext([&](QWidget* w) {
        // Nobody has tried to sign in yet.
        madeWhileWaiting = ModalDriver::waitFor([] { return frmMain && DmQ740; });
        if (password.isEmpty()) {
            ModalDriver::closeWindow(w);
            return;
        }
        ModalDriver::setText(w, QStringLiteral("EdtUser"), QStringLiteral("admin"));
        ModalDriver::setText(w, QStringLiteral("EdtPassword"), password);
        ModalDriver::clickButton(w, QStringLiteral("BtnOK"));
    });
    const bool result = ovex::startProgram(m_inst->folder(), ovex::makeMainEdition());
    qApp->removeEventFilter(&atSignIn);
    QCOMPARE(ModalDriver::failures(), QStringList());
    QCOMPARE(result, going);
    QCOMPARE(atSignIn.shown, 1);
    QVERIFY(!atSignIn.windowMade);
    QVERIFY(!atSignIn.moduleMade);
    QVERIFY(madeWhileWaiting);

    QVERIFY(frmMain && DmQ740);
    QVERIFY(frmMain->isVisible());
    QCOMPARE(frmMain->FLoginOK, going);
    QCOMPARE(frmMain->DbgBooth->dataSet(), DmQ740->QrCount);
    QCOMPARE(frmMain->DBGrid1->dataSet(), DmQ740->TbBag);
    // The data module's counters and the first showing's job, as after any start.
    QCOMPARE(frmMain->Label4->text(), QStringLiteral("R01"));
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("150"));
    QCOMPARE(frmMain->disp_receive_date->caption(), QStringLiteral("วันที่Service:2024/01/05"));
    QVERIFY(frmMain->Memo1->toPlainText().contains(QStringLiteral(" ID = 1001\n")));
    QStringList expected;
    if (!going && !password.isEmpty())
        expected << QStringLiteral("รหัสผ่านไม่ถูกต้อง");
    expected << QStringLiteral("Route:R01\r\nวันที่จัดเก็บ:2024/01/05\r\nค้างในระบบการนับ");
    QCOMPARE(plat::MessageHook::texts(), expected);
}

// An attempt made before the start has made the main window asks for it first, and is checked through it; when it
// cannot be made the attempt is not checked and counts as no failure.
void TstStartup::attemptMakesTheMainWindowFirst_data() {
    QTest::addColumn<bool>("canBeMade");
    QTest::newRow("made on the attempt") << true;
    QTest::newRow("cannot be made") << false;
}

void TstStartup::attemptMakesTheMainWindowFirst() {
    QFETCH(bool, canBeMade);
    prepare();
    QPointer<TfrmLogin> login = new TfrmLogin; // as at start: no main window yet
    login->setAttribute(Qt::WA_DeleteOnClose, false);
    int asked = 0;
    connect(login, &TfrmLogin::attemptMade, login, [&asked, canBeMade] {
        ++asked;
        if (!canBeMade || frmMain)
            return;
        frmMain = new TfrmMain;
        DmQ740 = new TDmQ740;
        frmMain->bindDataModule();
    });
    login->show();
    ModalDriver::setText(login, QStringLiteral("EdtUser"), QStringLiteral("admin"));
    ModalDriver::setText(login, QStringLiteral("EdtPassword"), QStringLiteral("admin-pass"));
    login->BtnOKClick();
    QCOMPARE(asked, 1);
    if (canBeMade) {
        QVERIFY(frmMain->FLoginOK);
        QVERIFY(frmMain->FIsAdmin);
        QVERIFY(!login->isVisible());
    } else {
        QCOMPARE(frmMain, nullptr);
        QCOMPARE(plat::MessageHook::texts(), QStringList());
    }
    QCOMPARE(ovex::SignInDelay::remainingMs(plat::Database::aliasFile(plat::kMainAlias)), 0);
    delete login;

    // The next attempt, with the window there, is checked as usual.
    if (!frmMain) {
        frmMain = new TfrmMain;
        DmQ740 = new TDmQ740;
        frmMain->bindDataModule();
    }
    answerSignInAfterWait(0, QStringLiteral("admin"), QStringLiteral("wrong-pass"));
    QVERIFY(!frmMain->admin_command());
    QCOMPARE(ModalDriver::failures(), QStringList());
    QCOMPARE(plat::MessageHook::texts(), QStringList{QStringLiteral("รหัสผ่านไม่ถูกต้อง")});
}

// What stops the main window or the data module from being made behind the sign-in closes the sign-in unchecked
// and ends the start with that error, shown once by whoever started the program; neither is left. Repaired, the
// next start works.
void TstStartup::mainWindowThatCannotBeMadeEndsStart_data() {
    QTest::addColumn<QString>("table"); // the table that cannot be opened
    QTest::newRow("a table of the window") << QStringLiteral("Tbworking_route");
    QTest::newRow("a table of the data module") << QStringLiteral("TbComStatus");
}

void TstStartup::mainWindowThatCannotBeMadeEndsStart() {
    QFETCH(QString, table);
    prepare();
    m_inst->exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_away").arg(table));
    // Should the sign-in stay, the test closes it rather than wait for ever.
    bool stayed = false;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [&stayed] {
        stayed = frmLogin != nullptr;
        if (frmLogin)
            frmLogin->close();
    });
    guard.start(20000);
    QString raised;
    try {
        ovex::startProgram(m_inst->folder(), ovex::makeMainEdition());
    } catch (const plat::Exception& e) {
        raised = e.message();
    }
    guard.stop();
    QVERIFY(!stayed);
    QVERIFY2(raised.contains(table, Qt::CaseInsensitive), qPrintable(raised));
    QCOMPARE(frmLogin, nullptr);
    QCOMPARE(frmMain, nullptr);
    QCOMPARE(DmQ740, nullptr);
    QCOMPARE(plat::MessageHook::texts(), QStringList());
    QCOMPARE(ovex::SignInDelay::remainingMs(plat::Database::aliasFile(plat::kMainAlias)), 0);

    m_inst->exec(QStringLiteral("ALTER TABLE %1_away RENAME TO %1").arg(table));
    QVERIFY(start());
    QCOMPARE(ModalDriver::failures(), QStringList());
    QVERIFY(frmMain->isVisible());
    QVERIFY(frmMain->FLoginOK);
}

// Each failed sign-in makes the next one wait longer, up to 30 s; a success ends the waiting. The re-sign-in
// behind the count grid's double click is the one that can be tried again and again.
void TstStartup::signInWaitsLongerAfterEachFailure() {
    prepare();
    plat::Timer::setManualClock(true);
    QVERIFY(start());
    const QList<int> waits{0, 1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (const int wait : waits) {
        answerSignInAfterWait(wait, QStringLiteral("admin"), QStringLiteral("wrong-pass"));
        frmMain->DbgBoothDblClick();
        QCOMPARE(ModalDriver::failures(), QStringList());
        QVERIFY(!frmMain->FLoginOK);
    }
    QCOMPARE(plat::MessageHook::texts(), QStringList(waits.size(), QStringLiteral("รหัสผ่านไม่ถูกต้อง")));

    // The right password after the wait signs in, and the next attempt waits no more.
    answerSignInAfterWait(30000, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    QVERIFY(frmMain->admin_command());
    answerSignInAfterWait(0, QStringLiteral("admin"), QStringLiteral("wrong-pass"));
    QVERIFY(!frmMain->admin_command());
    answerSignInAfterWait(1000, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    QVERIFY(frmMain->admin_command());
    QCOMPARE(ModalDriver::failures(), QStringList());
}

// A failed sign-in at start ends the program; started again, it waits what is left of the wait.
void TstStartup::signInWaitOutlivesTheProgram_data() {
    QTest::addColumn<qint64>("laterMs"); // when the program is started again, after the failed sign-in
    QTest::addColumn<int>("waitMs");
    QTest::newRow("at once") << qint64(0) << 1000;
    QTest::newRow("0.4 s later") << qint64(400) << 600;
    QTest::newRow("after the wait") << qint64(1000) << 0;
    QTest::newRow("clock set back an hour") << qint64(-3600000) << 1000;
}

void TstStartup::signInWaitOutlivesTheProgram() {
    QFETCH(qint64, laterMs);
    QFETCH(int, waitMs);
    prepare();
    plat::Timer::setManualClock(true);
    QVERIFY(!start(QStringLiteral("admin"), QStringLiteral("wrong-pass")));
    ovex::finishProgram();
    plat::Database::closeAll(); // as at the end of a run

    plat::Clock::setNow(plat::Clock::now().addMSecs(laterMs));
    answerSignInAfterWait(waitMs, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    QVERIFY(ovex::startProgram(m_inst->folder(), ovex::makeMainEdition()));
    QCOMPARE(ModalDriver::failures(), QStringList());
    ovex::finishProgram();
    plat::Database::closeAll();

    // The success is kept too: the next start does not wait.
    answerSignInAfterWait(0, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    QVERIFY(ovex::startProgram(m_inst->folder(), ovex::makeMainEdition()));
    QCOMPARE(ModalDriver::failures(), QStringList());
}

// A row still holding its password in clear is given the protected form when that password signs in; a failed
// sign-in leaves it as it is.
void TstStartup::clearPasswordIsProtectedAtFirstSignIn() {
    prepare();
    m_inst->addUser(QStringLiteral("old"), QStringLiteral("old-pass-1"), QStringLiteral("admin"), true);
    QVERIFY(!start(QStringLiteral("old"), QStringLiteral("old-pass-2")));
    QCOMPARE(storedPasswordOf(QStringLiteral("old")), QStringLiteral("old-pass-1"));
    ovex::finishProgram();

    plat::Clock::setNow(plat::Clock::now().addSecs(60)); // past the wait of the failure
    QVERIFY(start(QStringLiteral("old"), QStringLiteral("old-pass-1")));
    QVERIFY(frmMain->FIsAdmin);
    const QString stored = storedPasswordOf(QStringLiteral("old"));
    QVERIFY(ovex::isProtected(stored));
    QVERIFY(ovex::verifyPassword(stored, QStringLiteral("old-pass-1")));
    QVERIFY(!ovex::verifyPassword(stored, QStringLiteral("old-pass-2")));
    ovex::finishProgram();

    // Signed in again through the protected form.
    QVERIFY(start(QStringLiteral("old"), QStringLiteral("old-pass-1")));
    QCOMPARE(storedPasswordOf(QStringLiteral("old")), stored);
}

// A counter of failed sign-ins that cannot be read (junk, or gone after a program has run on the database) counts as
// the longest wait at the next start, and is written again as the program keeps it.
void TstStartup::tamperedSignInCounterWaitsLongest_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ranBefore"); // a program has held the database before
    QTest::addColumn<int>("waitMs");
    QTest::newRow("twenty digits") << true << QByteArray("99999999999999999999 0\n") << true << 30000;
    QTest::newRow("negative") << true << QByteArray("-5\n") << true << 30000;
    QTest::newRow("letters") << true << QByteArray("zz") << true << 30000;
    QTest::newRow("empty file") << true << QByteArray() << true << 30000;
    QTest::newRow("removed after a run") << false << QByteArray() << true << 30000;
    QTest::newRow("first start") << false << QByteArray() << false << 0;
}

void TstStartup::tamperedSignInCounterWaitsLongest() {
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    QFETCH(bool, ranBefore);
    QFETCH(int, waitMs);
    prepare();
    plat::Timer::setManualClock(true);
    const QString database = plat::Database::aliasFile(plat::kMainAlias);
    const QString counter = ovex::SignInDelay::stateFile(database);
    QFile::remove(counter);
    if (present) {
        QFile f(counter);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QCOMPARE(ovex::SignInDelay::checkAtStart(database, ranBefore), QString());
    QFile f(counter);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    f.close();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ \\d+\n$")).match(QString::fromLatin1(written)).hasMatch(),
             written.constData());

    answerSignInAfterWait(waitMs, QStringLiteral("admin"), QStringLiteral("admin-pass"));
    QVERIFY(ovex::startProgram(m_inst->folder(), ovex::makeMainEdition()));
    QCOMPARE(ModalDriver::failures(), QStringList());
}

// A counter that cannot be written (a directory in its place) refuses the start with a message, in Thai and
// English; the program's own start shows it and ends before the sign-in.
void TstStartup::unwritableSignInCounterRefusesStart() {
    prepare();
    const QString counter = ovex::SignInDelay::stateFile(plat::Database::aliasFile(plat::kMainAlias));
    QFile::remove(counter);
    QVERIFY(QDir().mkpath(counter + QStringLiteral("/inside")));
    plat::Database::closeAll();
    const ChildRun run = runChild(m_inst->folder());
    QVERIFY(run.finished);
    QVERIFY(run.exitCode != 0);
    QVERIFY2(!run.out.contains(QLatin1String(kSignInShown)), qPrintable(run.out));
    const QString expected =
        QStringLiteral("บันทึกจำนวนครั้งที่เข้าระบบไม่สำเร็จลงในไฟล์ %1 ไม่ได้ โปรดแก้ไขหรือลบสิ่งที่อยู่แทนไฟล์นี้"
                       "ก่อนเปิดโปรแกรมอีกครั้ง\r\nThe count of failed sign-ins cannot be written to %1: ")
            .arg(QDir::toNativeSeparators(counter));
    QVERIFY2(run.out.startsWith(expected), qPrintable(run.out));
    QVERIFY(QFileInfo(counter).isDir());
}

// The program's own start, many times in a row: Qt never takes another thread for the program's main thread, which
// would leave the program deaf to every key and click.
void TstStartup::programAlwaysStartsOnItsMainThread() {
    prepare();
    plat::Database::closeAll();
    for (int i = 0; i < 50; ++i) {
        const ChildRun run = runChild(m_inst->folder());
        QVERIFY(run.finished);
        QVERIFY2(run.exitCode == 0 && run.out.contains(QLatin1String(kSignInShown)), qPrintable(run.out + run.err));
        QVERIFY2(!run.err.contains(QLatin1String("was not created in the main() thread")), qPrintable(run.err));
    }
}

// ---- Faults at start-up ----

void TstStartup::emptyCountFieldsKeepWindowUsable_data() {
    QTest::addColumn<QStringList>("emptyFields");
    QTest::addColumn<bool>("warned"); // the pending-count warning came before the error
    QTest::newRow("count fields empty") << QStringList{QStringLiteral("Coin1"), QStringLiteral("Coin2"),
                                                       QStringLiteral("O_id"), QStringLiteral("O_name")}
                                        << false;
    QTest::newRow("operator fields empty") << QStringList{QStringLiteral("O_id"), QStringLiteral("O_name")} << true;
}

void TstStartup::emptyCountFieldsKeepWindowUsable() {
    QFETCH(QStringList, emptyFields);
    QFETCH(bool, warned);
    prepare();
    QVariantMap row = Installation::countRow(1, QStringLiteral("1001"), QStringLiteral("R01"),
                                             QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 5);
    for (const QString& f : emptyFields)
        row.remove(f);
    m_inst->addCountRow(row);

    QVERIFY(start());
    QVERIFY(frmMain->isVisible());
    const QStringList errors = textsOf(plat::MsgKind::Error);
    QCOMPARE(errors, QStringList{QStringLiteral("'' is not a valid integer value")});
    QCOMPARE(textsOf(plat::MsgKind::Warning).size(), warned ? 1 : 0);
    QCOMPARE(frmMain->disp_opt_id->caption(), QStringLiteral("ID:"));

    // The window goes on working: the clear command empties the pending count.
    frmMain->Clear1->trigger();
    QVERIFY(DmQ740->QrCount->isEmpty());
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("0"));
}

void TstStartup::clearPendingCount() {
    prepare();
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 4, 4,
                          QStringLiteral("finish"));
    m_inst->addBagReceipt(QStringLiteral("R02"), QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 4);
    m_inst->addCountRow(Installation::countRow(1, QStringLiteral("1001"), QStringLiteral("R01"),
                                               QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 5));
    QVERIFY(start());
    QVERIFY(!frmMain->Memo1->toPlainText().isEmpty());

    frmMain->Clear1Click();
    QVERIFY(DmQ740->QrCount->isEmpty());
    QVERIFY(frmMain->Memo1->toPlainText().isEmpty());
    QCOMPARE(frmMain->Label4->text(), QStringLiteral("R01")); // the route stays
    QCOMPARE(frmMain->Label5->text(), QStringLiteral("0"));
    QCOMPARE(frmMain->Label7->text(), QStringLiteral("0"));
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("0"));
    QVERIFY(DmQ740->TbBag->filtered());
    QCOMPARE(DmQ740->TbBag->recordCount(), 1);
    QCOMPARE(DmQ740->TbBag->fieldByName(QStringLiteral("Route_name")).asString(), QStringLiteral("R02"));
    // The job itself is still known.
    QCOMPARE(frmMain->disp_receive_date->caption(), QStringLiteral("วันที่Service:2024/01/05"));
}

// ---- Booth entry fields, wheel ----

void TstStartup::boothTypeField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("boothType"); // the data module's booth type afterwards
    QTest::newRow("lower-case t") << "top-up"
                                  << "Topup"
                                  << "before";
    QTest::newRow("upper-case T") << "TOPUP"
                                  << "Topup"
                                  << "before";
    QTest::newRow("other type copied") << "Snack"
                                       << "Snack"
                                       << "Snack";
    QTest::newRow("empty copied") << ""
                                  << ""
                                  << "";
}

void TstStartup::boothTypeField() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, boothType);
    prepare();
    QVERIFY(start());
    frmMain->Edt_BoothType->setText(QStringLiteral("x"));
    DmQ740->setBoothType(QStringLiteral("before"));
    frmMain->Edt_BoothType->setText(typed);
    QCOMPARE(frmMain->Edt_BoothType->text(), shown);
    QCOMPARE(DmQ740->booth().boothType, boothType);

    frmMain->Edt_LOCATION_->setText(QStringLiteral("ตลาดสด"));
    QCOMPARE(DmQ740->booth().location, QStringLiteral("ตลาดสด"));
}

void TstStartup::wheelMovesOneRowPerNotch() {
    prepare();
    for (int i = 1; i <= 4; ++i)
        m_inst->addCountRow(Installation::countRow(i, QString::number(1000 + i), QStringLiteral("R01"),
                                                   QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), i));
    QVERIFY(start());
    QApplication::setActiveWindow(frmMain);
    frmMain->DbgBooth->setFocus();
    DmQ740->QrCount->first();
    QCOMPARE(DmQ740->QrCount->recNo(), 1);

    auto turn = [](QWidget* target, int delta) {
        const QPointF pos(10, 10);
        QWheelEvent wheel(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    };
    QWidget* viewport = frmMain->DbgBooth->viewport();
    turn(viewport, -120); // towards the user: one row down
    QCOMPARE(DmQ740->QrCount->recNo(), 2);
    turn(viewport, -120);
    QCOMPARE(DmQ740->QrCount->recNo(), 3);
    turn(viewport, 120);
    QCOMPARE(DmQ740->QrCount->recNo(), 2);
}

// ---- Display mode ----

void TstStartup::displayModeMessages_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    QTest::newRow("success") << 0 << "";
    QTest::newRow("restart") << 1 << "The computer must be restarted in order for the graphics mode to work.";
    QTest::newRow("failed") << -1 << "The display driver failed the specified graphics mode.";
    QTest::newRow("bad mode") << -2 << "The graphics mode is not supported.";
    QTest::newRow("not updated") << -3 << "Unable to write settings to the registry.";
    QTest::newRow("bad flags") << -4 << "An invalid set of flags was passed in.";
    QTest::newRow("other code") << -5 << "";
}

void TstStartup::displayModeMessages() {
    QFETCH(int, result);
    QFETCH(QString, message);
    QList<QList<int>> calls;
    plat::setDisplayModeBackend(std::make_unique<FakeDisplay>(result, &calls));
    prepare();
    TfrmMain window;
    QCOMPARE(window.DisplaySettings(32, 1280, 800, 60), result);
    QCOMPARE(calls, (QList<QList<int>>{{1280, 800, 60, 1}}));
    QCOMPARE(textsOf(plat::MsgKind::Information), message.isEmpty() ? QStringList() : QStringList{message});
}

void TstStartup::closingRestoresStartMode() {
    QList<QList<int>> calls;
    plat::setDisplayModeBackend(std::make_unique<FakeDisplay>(0, &calls));
    prepare();
    QVERIFY(start());
    QCOMPARE(frmMain->FStartWidth, 1024);
    QCOMPARE(frmMain->FStartHeight, 768);
    QCOMPARE(frmMain->FStartRefresh, 75);
    QPointer<TfrmMain> window = frmMain;
    frmMain->close();
    QCOMPARE(calls, (QList<QList<int>>{{1024, 768, 75, 1}}));
    QTRY_VERIFY(window.isNull());
    QCOMPARE(frmMain, nullptr);
    QCOMPARE(plat::MessageHook::texts(), QStringList());
}

int main(int argc, char** argv) {
    if (const char* folder = std::getenv(kChildDir))
        return childStart(argc, argv, folder);
    plat::Application app(argc, argv);
    TstStartup tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_startup.moc"
