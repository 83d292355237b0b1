/*
 * Tests two layers of settings handling. IniFile reads and writes values in a sectioned key=value
 * text file. PlatformSettings loads a settings file from a working folder and answers folder,
 * file, sound and port lookups, using defaults for anything missing. The IniFile cases write a
 * fixed sample into one temporary folder shared by the class; they check lookups that ignore case,
 * parse numbers in several forms and fall back to defaults, and they compare whole files after
 * writes. Each PlatformSettings case loads its own temporary folder, and lookUp turns a row's text
 * key into the matching static call.
 */
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/PlatformSettings.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

using plat::IniFile;
using plat::PlatformSettings;

namespace {

// QVERIFY inside a helper records the failure but returns only from this helper; the calling test
// carries on. Truncate replaces a file left by an earlier row instead of overwriting part of it.
void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// content.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A settings file as the port settings windows and a hand edit leave it.
const QByteArray kDeviceIni = "; port settings\r\n"
                              "[Q740]\r\n"
                              "No=2\r\n"
                              "Baudrate=7\r\n"
                              "Data=4\r\n"
                              "StopBit = 0\r\n"
                              "Parity=1\r\n"
                              "\r\n"
                              "; the keypad\r\n"
                              "[keypad]\r\n"
                              "no=5\r\n"
                              "Baudrate=abc\r\n"
                              "Data=\r\n"
                              "Label=\"quoted text\"\r\n"
                              "Hex=$1F\r\n"
                              "Hex2=0x10\r\n"
                              "Neg=-3\r\n"
                              "Big=99999999999\r\n";

} // namespace

// One QTemporaryDir lives as long as the test object, so all IniFile cases share its folder and
// rewrite their files at the start of each case.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // Declared first: QtTest runs the slots in this order, so nothing has loaded settings yet.
    void beforeLoadWorkDirIsCurrentFolder();
    void readInteger_data();
    void readInteger();
    void readString_data();
    void readString();
    void existence();
    void writeReplacesInPlaceKeepingEverythingElse();
    void writeAppendsKeyToItsSectionAndNewSectionAtEnd();
    void writeCreatesMissingFileAndReadsBack();
    void writeToUnwritablePlaceRaises();

    void defaultsWithoutFile_data();
    void defaultsWithoutFile();
    void valuesFromFile_data();
    void valuesFromFile();
    void loadRegistersBothAliases();

private:
    QTemporaryDir m_dir;
};

void TestSettings::readInteger_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("defaultValue");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact names") << "Q740"
                                 << "Baudrate" << 0 << 7;
    // The rows spell section and key names in cases other than the stored ones; the expected
    // values are those in kDeviceIni.
    QTest::newRow("key in other case (windows write Parity, set-up reads parity)") << "Q740"
                                                                                   << "parity" << 0 << 1;
    QTest::newRow("section in other case") << "KEYPAD"
                                           << "No" << 0 << 5;
    // Blanks around '=' are not part of the key: StopBit is found with its value 0, not the
    // default 9.
    QTest::newRow("blanks around the equals sign") << "q740"
                                                   << "StopBit" << 9 << 0;
    QTest::newRow("missing key gives default") << "Q740"
                                               << "Missing" << 0 << 0;
    QTest::newRow("missing key gives given default") << "Q740"
                                                     << "Missing" << 42 << 42;
    QTest::newRow("missing section gives default") << "PRINTER"
                                                   << "No" << 0 << 0;
    // abc is not a whole number, so the given default 3 comes back.
    QTest::newRow("no whole number gives default") << "KEYPAD"
                                                   << "Baudrate" << 3 << 3;
    QTest::newRow("empty value gives default") << "KEYPAD"
                                               << "Data" << 4 << 4;
    // A leading $ marks hex, so $1F reads as 31; likewise 0x10 in the next row reads as 16.
    QTest::newRow("dollar hex") << "KEYPAD"
                                << "Hex" << 0 << 31;
    QTest::newRow("0x hex") << "KEYPAD"
                            << "Hex2" << 0 << 16;
    QTest::newRow("negative") << "KEYPAD"
                              << "Neg" << 0 << -3;
    // 99999999999 exceeds the 32-bit maximum of 2147483647, so the default 7 is returned instead
    // of a wrapped value.
    QTest::newRow("out of 32-bit range gives default") << "KEYPAD"
                                                       << "Big" << 7 << 7;
    // Hex belongs to the keypad section, so it must not be found when asked for under Q740.
    QTest::newRow("key of another section is not seen") << "Q740"
                                                        << "Hex" << -1 << -1;
    // A comment line must not be taken for a section header.
    QTest::newRow("comment is no section") << "; port settings"
                                           << "No" << -1 << -1;
}

void TestSettings::readInteger() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(int, defaultValue);
    QFETCH(int, expected);
    const QString path = m_dir.filePath(QStringLiteral("read.ini"));
    // The sample is rewritten for every row.
    writeFile(path, kDeviceIni);
    QCOMPARE(IniFile(path).readInteger(section, key, defaultValue), expected);
    // A missing file reads every key as the default.
    QCOMPARE(IniFile(m_dir.filePath(QStringLiteral("none.ini"))).readInteger(section, key, defaultValue), defaultValue);
}

void TestSettings::readString_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("value trimmed") << "Q740"
                                   << "stopbit"
                                   << "0";
    QTest::newRow("quotes removed") << "KEYPAD"
                                    << "label"
                                    << "quoted text";
    QTest::newRow("present but empty is empty, not the default") << "KEYPAD"
                                                                 << "Data"
                                                                 << "";
    QTest::newRow("missing gives default") << "KEYPAD"
                                           << "Nothing"
                                           << "dflt";
}

void TestSettings::readString() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QString path = m_dir.filePath(QStringLiteral("read.ini"));
    writeFile(path, kDeviceIni);
    // Every row passes dflt as the default, which only the missing-key row should get back.
    QCOMPARE(IniFile(path).readString(section, key, QStringLiteral("dflt")), expected);
}

void TestSettings::existence() {
    const QString path = m_dir.filePath(QStringLiteral("exist.ini"));
    writeFile(path, kDeviceIni);
    const IniFile ini(path);
    QVERIFY(ini.sectionExists(QStringLiteral("q740")));
    QVERIFY(ini.sectionExists(QStringLiteral("KeyPad")));
    QVERIFY(!ini.sectionExists(QStringLiteral("PRINTER")));
    // Data counts as present in the keypad section even though its value is empty.
    QVERIFY(ini.valueExists(QStringLiteral("KEYPAD"), QStringLiteral("DATA")));
    // StopBit exists only in the other section, so presence is checked per section.
    QVERIFY(!ini.valueExists(QStringLiteral("KEYPAD"), QStringLiteral("StopBit")));
    QVERIFY(!ini.valueExists(QStringLiteral("PRINTER"), QStringLiteral("No")));
    // A missing file has no sections.
    QVERIFY(!IniFile(m_dir.filePath(QStringLiteral("none.ini"))).sectionExists(QStringLiteral("Q740")));
}

void TestSettings::writeReplacesInPlaceKeepingEverythingElse() {
    const QString path = m_dir.filePath(QStringLiteral("replace.ini"));
    writeFile(path, kDeviceIni);
    IniFile ini(path);
    // Other case than stored: the stored spelling stays, the line stays where it was.
    ini.writeInteger(QStringLiteral("q740"), QStringLiteral("PARITY"), 4);
    ini.writeInteger(QStringLiteral("KEYPAD"), QStringLiteral("No"), 0);
    QByteArray expected = kDeviceIni;
    // The expected file is the sample with only these two lines changed; comments, blank lines, CR
    // LF ends and the spaced StopBit line must stay as they were.
    expected.replace("Parity=1\r\n", "Parity=4\r\n");
    // The key keeps its stored lower-case spelling even though the call passed No.
    expected.replace("no=5\r\n", "no=0\r\n");
    QCOMPARE(readFile(path), expected);
    // The value is on disk when the call returns: a fresh reader sees it.
    QCOMPARE(IniFile(path).readInteger(QStringLiteral("Q740"), QStringLiteral("parity"), -1), 4);
}

void TestSettings::writeAppendsKeyToItsSectionAndNewSectionAtEnd() {
    const QString path = m_dir.filePath(QStringLiteral("append.ini"));
    // An LF-only sample with a comment and a blank line between sections, to show where new lines
    // are placed.
    writeFile(path, "[Q740]\nNo=1\n\n; keypad follows\n[KEYPAD]\nNo=2\n");
    IniFile ini(path);
    // The new key goes right after the last key of its own section, before the blank line, not at
    // the end of the file.
    ini.writeInteger(QStringLiteral("Q740"), QStringLiteral("Baudrate"), 7);
    // A section that does not exist is appended at the end after a blank line. The next write,
    // spelled in another case, adds to that new section instead of creating a second one.
    ini.writeString(QStringLiteral("PRINTER"), QStringLiteral("No"), QStringLiteral("3"));
    ini.writeInteger(QStringLiteral("printer"), QStringLiteral("Data"), 4);
    QCOMPARE(readFile(path), QByteArray("[Q740]\nNo=1\nBaudrate=7\n\n; keypad follows\n[KEYPAD]\nNo=2\n"
                                        "\n[PRINTER]\nNo=3\nData=4\n"));
}

void TestSettings::writeCreatesMissingFileAndReadsBack() {
    const QString path = m_dir.filePath(QStringLiteral("new.ini"));
    QFile::remove(path);
    IniFile ini(path);
    ini.writeInteger(QStringLiteral("Q740"), QStringLiteral("No"), 0);
    ini.writeInteger(QStringLiteral("Q740"), QStringLiteral("Baudrate"), 13);
    // A file created from nothing gets LF line ends and no blank lines.
    QCOMPARE(readFile(path), QByteArray("[Q740]\nNo=0\nBaudrate=13\n"));
    // The same IniFile object reads the value back, ignoring the case of the key.
    QCOMPARE(ini.readInteger(QStringLiteral("Q740"), QStringLiteral("baudrate"), 0), 13);
}

void TestSettings::writeToUnwritablePlaceRaises() {
    IniFile ini(m_dir.filePath(QStringLiteral("no/such/folder/x.ini")));
    // A write that cannot create its file throws plat::EInOutError.
    QVERIFY_THROWS_EXCEPTION(plat::EInOutError, ini.writeInteger(QStringLiteral("A"), QStringLiteral("B"), 1));
}

// Without a settings file, every lookup falls back to a default built from the working folder.
// Port devices default to /dev/ttyS followed by the port number minus one, for example port 13
// gives /dev/ttyS12.
void TestSettings::defaultsWithoutFile_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("relative");
    QTest::newRow("main alias") << "alias:Q740KAVO12"
                                << "db/Q740KAVO12.sqlite";
    QTest::newRow("archive alias") << "alias:OldReport"
                                   << "db/OldReport.sqlite";
    // Alias names match in any case, but the default file name keeps the spelling OldReport.
    QTest::newRow("alias name in other case") << "alias:oldreport"
                                              << "db/OldReport.sqlite";
    QTest::newRow("data folder") << "data"
                                 << "Data";
    QTest::newRow("excel folder") << "excel"
                                  << "Excel";
    QTest::newRow("media folder") << "media"
                                  << "Media";
    QTest::newRow("alarm sound") << "sound:Alarm"
                                 << "Media/Windows XP Battery Critical.wav";
    QTest::newRow("success sound") << "sound:Success"
                                   << "Media/ding.wav";
    QTest::newRow("COM1") << "port:1"
                          << "/dev/ttyS0";
    QTest::newRow("COM12") << "port:12"
                           << "/dev/ttyS11";
    QTest::newRow("COM13") << "port:13"
                           << "/dev/ttyS12";
}

// Turns a row's text key into one PlatformSettings call. The part after the first colon is the
// argument, so port:12 calls portDevice(12) and alias:OldReport calls aliasFile with OldReport. A
// key that matches nothing returns a marker that no expected value equals, so a misspelt row
// fails.
static QString lookUp(const QString& what) {
    // For keys without a colon, such as data, arg is empty and unused.
    const QString arg = what.section(QLatin1Char(':'), 1);
    if (what.startsWith(QLatin1String("alias:")))
        return PlatformSettings::aliasFile(arg);
    if (what == QLatin1String("data"))
        return PlatformSettings::dataFolder();
    if (what == QLatin1String("excel"))
        return PlatformSettings::excelFolder();
    if (what == QLatin1String("media"))
        return PlatformSettings::mediaFolder();
    if (what.startsWith(QLatin1String("sound:")))
        return PlatformSettings::soundFile(arg);
    if (what.startsWith(QLatin1String("port:")))
        return PlatformSettings::portDevice(arg.toInt());
    return QStringLiteral("<unknown lookup>");
}

void TestSettings::defaultsWithoutFile() {
    QFETCH(QString, what);
    QFETCH(QString, relative);
    QTemporaryDir work;
    // Each row loads its own empty folder, so the expected paths below depend only on that folder.
    PlatformSettings::load(work.path());
    QCOMPARE(PlatformSettings::workDir(), QDir(work.path()).absolutePath());
    // cleanPath makes the expected value one canonical absolute path. A port default is already
    // absolute, and absoluteFilePath returns an absolute path unchanged.
    QCOMPARE(lookUp(what), QDir::cleanPath(QDir(work.path()).absoluteFilePath(relative)));
}

void TestSettings::valuesFromFile_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected"); // relative to the working folder unless absolute
    QTest::newRow("relative alias file") << "alias:Q740KAVO12"
                                         << "data/main.sqlite";
    QTest::newRow("absolute alias file") << "alias:OldReport"
                                         << "/srv/archive/old.sqlite";
    QTest::newRow("relative data folder") << "data"
                                          << "files/Data";
    QTest::newRow("absolute excel folder") << "excel"
                                           << "/home/room/books";
    // The file has no media key, so the default folder stays.
    QTest::newRow("key missing keeps default") << "media"
                                               << "Media";
    // Sound names match in any case (ALARM in the file, alarm in the lookup), and the file name is
    // resolved inside the media folder.
    QTest::newRow("sound from file in media folder") << "sound:alarm"
                                                     << "Media/beep.wav";
    QTest::newRow("sound key missing keeps default") << "sound:Success"
                                                     << "Media/ding.wav";
    // A sound with neither a key nor a default gives an empty string.
    QTest::newRow("unknown sound is empty") << "sound:Other"
                                            << "";
    QTest::newRow("mapped port") << "port:3"
                                 << "/dev/pts/9";
    // The lower-case key com4 is still found for port 4.
    QTest::newRow("port key in other case") << "port:4"
                                            << "/dev/ttyUSB0";
    QTest::newRow("unmapped port keeps default") << "port:2"
                                                 << "/dev/ttyS1";
    // Port 0 has no device at all, neither mapped nor default.
    QTest::newRow("port 0 has no device") << "port:0"
                                          << "";
}

void TestSettings::valuesFromFile() {
    QFETCH(QString, what);
    QFETCH(QString, expected);
    QTemporaryDir work;
    // The section names differ in case (Aliases, folders, Sounds, Ports), and the values mix
    // relative and absolute paths.
    writeFile(work.filePath(QStringLiteral("ovex.ini")), "[Aliases]\r\n"
                                                         "Q740KAVO12=data/main.sqlite\r\n"
                                                         "OldReport=/srv/archive/old.sqlite\r\n"
                                                         "[folders]\r\n"
                                                         "Data=files/Data\r\n"
                                                         "Excel=/home/room/books\r\n"
                                                         "[Sounds]\r\n"
                                                         "ALARM=beep.wav\r\n"
                                                         "[Ports]\r\n"
                                                         "COM3=/dev/pts/9\r\n"
                                                         "com4=/dev/ttyUSB0\r\n");
    PlatformSettings::load(work.path());
    // An empty expected value means an empty result, not the working folder. Otherwise a relative
    // value is resolved against the working folder and an absolute one passes through, so
    // /srv/archive/old.sqlite stays as written.
    const QString full = expected.isEmpty() ? QString() : QDir::cleanPath(QDir(work.path()).absoluteFilePath(expected));
    QCOMPARE(lookUp(what), full);
}

// Runs first because it is declared first, before any load. The working folder is then the
// process's current folder, and the defaults derive from it.
void TestSettings::beforeLoadWorkDirIsCurrentFolder() {
    QCOMPARE(PlatformSettings::workDir(), QDir::currentPath());
    // Port defaults do not depend on the working folder.
    QCOMPARE(PlatformSettings::portDevice(1), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(PlatformSettings::dataFolder(), QDir::cleanPath(QDir::current().absoluteFilePath(QStringLiteral("Data"))));
}

// Loading also registers the main and archive aliases with Database. The main alias keeps its
// default file, and the archive alias takes the relative path from the file, resolved against the
// working folder.
void TestSettings::loadRegistersBothAliases() {
    QTemporaryDir work;
    writeFile(work.filePath(QStringLiteral("ovex.ini")), "[Aliases]\nOldReport=arch/old.sqlite\n");
    PlatformSettings::load(work.path());
    QCOMPARE(plat::Database::aliasFile(plat::kMainAlias),
             QDir(work.path()).absoluteFilePath(QStringLiteral("db/Q740KAVO12.sqlite")));
    QCOMPARE(plat::Database::aliasFile(plat::kArchiveAlias),
             QDir(work.path()).absoluteFilePath(QStringLiteral("arch/old.sqlite")));
}

// Supplies main(), which runs the private slots in the order they are declared.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
