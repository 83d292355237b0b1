#include "shell/Startup.h"

#include "core/RouteArchive.h"
#include "core/Schema.h"
#include "core/StartChecks.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/PlatformSettings.h"
#include "shell/uMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

namespace ovex {

namespace {
bool g_terminate = false;
bool g_mainLoop = false; // the program's own message loop is (about to be) running
} // namespace

void requestTerminate() {
    g_terminate = true;
    if (g_mainLoop) {
        // Posted, so that a box opened after the request closes as soon as its loop runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
}

bool terminateRequested() {
    return g_terminate;
}

namespace {

// Start-up with the edition already installed.
bool startInstalled(const QString& workDir) {
    g_terminate = false;
    plat::PlatformSettings::load(workDir);
    // A route close that the last run could not finish (the program killed, the power gone) gets its archive
    // before anything reads the tables.
    finishInterruptedArchive();
    // The main window is the only window made at start; the data module follows because its creation
    // writes into the window's counters, and it must exist before the sign-in queries through it.
    frmMain = new TfrmMain;
    DmQ740 = new TDmQ740;
    frmMain->bindDataModule();
    DmQ740->DataModuleCreate(true);
    frmMain->show();
    return !g_terminate;
}

} // namespace

bool startProgram(const QString& workDir, std::unique_ptr<EditionBehaviour> edition) {
    installEdition(std::move(edition));
    return startInstalled(workDir);
}

void finishProgram() {
    delete frmMain;
    frmMain = nullptr;
    delete DmQ740;
    DmQ740 = nullptr;
}

int runProgram(int argc, char** argv, std::unique_ptr<EditionBehaviour> edition) {
    plat::Application app(argc, argv);
    installEdition(std::move(edition));
    app.setApplicationName(ovex::edition().programName());
    g_mainLoop = true;
    int result = 0;
    const QString workDir = QDir::currentPath();
    // A damaged database, a missing installation or a program already working on its database end the start
    // here; an older installation is brought to the current layout. The database stays locked until this run
    // ends.
    DatabaseLock lock;
    const QString refusal = prepareStart(workDir, lock);
    if (!refusal.isEmpty()) {
        plat::ShowError(refusal);
        return 1;
    }
    try {
        if (startInstalled(workDir))
            result = app.exec();
    } catch (...) {
        plat::handleException();
        result = 1;
    }
    g_mainLoop = false;
    finishProgram();
    plat::Database::closeAll();
    // Every connection is closed: the next start needs no check over the whole database.
    lock.markCleanEnd();
    return result;
}

} // namespace ovex
