// Ovex_Link_Setup [FOLDER] [--password-stdin]
// Creates an installation in FOLDER (default: the current folder): both database files with their tables and
// first records, the data, export and media folders, the first administrator, the device settings of a new
// room (Q740.ini, the three devices enabled) and the room's sounds. A folder that already holds an installation
// is left as it is, but for a sound file that is missing.

#include "core/CommandLine.h"
#include "core/Passwords.h"
#include "core/ProgramSounds.h"
#include "core/Schema.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/PlatformSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

// Messages are written in the local 8-bit encoding with a line break added. Reports go to standard
// output, and failures go through complain to standard error.
void say(const QString& text) {
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
}
void complain(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// One line of standard input without its line ending; false at the end of input.
bool readLine(QString* out) {
    std::string line;
    // Returns false at the end of input or when the stream fails, and out is then left unchanged.
    if (!std::getline(std::cin, line))
        return false;
    // A line ending in CR LF yields the same text as one ending in LF. Without this, a password
    // piped from such a file would carry a trailing carriage return.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    *out = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    // The copy in line is blanked before it goes out of scope, so the typed text does not stay in
    // that buffer. The QString in out still holds it.
    std::fill(line.begin(), line.end(), '\0');
    return true;
}

bool prompt(const QString& question, QString* out, bool hidden) {
    std::fprintf(stdout, "%s", question.toLocal8Bit().constData());
    std::fflush(stdout);
    termios saved{};
    // Echo is switched off only for hidden input on a terminal whose attributes could be read.
    // Piped input leaves every terminal setting untouched.
    const bool terminal = hidden && ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the Enter key, so the cursor moves to the next line even though the
        // typed characters stay hidden.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool ok = readLine(out);
    // The saved attributes are put back whether or not the read succeeded, so end of input does
    // not leave the terminal silent.
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // When hidden input does not come from a terminal, nothing echoed a line break, so one is
    // printed here to keep the next output on its own line.
    if (hidden && !terminal)
        std::fprintf(stdout, "\n");
    return ok;
}

// The devices of a new room, so that it counts from the first start: the counting machine on COM1, the keypad on
// COM2 and the slip printer on COM3, each at 9600 baud, 8 data bits, 1 stop bit and no parity (stored as the
// settings windows store them), and all three enabled. A settings file already in the folder is kept.
bool writeDeviceSettings(const QString& folder, bool* written, QString* error) {
    const QString file = QDir(folder).filePath(QStringLiteral("Q740.ini"));
    *written = false;
    try {
        // QFileInfo::exists follows links, so a symbolic link whose target is missing reads as
        // absent. The isSymLink test keeps any link at that name from being written over.
        if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink()) {
            // Written whole under another name first: an interrupted run leaves no half-written settings.
            const QString part = file + QStringLiteral(".part");
            // A .part file left by an earlier interrupted run is removed, so the new settings
            // start from no file.
            QFile::remove(part);
            {
                // The inner block ends the IniFile object's life before the rename below.
                plat::IniFile ini(part);
                const struct {
                    const char* section;
                    int port; // 0 is COM1
                } devices[] = {{"Q740", 0}, {"KEYPAD", 1}, {"PRINTER", 2}};
                for (const auto& device : devices) {
                    const QString section = QLatin1String(device.section);
                    ini.writeInteger(section, QStringLiteral("No"), device.port);
                    ini.writeInteger(section, QStringLiteral("Baudrate"), 7); // br9600
                    ini.writeInteger(section, QStringLiteral("Data"), 4);     // db8
                    ini.writeInteger(section, QStringLiteral("StopBit"), 0);  // sb10
                    ini.writeInteger(section, QStringLiteral("Parity"), 0);   // paNone
                }
            }
            // QFile::rename fails when the target already exists, for instance if one appeared
            // after the check above. The .part file is then removed and no settings file is
            // written.
            if (!QFile::rename(part, file)) {
                QFile::remove(part);
                *error = QStringLiteral("%1 could not be written").arg(file);
                return false;
            }
            *written = true;
        }
        // The folder's settings are loaded before the database is touched. The update runs whether
        // the ini was written now or kept, so the three devices end up enabled either way.
        plat::PlatformSettings::load(folder);
        plat::Database::exec(plat::kMainAlias,
                             QStringLiteral("update TbComStatus set Q740 = 1, KEYPAD = 1, PRINTER = 1"));
        plat::Database::closeAll();
    } catch (const plat::Exception& e) {
        plat::Database::closeAll();
        *error = e.message();
        return false;
    }
    return true;
}

void usage() {
    say(QStringLiteral(
        "Usage: Ovex_Link_Setup [FOLDER] [--password-stdin] [--help | --version]\n"
        "Creates an installation of Ovex_Link and Ovex_Link_Receive in FOLDER (default: the current folder), asking\n"
        "for the first administrator's name and password. A folder that already holds one is left as it is, but\n"
        "for a sound file that is missing.\n"
        "  --password-stdin  read the administrator's name and password as two lines of standard input\n"
        "\n"
        "Files written in FOLDER (ovex.ini, when there, moves them):\n"
        "  db/Q740KAVO12.sqlite  main database, with the administrator\n"
        "  db/OldReport.sqlite   archive database\n"
        "  Data/, Excel/         bag receipt and route count files, books workbooks\n"
        "  Media/                the alarm and success sounds (a file already there is kept)\n"
        "  Q740.ini              counting machine on COM1, keypad on COM2, slip printer on COM3, 9600 baud, 8N1\n"
        "                        (a file already there is kept)\n"
        "\n"
        "Exit status: 0 the installation was made or was there already; 1 it could not be made; 2 an argument\n"
        "it does not take."));
}

// The sounds of an installation whose settings are loaded; a line for the report, empty when none was missing.
bool writeSounds(QString* line, QString* error) {
    // The written list receives the names of the sound files that were created. The line starts
    // with a line break so it appends to main's report; two files give "sounds   a, b".
    QStringList written;
    if (!ovex::writeMissingSounds(&written, error))
        return false;
    if (!written.isEmpty())
        *line = QStringLiteral("\n  sounds   %1").arg(written.join(QStringLiteral(", ")));
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);

    QString folder = QDir::currentPath();
    bool fromStdin = false;
    bool folderGiven = false;
    // The program name is dropped, and options and the folder may come in any order. A single-dash
    // word other than -h is taken as the folder.
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (const QString& a : args) {
        if (a == QLatin1String("--password-stdin")) {
            fromStdin = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            usage();
            return 0;
        } else if (a == QLatin1String("--version")) {
            say(QStringLiteral("Ovex_Link_Setup %1").arg(ovex::programVersion()));
            return 0;
        } else if (a.startsWith(QLatin1String("--")) || folderGiven) {
            complain(QStringLiteral("Unknown argument: %1").arg(a));
            usage();
            return 2;
        } else {
            folder = a;
            folderGiven = true;
        }
    }
    // A relative folder is resolved against the current directory, so every message names the full
    // path.
    folder = QDir(folder).absolutePath();

    // For an existing installation, no name or password is read, even with --password-stdin, and
    // the device settings are not touched. Only missing sounds are written, after the folder's
    // settings are loaded.
    if (ovex::installationExists(folder)) {
        plat::PlatformSettings::load(folder);
        QString sounds;
        QString error;
        if (!writeSounds(&sounds, &error)) {
            complain(QStringLiteral("%1 already holds an installation; a missing sound could not be written: %2")
                         .arg(folder, error));
            return 1;
        }
        if (sounds.isEmpty())
            say(QStringLiteral("%1 already holds an installation (%2); nothing was changed.")
                    .arg(folder, ovex::mainDatabaseFile(folder)));
        else
            say(QStringLiteral("%1 already holds an installation (%2); only its missing sounds were written:%3")
                    .arg(folder, ovex::mainDatabaseFile(folder), sounds));
        return 0;
    }

    QString name;
    QString password;
    if (fromStdin) {
        // With --password-stdin, the name and the password are taken as the first two lines, and
        // the password is not asked for twice.
        if (!readLine(&name) || !readLine(&password)) {
            complain(QStringLiteral("Expected two lines on standard input: the administrator's name, then the "
                                    "password."));
            return 1;
        }
    } else {
        say(QStringLiteral("Creating an installation in %1.").arg(folder));
        QString again;
        if (!prompt(QStringLiteral("Administrator name: "), &name, false) ||
            !prompt(QStringLiteral("Password: "), &password, true) ||
            !prompt(QStringLiteral("Password again: "), &again, true)) {
            complain(QStringLiteral("Input ended; nothing was created."));
            return 1;
        }
        if (password != again) {
            complain(QStringLiteral("The two passwords differ; nothing was created."));
            return 1;
        }
    }
    // The name is trimmed only for this check and for the final report; createInstallation
    // receives it as it was typed.
    if (name.trimmed().isEmpty()) {
        complain(QStringLiteral("The administrator's name must not be empty; nothing was created."));
        return 1;
    }
    // An empty password is tested apart from the length rule so that the message says which rule
    // failed.
    if (password.isEmpty()) {
        complain(QStringLiteral("The administrator's password must not be empty; nothing was created."));
        return 1;
    }
    if (!ovex::passwordLongEnough(password)) {
        complain(QStringLiteral("The administrator's password must have at least %1 characters; nothing was created.")
                     .arg(ovex::kMinPasswordLength));
        return 1;
    }

    QString error;
    // The steps run in this order: databases and administrator, then device settings, then sounds.
    // writeDeviceSettings updates TbComStatus in the database made here, and a later failure exits
    // 1 but leaves the earlier steps in place.
    if (!ovex::createInstallation(folder, name, password, &error)) {
        complain(QStringLiteral("The installation could not be created: %1").arg(error));
        return 1;
    }
    bool settingsWritten = false;
    if (!writeDeviceSettings(folder, &settingsWritten, &error)) {
        complain(QStringLiteral("The installation was created, but its device settings were not: %1. Set the three "
                                "devices in Admin > Config before counting.")
                     .arg(error));
        return 1;
    }
    QString sounds;
    if (!writeSounds(&sounds, &error)) {
        complain(QStringLiteral("The installation was created, but its sounds were not: %1. Put the room's own "
                                "sounds in the media folder (see the README).")
                     .arg(error));
        return 1;
    }
    const QString settings = QDir(folder).filePath(QStringLiteral("Q740.ini"));
    // settingsWritten picks the wording: the ports written now, or a note that the file already in
    // the folder was kept with its devices enabled.
    say(QStringLiteral(
            "Installation created in %1:\n  database %2\n  archive  %3\n  administrator \"%4\"\n  devices  %5%6")
            .arg(folder, ovex::mainDatabaseFile(folder), ovex::archiveDatabaseFile(folder), name.trimmed(),
                 settingsWritten ? QStringLiteral("counting machine COM1, keypad COM2, slip printer COM3 (9600 baud, "
                                                  "8 data bits, 1 stop bit, no parity), enabled, in %1")
                                       .arg(settings)
                                 : QStringLiteral("enabled, with the settings already in %1").arg(settings),
                 sounds));
    return 0;
}
