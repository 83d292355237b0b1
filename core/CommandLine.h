#pragma once

#include <QString>

#include <optional>

namespace ovex {

// The programs' exit statuses.
constexpr int kExitNormal = 0;
// The start was refused or failed: another program works on the database, no or a damaged installation, an error.
constexpr int kExitNotStarted = 1;
// Arguments that the program does not take (the setup program only).
constexpr int kExitUsage = 2;
// The sign-in at start failed or was closed.
constexpr int kExitSignInFailed = 3;

// The version of this build, set once in the build's own description.
QString programVersion();

// "--help" and "--version", answered on standard output before anything else is made (no window, no display,
// no database). Returns the exit status when an argument was answered, nothing when the program is to start.
// summary: the program's own lines of the help (what it is, what it alone writes).
std::optional<int> answerCommandLine(int argc, char** argv, const QString& programName, const QString& summary);

// The help of the two counting programs: usage, the files they read and write, the exit statuses.
QString programHelp(const QString& programName, const QString& summary);

} // namespace ovex
