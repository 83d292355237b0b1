#pragma once

#include <QString>

namespace plat {

// The installation's own settings file "ovex.ini" in the working folder, read once at start:
//   [Aliases] Q740KAVO12, OldReport   database files of the two aliases
//   [Folders] Data, Excel, Media      the data folder, the books export folder, the sound folder
//   [Sounds]  Alarm, Success          sound file names in the media folder
//   [Ports]   COM1 ... COM12          device path of each serial port number
// Relative paths are taken from the working folder. Without the file or a key:
// db/Q740KAVO12.sqlite, db/OldReport.sqlite, Data, Excel, Media, "Windows XP Battery Critical.wav",
// "ding.wav" and /dev/ttyS{n-1} for COMn. Before load() the working folder is the current folder.
class PlatformSettings {
public:
    // Reads workDir/ovex.ini and registers both database aliases.
    static void load(const QString& workDir);

    static QString workDir();
    // The database file of an alias ("Q740KAVO12", "OldReport"); empty for another alias.
    static QString aliasFile(const QString& alias);
    static QString dataFolder();
    static QString excelFolder();
    static QString mediaFolder();
    // Full path of a sound ("Alarm", "Success") in the media folder; empty for an unknown sound.
    static QString soundFile(const QString& key);
    // Device path of serial port COMn (n from 1); empty for n below 1.
    static QString portDevice(int comNumber);
};

} // namespace plat
