#pragma once

#include "shell/EditionWindows.h"

#include <QString>

#include <functional>
#include <memory>

namespace ovex {

// The program's start-up, shared by both executables and by the tests.

// Installs the edition (nullptr: the main edition), reads the platform settings of workDir and runs the sign-in;
// the main window and then the data module are made behind it. Then shows the main window (its first showing
// finishes the start). Returns false when the program is to end because the sign-in failed. Needs a running
// application object.
bool startProgram(const QString& workDir, Edition edition);

// Frees the main window (when still there) and the data module.
void finishProgram();

// Asks the program to end: the message loop ends at its next turn, and a box still opened before that closes
// with it. While no main loop is running only the request is remembered.
void requestTerminate();
bool terminateRequested();

// The whole program: "--help" and "--version" answered without a window, else application object, start-up in
// the current folder, message loop, shut-down. Returns the exit status (core/CommandLine.h).
int runProgram(int argc, char** argv, Edition edition);

// The program's run in workDir once the application object exists and the edition is installed: start checks,
// sign-in, message loop, shut-down. beforeFirstBox runs before anything is laid out or shown. Returns the exit
// status: kExitNormal, kExitNotStarted, or kExitSignInFailed when the sign-in at start failed or was closed.
int runInFolder(const QString& workDir, const std::function<void()>& beforeFirstBox = {});

} // namespace ovex
