#include "shell/Startup.h"

#include "core/ArchiveRowDue.h"
#include "core/CommandLine.h"
#include "core/CountOutputs.h"
#include "core/RouteArchive.h"
#include "core/Schema.h"
#include "core/StartChecks.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/PlatformSettings.h"
#include "shell/uLogin.h"
#include "shell/uMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace ovex {

namespace {
bool g_terminate = false;
bool g_mainLoop = false; // the program's own message loop is (about to be) running
} // namespace

void requestTerminate() {
    g_terminate = true;
    if (g_mainLoop) {
        // Posted, so that a box opened after the request closes as soon as its loop runs.
        // A run that has ended meanwhile is left alone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                if (g_mainLoop)
                    QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
    }
}

bool terminateRequested() {
    return g_terminate;
}

namespace {

// The main window and the data module, both or neither. The data module follows the window because its creation
// writes into the window's counters; both must exist before the sign-in checks a password through the data module.
void makeMainWindow() {
    if (frmMain && DmQ740)
        return;
    try {
        if (!frmMain)
            frmMain = new TfrmMain;
        DmQ740 = new TDmQ740;
        frmMain->bindDataModule();
        DmQ740->DataModuleCreate(true);
    } catch (...) {
        finishProgram();
        throw;
    }
}

// Makes the main window once the sign-in has been drawn: a dialog on the screen first, then the rest.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> then) : QObject(window), m_then(std::move(then)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Posted, so that the painted dialog reaches the screen before the window is made.
            QTimer::singleShot(0, this, m_then);
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

// The sign-in at start. It comes up as soon as the start checks have passed; the main window and the data module,
// which take most of the start and grow with the tables, are made behind it once it is on the screen, or at the
// latest when an attempt is made or the sign-in is closed. Returns with both made; what stopped them from being
// made is raised here, as it would have been without the sign-in.
void signInAtStart() {
    struct State {
        bool over = false; // the sign-in has returned: nothing is made from a call still on its way
        std::exception_ptr failed;
    };
    const auto state = std::make_shared<State>();
    auto* login = new TfrmLogin; // frees itself when it closes
    frmLogin = login;
    QPointer<TfrmLogin> open(login);
    const auto make = [state, open] {
        if (state->over || state->failed)
            return;
        try {
            makeMainWindow();
        } catch (...) {
            state->failed = std::current_exception();
            if (open)
                open->close();
        }
    };
    QObject::connect(login, &TfrmLogin::attemptMade, login, make);
    new AfterFirstPaint(login, make);
    login->exec();
    make();
    state->over = true;
    if (state->failed)
        std::rethrow_exception(state->failed);
}

// Start-up with the edition already installed.
bool startInstalled(const QString& workDir) {
    g_terminate = false;
    plat::PlatformSettings::load(workDir);
    // A route close that the last run could not finish (the program killed, the power gone) gets its archive
    // before anything reads the tables.
    finishInterruptedArchive();
    // Archived rows that an addition or correction stored the money of but could not write.
    finishDueArchiveRows();
    // Stored counts whose line or slip an earlier run did not send out.
    const QString countsTold = finishCountOutputs();
    if (!countsTold.isEmpty())
        plat::ShowWarning(countsTold);
    signInAtStart();
    // The window never shows the totals' placeholders, even when the sign-in was answered before they came.
    DmQ740->showDueTotals();
    // Shown whatever the sign-in gave: the start is finished over it and, after a failed sign-in, asks the program
    // to end.
    frmMain->showAtStart();
    return !g_terminate;
}

// Breaking Thai text into lines needs a word dictionary, which takes several milliseconds to read the first time
// any Thai caption is measured (the sign-in's button is). It is read on a thread of its own while the database is
// checked. The thread is started only once the application object exists: the first thread to touch Qt becomes
// its main thread, and a program whose main thread is not the window thread takes no input at all. Nothing else
// lays out text until wait() has returned, so the thread never meets the text layout of the program.
class ThaiBreaksReader {
public:
    ThaiBreaksReader()
        : m_thread([] {
              QTextBoundaryFinder finder(QTextBoundaryFinder::Line, QStringLiteral("รหัสผ่านถูกต้อง"));
              finder.toNextBoundary();
          }) {}
    ~ThaiBreaksReader() { wait(); }
    ThaiBreaksReader(const ThaiBreaksReader&) = delete;
    ThaiBreaksReader& operator=(const ThaiBreaksReader&) = delete;
    void wait() {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

} // namespace

bool startProgram(const QString& workDir, Edition edition) {
    installEdition(std::move(edition));
    return startInstalled(workDir);
}

void finishProgram() {
    delete frmMain;
    frmMain = nullptr;
    delete DmQ740;
    DmQ740 = nullptr;
}

int runInFolder(const QString& workDir, const std::function<void()>& beforeFirstBox) {
    g_mainLoop = true;
    int result = kExitNormal;
    // A damaged database, a missing installation or a program already working on its database end the start
    // here; an older installation is brought to the current layout. The database stays locked until this run
    // ends.
    DatabaseLock lock;
    QString refusal = prepareStart(workDir, lock);
    if (refusal.isEmpty())
        refusal = SignInDelay::checkAtStart(mainDatabaseFile(workDir), lock.usedBefore());
    if (beforeFirstBox)
        beforeFirstBox();
    if (!refusal.isEmpty()) {
        plat::ShowError(refusal);
        g_mainLoop = false;
        return kExitNotStarted;
    }
    try {
        if (startInstalled(workDir)) {
            result = QCoreApplication::exec();
        } else {
            // The window goes first; then the loop runs its one turn: what the request to end and the window's going
            // left waiting is done with, and a box opened after the request has closed.
            finishProgram();
            QTimer turn;
            turn.setSingleShot(true);
            QObject::connect(&turn, &QTimer::timeout, [] { QCoreApplication::exit(kExitSignInFailed); });
            turn.start(0);
            QCoreApplication::exec();
            result = kExitSignInFailed;
        }
    } catch (...) {
        plat::handleException();
        result = kExitNotStarted;
    }
    g_mainLoop = false;
    finishProgram();
    plat::Database::closeAll();
    // Every connection is closed: the next start needs no check over the whole database.
    lock.markCleanEnd();
    return result;
}

int runProgram(int argc, char** argv, Edition edition) {
    // Answered before the application object is made: no window, and no display needed.
    if (!edition.steps)
        edition.steps = makeMainEditionBehaviour();
    if (const std::optional<int> answered =
            answerCommandLine(argc, argv, edition.steps->programName(), edition.steps->commandLineSummary()))
        return *answered;
    plat::Application app(argc, argv);
    ThaiBreaksReader thai;
    installEdition(std::move(edition));
    app.setApplicationName(ovex::edition().programName());
    app.setApplicationVersion(programVersion());
    return runInFolder(QDir::currentPath(), [&thai] { thai.wait(); });
}

} // namespace ovex
