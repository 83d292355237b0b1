/*
 * Answers --help, -h and --version before the program starts. It prints either the usage text or
 * the program name with its build-time version to stdout, and tells the caller whether to exit.
 */
#include "core/CommandLine.h"

#include <cstdio>
#include <cstring>

#ifndef OVEX_VERSION
#error "OVEX_VERSION is set by the build"
#endif

namespace ovex {

// OVEX_VERSION must come from the build; the #error above stops compilation without it.
QString programVersion() {
    return QStringLiteral(OVEX_VERSION);
}

QString programHelp(const QString& programName, const QString& summary) {
    // %1 to %5 are filled by the program name, the summary and the three exit codes, so the
    // printed statuses always match the constants.
    return QStringLiteral(
               "Usage: %1 [--help | --version]\n"
               "%2\n"
               "It works in the current folder, an installation made by Ovex_Link_Setup, and opens its window there;\n"
               "it takes no other arguments.\n"
               "\n"
               "Files, relative to the current folder (the paths in [] are keys of ovex.ini that move them):\n"
               "  ovex.ini                  platform settings: database files, folders, sounds, serial devices (read)\n"
               "  Q740.ini                  serial settings of the counting machine, keypad and slip printer (read;\n"
               "                            written by Admin > Config)\n"
               "  db/Q740KAVO12.sqlite      main database [Aliases] Q740KAVO12 (read and written; its -wal and -shm\n"
               "                            files beside it while a program works on it)\n"
               "  db/Q740KAVO12.sqlite.Ovex_Link.lock    held while a program works on the database\n"
               "  db/Q740KAVO12.sqlite.Ovex_Link.signin  failed sign-ins, for the wait before the next attempt\n"
               "  db/OldReport.sqlite       archive database [Aliases] OldReport (read and written)\n"
               "  Data/                     bag receipt files, one folder per day [Folders] Data (written)\n"
               "  Excel/                    books workbooks [Folders] Excel (written)\n"
               "  Media/                    alarm and success sounds [Folders] Media, [Sounds] (read)\n"
               "  /dev/ttyS0 ...            serial devices of COM1 ... [Ports] (read and written)\n"
               "\n"
               "Exit status: %3 the program ended normally; %4 it did not start (no or a damaged installation,\n"
               "another program works on the database, an error); %5 the sign-in failed or was closed.\n")
        .arg(programName, summary, QString::number(kExitNormal), QString::number(kExitNotStarted),
             QString::number(kExitSignInFailed));
}

std::optional<int> answerCommandLine(int argc, char** argv, const QString& programName, const QString& summary) {
    bool help = false;
    bool version = false;
    // All arguments are scanned, and unknown ones are ignored. Help wins over version when both
    // are given, so "--version -h" prints the help.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            help = true;
        else if (std::strcmp(argv[i], "--version") == 0)
            version = true;
    }
    // With neither flag it returns nullopt, and the caller goes on starting. Otherwise stdout is
    // flushed and kExitNormal is returned.
    if (help)
        std::fputs(programHelp(programName, summary).toLocal8Bit().constData(), stdout);
    else if (version)
        std::fprintf(stdout, "%s %s\n", programName.toLocal8Bit().constData(),
                     programVersion().toLocal8Bit().constData());
    else
        return std::nullopt;
    std::fflush(stdout);
    return kExitNormal;
}

} // namespace ovex
