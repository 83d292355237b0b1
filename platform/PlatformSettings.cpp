/*
 * Keeps the settings read from ovex.ini in one process-wide record and answers path queries from
 * it. load() fills the record and registers the two database aliases. Before load(), every query
 * finds no file values and falls back to the current folder and the built-in defaults. Each getter
 * looks up a lower-cased "section/key" slot, takes the default when the slot is missing, and turns
 * the result into a cleaned absolute path against the working folder.
 */
#include "platform/PlatformSettings.h"

#include "platform/Database.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QHash>

namespace plat {

namespace {

// Shared by every getter. While loaded is false, workDir() answers the current folder instead of
// workDir.
struct Settings {
    bool loaded = false;
    QString workDir;
    // Values found in the file, keyed by "section/key" in lower case.
    QHash<QString, QString> values;
};

Settings& settings() {
    static Settings s;
    return s;
}

// Case is folded so that "FOLDERS/data" and "Folders/Data" reach the same slot, which matches the
// case-insensitive default lookups below.
QString slot(const QString& section, const QString& key) {
    return (section + QLatin1Char('/') + key).toLower();
}

// A value stored as empty counts as absent, and the default wins. load() never stores one anyway.
QString rawValue(const QString& section, const QString& key, const QString& defaultValue) {
    const QString v = settings().values.value(slot(section, key));
    return v.isEmpty() ? defaultValue : v;
}

// A path from the file: relative ones are taken from the working folder.
QString resolve(const QString& path) {
    // For example, with working folder /opt/app, "db/../Data" becomes /opt/app/Data. An absolute
    // path from the file is only cleaned.
    return QDir::cleanPath(QDir(PlatformSettings::workDir()).absoluteFilePath(path));
}

const QString kAliases = QStringLiteral("Aliases");
const QString kFolders = QStringLiteral("Folders");
const QString kSounds = QStringLiteral("Sounds");
const QString kPorts = QStringLiteral("Ports");

// Only the two known aliases have a default. The empty result tells aliasFile() that any other
// alias is unknown.
QString defaultAliasFile(const QString& alias) {
    if (alias.compare(kMainAlias, Qt::CaseInsensitive) == 0)
        return QStringLiteral("db/Q740KAVO12.sqlite");
    if (alias.compare(kArchiveAlias, Qt::CaseInsensitive) == 0)
        return QStringLiteral("db/OldReport.sqlite");
    return {};
}

QString defaultSound(const QString& key) {
    if (key.compare(QLatin1String("Alarm"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Windows XP Battery Critical.wav");
    if (key.compare(QLatin1String("Success"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("ding.wav");
    return {};
}

} // namespace

void PlatformSettings::load(const QString& workDir) {
    Settings& s = settings();
    s.workDir = QDir(workDir).absolutePath();
    // Clearing first means a second load() drops values that the new file no longer has.
    s.values.clear();
    const IniFile ini(QDir(s.workDir).filePath(QStringLiteral("ovex.ini")));
    // Only non-empty strings are stored, so a key that is present but blank falls back to its
    // default.
    const auto take = [&](const QString& section, const QString& key) {
        const QString v = ini.readString(section, key, QString());
        if (!v.isEmpty())
            s.values.insert(slot(section, key), v);
    };
    take(kAliases, kMainAlias);
    take(kAliases, kArchiveAlias);
    for (const char* key : {"Data", "Excel", "Media"})
        take(kFolders, QLatin1String(key));
    take(kSounds, QStringLiteral("Alarm"));
    take(kSounds, QStringLiteral("Success"));
    // Ports beyond COM12 may be named too; a few more than the settings windows offer is plenty.
    for (int n = 1; n <= 32; ++n)
        take(kPorts, QStringLiteral("COM%1").arg(n));
    // Set before the aliases are registered, so that aliasFile() resolves against the new working
    // folder rather than the current one.
    s.loaded = true;

    Database::registerAlias(kMainAlias, aliasFile(kMainAlias));
    Database::registerAlias(kArchiveAlias, aliasFile(kArchiveAlias));
}

QString PlatformSettings::workDir() {
    const Settings& s = settings();
    return s.loaded ? s.workDir : QDir::currentPath();
}

QString PlatformSettings::aliasFile(const QString& alias) {
    // An unknown alias gives empty whatever the file holds. load() reads only the two known alias
    // keys.
    const QString def = defaultAliasFile(alias);
    if (def.isEmpty())
        return {};
    return resolve(rawValue(kAliases, alias, def));
}

QString PlatformSettings::dataFolder() {
    return resolve(rawValue(kFolders, QStringLiteral("Data"), QStringLiteral("Data")));
}

QString PlatformSettings::excelFolder() {
    return resolve(rawValue(kFolders, QStringLiteral("Excel"), QStringLiteral("Excel")));
}

QString PlatformSettings::mediaFolder() {
    return resolve(rawValue(kFolders, QStringLiteral("Media"), QStringLiteral("Media")));
}

QString PlatformSettings::soundFile(const QString& key) {
    // The name is resolved against the media folder. A relative name lands under workDir/Media by
    // default, and an absolute one stays as given.
    const QString name = rawValue(kSounds, key, defaultSound(key));
    if (name.isEmpty())
        return {};
    return QDir::cleanPath(QDir(mediaFolder()).absoluteFilePath(name));
}

QString PlatformSettings::portDevice(int comNumber) {
    if (comNumber < 1)
        return {};
    // For example, COM3 defaults to /dev/ttyS2. Numbers above 32 always get this default, because
    // load() reads only COM1 to COM32.
    const QString def = QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
    return resolve(rawValue(kPorts, QStringLiteral("COM%1").arg(comNumber), def));
}

} // namespace plat
