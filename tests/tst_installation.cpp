/*
 * Tests building and upgrading an installation folder. createInstallation(), upgradeSchema() and
 * upgradeInstallation() are called directly, and the Ovex_Link_Setup program and its sibling
 * programs are started as processes, with their input given on standard input. initTestCase()
 * creates one shared installation in m_dir. Several later tests read its main file m_main, and two
 * of them compare fingerprints taken before and after, so they rely on that folder keeping its
 * content between tests. Reader opens a database file under a unique connection name. readWav
 * parses the RIFF chunks of a written sound, and runSetup and runWithoutDisplay start programs
 * found one folder above the test binary.
 */
#include "core/CommandLine.h"
#include "core/Passwords.h"
#include "core/Schema.h"
#include "platform/IniFile.h"
#include "support/Installation.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace ovex;

namespace {

// A read connection to one database file for the checks, removed at the end of the scope.
class Reader {
public:
    // Each Reader takes the next name from the static counter (tst-installation-1, -2, ...), so
    // Readers open at the same time never clash in QSqlDatabase's registry. readOnly defaults to
    // true so checks cannot alter a file; tests that build a file pass false.
    explicit Reader(const QString& file, bool readOnly = true) {
        static int counter = 0;
        m_name = QStringLiteral("tst-installation-%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // A failed open is only recorded here; queries on it then report their errors through
        // rows().
        m_ok = db.open();
    }
    // database(m_name, false) fetches the handle without reopening it; it is closed before
    // removeDatabase drops the name.
    ~Reader() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool ok() const { return m_ok; }

    // Each row as its values joined by "|".
    QStringList rows(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        QStringList out;
        if (!q.exec())
            return {QStringLiteral("ERROR: ") + q.lastError().text()};
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells.append(q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out.append(cells.join(QLatin1Char('|')));
        }
        return out;
    }
    // "name TYPE" of every column of a table, in order.
    QStringList columns(const QString& table) {
        QStringList out;
        for (const QString& row : rows(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table}))
            out.append(row.section(QLatin1Char('|'), 0, 0) + QLatin1Char(' ') + row.section(QLatin1Char('|'), 1));
        return out;
    }
    // Runs one statement without bound values; a failure is reported only as false.
    bool exec(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(sql);
    }

private:
    QString m_name;
    bool m_ok = false;
};

// SHA-256 of the whole content followed by the modification time in milliseconds, so equal results
// mean the bytes are unchanged and the file was not rewritten. A file that cannot be opened gives
// an empty array.
QByteArray fingerprint(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) +
           QByteArray::number(QFileInfo(file).lastModified().toMSecsSinceEpoch());
}

// The setup program is looked for in the parent of the test binary's folder.
QString setupProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Ovex_Link_Setup");
}

struct RunResult {
    // Stays -1 when the program did not start or finish in time, or did not exit normally.
    int exitCode = -1;
    QString out;
};

// Writes all of input to standard input, then closes it, so a program reading lines meets end of
// input after the last one; standard output and standard error are joined in out. It waits up to
// 10 s for the start and 60 s for the end; either timeout returns a default RunResult with exit
// code -1 and empty output. An empty workDir keeps the test's own working folder.
RunResult runSetup(const QStringList& args, const QByteArray& input, const QString& workDir = QString()) {
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(setupProgram(), args);
    if (!p.waitForStarted(10000))
        return {};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return {};
    RunResult r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return r;
}

// A WAV file as a player reads it: its format and the loudest of its 16-bit samples.
struct Wav {
    // True when the format tag of the fmt chunk is 1, plain PCM.
    bool pcm = false;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    // Set only from a data chunk of 16-bit samples that follows a fmt chunk; otherwise it stays 0.
    double seconds = 0;
    int peak = 0;
};

// Returns a default Wav (pcm false, all numbers 0) if the file cannot be read, is not RIFF/WAVE,
// or a chunk claims more bytes than the file holds. Chunks are walked from offset 12, each being a
// 4-byte id, a 4-byte little-endian size and a body padded to an even length.
Wav readWav(const QString& path) {
    QFile f(path);
    Wav w;
    if (!f.open(QIODevice::ReadOnly))
        return w;
    const QByteArray b = f.readAll();
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE")
        return w;
    const auto u16 = [&b](qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); };
    const auto u32 = [&b](qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    bool format = false;
    // Stops when fewer than 8 bytes remain, too few for another chunk header.
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const qsizetype size = u32(at + 4);
        const qsizetype body = at + 8;
        // A truncated chunk discards everything read so far rather than returning a partial
        // format.
        if (body + size > b.size())
            return Wav();
        if (id == "fmt " && size >= 16) {
            format = true;
            // Fields of the fmt body: format tag at offset 0, channels at 2, sample rate at 4 and
            // bits per sample at 14.
            w.pcm = u16(body) == 1;
            w.channels = u16(body + 2);
            w.rate = int(u32(body + 4));
            w.bits = u16(body + 14);
        } else if (id == "data" && format && w.bits == 16 && w.channels > 0 && w.rate > 0) {
            // Two bytes per sample per channel: 17640 data bytes of mono at 22050 Hz give 17640 /
            // (2 * 1 * 22050) = 0.4 s.
            w.seconds = double(size) / (2.0 * w.channels * w.rate);
            // i + 1 < end keeps a trailing odd byte from being read as half a sample; the sample
            // is widened to int before abs, so -32768 gives 32768.
            for (qsizetype i = body; i + 1 < body + size; i += 2)
                w.peak = std::max(w.peak, std::abs(int(qFromLittleEndian<qint16>(b.constData() + i))));
        }
        // Skips the body and one pad byte when the size is odd: a 5-byte chunk at offset 12 puts
        // the next header at 12 + 8 + 5 + 1 = 26.
        at = body + size + (size & 1);
    }
    return w;
}

// One of the programs started as a user starts it, from a folder without an installation, where no window can
// open: no display, no platform chosen.
RunResult runWithoutDisplay(const QString& program, const QStringList& args, const QString& workDir) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only these three variables are removed; the rest of the environment is inherited.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    // Found like setupProgram(): by name in the parent of the test binary's folder.
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../") + program, args);
    // Either timeout returns a default RunResult, whose exit code -1 fails the status check.
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000))
        return {};
    RunResult r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return r;
}

} // namespace

class TestInstallation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void tableFields_data();
    void tableFields();
    void everyTableOfTheLayoutExists();
    void firstRecords_data();
    void firstRecords();
    void administrator();
    void foldersAndArchive();
    void secondRunChangesNothing();
    void databasePathsFromSettings();
    void upgradeAddsMissingFieldsAndTables();
    void upgradeOfCurrentFileWritesNothing();
    void upgradeRefusesNewerLayout();
    void setupProgram_data();
    void setupProgram();
    void setupProgramDefaultsToCurrentFolder();
    void setupProgramKeepsDeviceSettings();
    void shortAdministratorPasswordCreatesNothing_data();
    void shortAdministratorPasswordCreatesNothing();
    void preparedInstallationsAreFreshCopies();
    void setupWritesTheRoomsSounds_data();
    void setupWritesTheRoomsSounds();
    void programsAnswerWithoutWindow_data();
    void programsAnswerWithoutWindow();

private:
    // Holds the one installation made by initTestCase for the whole run; tests that need a fresh
    // folder make their own QTemporaryDir.
    QTemporaryDir m_dir;
    QString m_main;
};

// installationExists must be false for the empty folder and true afterwards. The administrator's
// name is Thai, so administrator() can check that non-ASCII text reaches Tbpassword unchanged.
void TestInstallation::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(!installationExists(m_dir.path()));
    QString error;
    QVERIFY2(createInstallation(m_dir.path(), QStringLiteral("หัวหน้า"), QStringLiteral("Open Sesame"), &error),
             qPrintable(error));
    // The main file's default place when the folder has no ovex.ini; databasePathsFromSettings
    // covers a folder that has one.
    m_main = m_dir.filePath(QStringLiteral("db/Q740KAVO12.sqlite"));
    QVERIFY(QFileInfo::exists(m_main));
    QVERIFY(installationExists(m_dir.path()));
}

// Each row names a table and its columns as "name TYPE", joined by commas in declared order, so a
// renamed, retyped, reordered or missing column fails that row.
void TestInstallation::tableFields_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("fields");

    QTest::newRow("Tbcount") << "Tbcount"
                             << "Index INTEGER,BoothID TEXT,BoothType TEXT,MapeBoothType TEXT,Route_Name TEXT,"
                                "Route_OptName TEXT,Location TEXT,Coin1 INTEGER,Coin2 INTEGER,Coin5 INTEGER,"
                                "Coin10 INTEGER,BN20 INTEGER,BN50 INTEGER,BN100 INTEGER,BN500 INTEGER,"
                                "BN1000 INTEGER,MCTYPE TEXT,Operator_Name TEXT,Branch_Name TEXT,Pickup_Date TEXT,"
                                "Count_Date TEXT,AmountCoin INTEGER,AmountBN INTEGER,Total INTEGER,Adj INTEGER,"
                                "Picker_name TEXT,Count_time TEXT,O_id TEXT,O_name TEXT,RCV_DATE TEXT";
    QTest::newRow("TbBagRcv") << "TbBagRcv"
                              << "Route_name TEXT,Pickup_date TEXT,Receive_date TEXT,Receive_num INTEGER,"
                                 "Count_num INTEGER,Status TEXT,Bag_equ BOOLEAN,Picker_name TEXT,PICK_Time TEXT";
    QTest::newRow("tbMoney_in_room")
        << "tbMoney_in_room"
        << "C1 INTEGER,C2 INTEGER,C5 INTEGER,C10 INTEGER,C1_Black INTEGER,C2_Black INTEGER,C5_Black INTEGER,"
           "C10_Black INTEGER,Total_BN INTEGER,Amount INTEGER,Money_in_room INTEGER,B20 INTEGER,B50 INTEGER,"
           "B100 INTEGER,B500 INTEGER,B1000 INTEGER";
    QTest::newRow("TbRoute_Sum") << "TbRoute_Sum"
                                 << "route_name TEXT,count_date TEXT,pick_date TEXT,coin1 INTEGER,coin2 INTEGER,"
                                    "coin5 INTEGER,coin10 INTEGER,BN20 INTEGER,BN50 INTEGER,BN100 INTEGER,"
                                    "BN500 INTEGER,BN1000 INTEGER,total_coin INTEGER,total_bn INTEGER,"
                                    "Gran_total INTEGER,File TEXT";
    QTest::newRow("TbComStatus") << "TbComStatus"
                                 << "Q740 BOOLEAN,KEYPAD BOOLEAN,PRINTER BOOLEAN";
    QTest::newRow("coin items") << "Q740_KAVO12_Item"
                                << "Coin_name TEXT,Coin_unit TEXT,key TEXT";
    QTest::newRow("Tbworking_route") << "Tbworking_route"
                                     << "Working_date TEXT,working_route TEXT";
    QTest::newRow("archive index") << "OldReport"
                                   << "Filename TEXT,Routename TEXT,Countdate TEXT";
    QTest::newRow("Tbpassword") << "Tbpassword"
                                << "Username TEXT,Upassword TEXT,ULevel TEXT";
    QTest::newRow("TbMapeBoothType") << "TbMapeBoothType"
                                     << "BoothType TEXT,MapeName TEXT,BoothCode TEXT";
    QTest::newRow("TbOperatorList") << "TbOperatorList"
                                    << "OperatorName TEXT,ID TEXT";
    QTest::newRow("TbRouteDetail") << "TbRouteDetail"
                                   << "Route_Name TEXT,BoothID TEXT,BoothType TEXT,Series TEXT,Route_opt TEXT,"
                                      "Location TEXT,From TEXT";
    QTest::newRow("TbPay") << "TbPay"
                           << "PayCoin1 INTEGER,PayCoin2 INTEGER,PayCoin5 INTEGER,PayCoin10 INTEGER,"
                              "PayBN20 INTEGER,PayBN50 INTEGER,PayBN100 INTEGER,PayBN500 INTEGER,"
                              "PayBN1000 INTEGER,PDate TEXT,ReturnStatus TEXT,AmountDay TEXT,PayNum TEXT,"
                              "Loginname TEXT,Department TEXT,Comment TEXT";
    QTest::newRow("TbCoin_in_room") << "TbCoin_in_room"
                                    << "value INTEGER";
    QTest::newRow("TbBanknote_in_room") << "TbBanknote_in_room"
                                        << "value INTEGER";
    QTest::newRow("TbOffice_name") << "TbOffice_name"
                                   << "Office_name TEXT,SN TEXT";
    QTest::newRow("spend_source") << "spend_source"
                                  << "price INTEGER,id INTEGER";
    QTest::newRow("spend_adv") << "spend_adv"
                               << "source INTEGER,spend INTEGER,amount INTEGER,spend_date TEXT,spend_time TEXT,"
                                  "spend_code TEXT,receive_name TEXT,comment TEXT";
    QTest::newRow("pickers") << "Tbpicker_name"
                             << "Picker_name TEXT";
    QTest::newRow("route names") << "TbRouteName"
                                 << "RouthName TEXT";
    QTest::newRow("booth types") << "TbBoothType"
                                 << "BoothType TEXT";
    QTest::newRow("branches") << "Brance_list"
                              << "Brance_Name TEXT";
    QTest::newRow("departments") << "Dep_list"
                                 << "Dep_Name TEXT";
    QTest::newRow("requesters") << "receive_name"
                                << "Name TEXT";
}

void TestInstallation::tableFields() {
    QFETCH(QString, table);
    QFETCH(QString, fields);
    Reader r(m_main);
    QVERIFY(r.ok());
    QCOMPARE(r.columns(table).join(QLatin1Char(',')), fields);
}

// Walks mainTables() rather than a fixed list, so every table of the layout is checked with the
// types fieldTypeName gives; OvexSchema must then hold exactly one row, kSchemaVersion.
void TestInstallation::everyTableOfTheLayoutExists() {
    Reader r(m_main);
    for (const TableDef& t : mainTables()) {
        QStringList expected;
        for (const FieldDef& f : t.fields)
            expected.append(f.name + QLatin1Char(' ') + fieldTypeName(f.type));
        QCOMPARE(r.columns(t.name), expected);
    }
    QCOMPARE(r.rows(QStringLiteral("SELECT version FROM OvexSchema")), QStringList{QString::number(kSchemaVersion)});
}

void TestInstallation::firstRecords_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("rows");

    // One zero for each of the 16 columns of tbMoney_in_room; QStringList(6, zeros16) is six such
    // rows.
    const QString zeros16 = QStringLiteral("0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
    QTest::newRow("six zero stock records")
        << "SELECT * FROM tbMoney_in_room ORDER BY rowid" << QStringList(6, zeros16);
    // createInstallation alone leaves every port off; setupProgram() shows the setup program
    // turning all three on.
    QTest::newRow("every port off") << "SELECT Q740, KEYPAD, PRINTER FROM TbComStatus" << QStringList{"0|0|0"};
    // ORDER BY rowid checks the order of insertion as well as the contents.
    QTest::newRow("coin items in order") << "SELECT Coin_name, Coin_unit, key FROM Q740_KAVO12_Item ORDER BY rowid"
                                         << QStringList{"1 บาท|เหรียญ|02.", "2 บาท|เหรียญ|05.", "5 บาท|เหรียญ|10.",
                                                        "10 บาท|เหรียญ|00."};
    // Four coin rows and five banknote rows, each starting at 0.
    QTest::newRow("coin stock for payouts") << "SELECT value FROM TbCoin_in_room ORDER BY rowid" << QStringList(4, "0");
    QTest::newRow("note stock for payouts")
        << "SELECT value FROM TbBanknote_in_room ORDER BY rowid" << QStringList(5, "0");
    QTest::newRow("no count rows") << "SELECT count(*) FROM Tbcount" << QStringList{"0"};
    QTest::newRow("no bag receipts") << "SELECT count(*) FROM TbBagRcv" << QStringList{"0"};
    // The first start of the main window writes the working date; an empty table is what it expects.
    QTest::newRow("no working route yet") << "SELECT count(*) FROM Tbworking_route" << QStringList{"0"};
    QTest::newRow("no archive entries") << "SELECT count(*) FROM OldReport" << QStringList{"0"};
}

// A table missing from the file turns into an "ERROR: " row, so the comparison fails with the
// driver's message.
void TestInstallation::firstRecords() {
    QFETCH(QString, sql);
    QFETCH(QStringList, rows);
    Reader r(m_main);
    QCOMPARE(r.rows(sql), rows);
}

// Exactly one user with level admin. The stored password must not contain the plain text and must
// pass isProtected; verifyPassword must accept the exact password and reject one differing only in
// case.
void TestInstallation::administrator() {
    Reader r(m_main);
    const QStringList users = r.rows(QStringLiteral("SELECT Username, Upassword, ULevel FROM Tbpassword"));
    QCOMPARE(users.size(), 1);
    const QStringList cells = users.first().split(QLatin1Char('|'));
    QCOMPARE(cells.at(0), QStringLiteral("หัวหน้า"));
    QCOMPARE(cells.at(2), QStringLiteral("admin"));
    const QString stored = cells.at(1);
    QVERIFY(!stored.contains(QStringLiteral("Open Sesame")));
    QVERIFY(isProtected(stored));
    QVERIFY(verifyPassword(stored, QStringLiteral("Open Sesame")));
    QVERIFY(!verifyPassword(stored, QStringLiteral("open sesame")));
}

// The archive sits at its default place db/OldReport.sqlite with the same layout version as the
// main file, and no file named after the main one with ".part" is left beside it.
void TestInstallation::foldersAndArchive() {
    for (const char* folder : {"Data", "Excel", "Media"})
        QVERIFY2(QFileInfo(m_dir.filePath(QLatin1String(folder))).isDir(), folder);
    const QString archive = m_dir.filePath(QStringLiteral("db/OldReport.sqlite"));
    QCOMPARE(storedSchemaVersion(archive), kSchemaVersion);
    QVERIFY(!QFileInfo::exists(m_main + QStringLiteral(".part")));
}

// On a folder that already holds an installation, createInstallation must fail with a message, and
// the setup program must end with status 0 and say so. Neither may change either database file,
// and the setup run must not write Q740.ini.
void TestInstallation::secondRunChangesNothing() {
    const QString archive = m_dir.filePath(QStringLiteral("db/OldReport.sqlite"));
    const QByteArray mainBefore = fingerprint(m_main);
    const QByteArray archiveBefore = fingerprint(archive);
    QTest::qWait(20); // a rewrite would then show in the modification time too

    QString error;
    QVERIFY(!createInstallation(m_dir.path(), QStringLiteral("other"), QStringLiteral("pw"), &error));
    QVERIFY(!error.isEmpty());

    // The folder comes first; --password-stdin makes the program read name and password as two
    // lines of input.
    const RunResult run = runSetup({m_dir.path(), QStringLiteral("--password-stdin")}, "other\npw\n");
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QStringLiteral("already holds an installation")), qPrintable(run.out));

    QCOMPARE(fingerprint(m_main), mainBefore);
    QCOMPARE(fingerprint(archive), archiveBefore);
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("Q740.ini"))));
}

// An ovex.ini moves both database files and the Data folder, so nothing appears at the default
// db/Q740KAVO12.sqlite, yet installationExists still reports the installation.
void TestInstallation::databasePathsFromSettings() {
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("ovex.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // store/ and files/ do not exist beforehand, so creation must make the parent folders of each
    // path.
    ini.write("[Aliases]\nQ740KAVO12=store/main.sqlite\nOldReport=store/archive.sqlite\n"
              "[Folders]\nData=files/data\n");
    ini.close();
    QString error;
    QVERIFY2(createInstallation(dir.path(), QStringLiteral("a"), QStringLiteral("b-password"), &error),
             qPrintable(error));
    QCOMPARE(storedSchemaVersion(dir.filePath(QStringLiteral("store/main.sqlite"))), kSchemaVersion);
    QCOMPARE(storedSchemaVersion(dir.filePath(QStringLiteral("store/archive.sqlite"))), kSchemaVersion);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("files/data"))).isDir());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("db/Q740KAVO12.sqlite"))));
    QVERIFY(installationExists(dir.path()));
}

void TestInstallation::upgradeAddsMissingFieldsAndTables() {
    // An older file: the count table without its last field, holding two rows, no stock table, no version.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.sqlite"));
    {
        Reader w(file, false);
        QVERIFY(w.ok());
        // Spelled tbcount while the layout spells it Tbcount; the count of names below shows the
        // upgrade matches table names without regard to case.
        QVERIFY(w.exec(QStringLiteral("CREATE TABLE tbcount (\"Index\" INTEGER, BoothID TEXT, Total INTEGER)")));
        QVERIFY(w.exec(QStringLiteral("INSERT INTO tbcount VALUES (1, 'B0001', 150)")));
        QVERIFY(w.exec(QStringLiteral("INSERT INTO tbcount VALUES (2, 'B0002', 20)")));
        QVERIFY(w.exec(QStringLiteral("CREATE TABLE TbComStatus (Q740 BOOLEAN, KEYPAD BOOLEAN, PRINTER BOOLEAN)")));
        QVERIFY(w.exec(QStringLiteral("INSERT INTO TbComStatus VALUES (1, 0, 1)")));
    }
    // A file without an OvexSchema table reads as version 0.
    QCOMPARE(storedSchemaVersion(file), 0);

    QString error;
    QVERIFY2(upgradeSchema(file, mainTables(), &error), qPrintable(error));

    Reader r(file);
    // The old rows keep their values and order; columns the upgrade added, such as RCV_DATE and
    // Coin10, are NULL in them and read as <null>.
    QCOMPARE(r.rows(QStringLiteral("SELECT \"Index\", BoothID, Total, RCV_DATE, Coin10 FROM tbcount ORDER BY rowid")),
             (QStringList{"1|B0001|150|<null>|<null>", "2|B0002|20|<null>|<null>"}));
    // The old table keeps its name; no second count table appears beside it.
    QCOMPARE(r.rows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE lower(name)='tbcount'")),
             QStringList{"1"});
    // An existing table keeps its rows; its first records are not added again.
    QCOMPARE(r.rows(QStringLiteral("SELECT * FROM TbComStatus")), QStringList{"1|0|1"});
    // A table that was missing is created with the records an installation starts with.
    QCOMPARE(r.rows(QStringLiteral("SELECT count(*) FROM tbMoney_in_room")), QStringList{"6"});
    QCOMPARE(r.rows(QStringLiteral("SELECT count(*) FROM TbPay")), QStringList{"0"});
    // TbArchiveRowDue is not among the tableFields rows, but the upgrade to mainTables() creates
    // it, empty.
    QCOMPARE(r.rows(QStringLiteral("SELECT count(*) FROM TbArchiveRowDue")), QStringList{"0"});
    QCOMPARE(storedSchemaVersion(file), kSchemaVersion);
}

// The shared installation is already current, so the upgrade must leave the main file's content
// and modification time as they were.
void TestInstallation::upgradeOfCurrentFileWritesNothing() {
    const QByteArray before = fingerprint(m_main);
    // Gives a rewrite time to show as a later modification time in the fingerprint.
    QTest::qWait(20);
    QString error;
    QVERIFY2(upgradeInstallation(m_dir.path(), &error), qPrintable(error));
    QCOMPARE(fingerprint(m_main), before);
}

// A file whose OvexSchema says kSchemaVersion + 1 must be refused with a message, and the refusal
// must add no table: OvexSchema stays the only one.
void TestInstallation::upgradeRefusesNewerLayout() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("newer.sqlite"));
    {
        Reader w(file, false);
        QVERIFY(w.exec(QStringLiteral("CREATE TABLE OvexSchema (version INTEGER)")));
        QVERIFY(w.exec(QStringLiteral("INSERT INTO OvexSchema VALUES (%1)").arg(kSchemaVersion + 1)));
    }
    QString error;
    QVERIFY(!upgradeSchema(file, mainTables(), &error));
    QVERIFY(!error.isEmpty());
    Reader r(file);
    QCOMPARE(r.rows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'")), QStringList{"1"});
}

// Each row feeds the setup program's standard input for one fresh folder. With --password-stdin it
// reads a name line and a password line; with no options the password is asked twice, so three
// lines are given. Rows expecting status 1 leave name empty, which makes setupProgram() check that
// nothing was created.
void TestInstallation::setupProgram_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("name");     // administrator stored; empty: no installation
    QTest::addColumn<QString>("password"); // password that must verify
    QTest::addColumn<QString>("message");  // part of the output

    const QStringList fromStdin{QStringLiteral("--password-stdin")};
    QTest::newRow("name and password") << fromStdin << QByteArray("boss\nS3cret pass\n") << 0 << "boss"
                                       << "S3cret pass"
                                       << "Installation created";
    QTest::newRow("Thai name") << fromStdin << QByteArray("ผู้ดูแล\nรหัสผ่านลับ\n") << 0 << "ผู้ดูแล"
                               << "รหัสผ่านลับ"
                               << "Installation created";
    // With \r\n line ends the stored password must not keep the \r; setupProgram() checks this by
    // rejecting password + '\r'.
    QTest::newRow("Windows line ends") << fromStdin << QByteArray("boss\r\npw-of-boss\r\n") << 0 << "boss"
                                       << "pw-of-boss"
                                       << "Installation created";
    QTest::newRow("empty name") << fromStdin << QByteArray("\npw\n") << 1 << ""
                                << ""
                                << "name must not be empty";
    // A name of blanks counts as empty and gets the empty-name message.
    QTest::newRow("blank name") << fromStdin << QByteArray("   \npw\n") << 1 << ""
                                << ""
                                << "name must not be empty";
    QTest::newRow("empty password") << fromStdin << QByteArray("boss\n\n") << 1 << ""
                                    << ""
                                    << "password must not be empty";
    QTest::newRow("password x") << fromStdin << QByteArray("boss\nx\n") << 1 << ""
                                << ""
                                << "password must have at least 8 characters";
    // A password of one blank is not trimmed to empty: it gets the length message, not the empty
    // one.
    QTest::newRow("password a single blank") << fromStdin << QByteArray("boss\n \n") << 1 << ""
                                             << ""
                                             << "password must have at least 8 characters";
    // The length limit at its edge: seven characters are refused here, eight accepted in the next
    // row.
    QTest::newRow("password of seven") << fromStdin << QByteArray("boss\n1234567\n") << 1 << ""
                                       << ""
                                       << "password must have at least 8 characters";
    QTest::newRow("password of eight") << fromStdin << QByteArray("boss\n12345678\n") << 0 << "boss"
                                       << "12345678"
                                       << "Installation created";
    QTest::newRow("asked twice, too short") << QStringList() << QByteArray("boss\nx\nx\n") << 1 << ""
                                            << ""
                                            << "password must have at least 8 characters";
    // With --password-stdin a single line is refused, and the message speaks of the two lines
    // expected.
    QTest::newRow("password line missing") << fromStdin << QByteArray("boss\n") << 1 << ""
                                           << ""
                                           << "two lines";
    QTest::newRow("asked twice, equal") << QStringList() << QByteArray("boss\npw1-of-boss\npw1-of-boss\n") << 0
                                        << "boss"
                                        << "pw1-of-boss"
                                        << "Installation created";
    QTest::newRow("asked twice, different") << QStringList() << QByteArray("boss\npw1\npw2\n") << 1 << ""
                                            << ""
                                            << "passwords differ";
}

void TestInstallation::setupProgram() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);

    QTemporaryDir dir;
    // The folder is the first argument and the row's options follow it.
    const RunResult run = runSetup(QStringList{dir.path()} + options, input);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.out.contains(message), qPrintable(run.out));
    // pw1 and S3cret are parts of passwords in the rows, so output that repeats the input fails
    // here.
    QVERIFY2(!run.out.contains(QStringLiteral("pw1")) && !run.out.contains(QStringLiteral("S3cret")),
             "the password must not be shown");

    const QString file = dir.filePath(QStringLiteral("db/Q740KAVO12.sqlite"));
    // An empty expected name means the failed run must leave no main file, no installation and no
    // Q740.ini.
    if (name.isEmpty()) {
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!installationExists(dir.path()));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Q740.ini"))));
        return;
    }
    Reader r(file);
    const QStringList users = r.rows(QStringLiteral("SELECT Username, Upassword, ULevel FROM Tbpassword"));
    QCOMPARE(users.size(), 1);
    const QStringList cells = users.first().split(QLatin1Char('|'));
    QCOMPARE(cells.at(0), name);
    QCOMPARE(cells.at(2), QStringLiteral("admin"));
    QVERIFY(verifyPassword(cells.at(1), password));
    // A password with a trailing \r must not verify, which fails if a line end from the input was
    // kept.
    QVERIFY(!verifyPassword(cells.at(1), password + QLatin1Char('\r')));

    // A new room counts from the first start: the counting machine on COM1, the keypad on COM2 and the slip
    // printer on COM3, each at 9600 baud, 8 data bits, 1 stop bit and no parity, all three enabled. Read as the
    // port set-up reads them.
    const plat::IniFile ini(dir.filePath(QStringLiteral("Q740.ini")));
    const QStringList sections{QStringLiteral("Q740"), QStringLiteral("KEYPAD"), QStringLiteral("PRINTER")};
    for (int port = 0; port < sections.size(); ++port) {
        const QString& section = sections.at(port);
        // Sections take No 0, 1 and 2 in the order Q740, KEYPAD, PRINTER; the default -1 makes a
        // missing key fail the comparison.
        QCOMPARE(ini.readInteger(section, QStringLiteral("No"), -1), port);
        QCOMPARE(ini.readInteger(section, QStringLiteral("Baudrate"), -1), 7);
        QCOMPARE(ini.readInteger(section, QStringLiteral("Data"), -1), 4);
        QCOMPARE(ini.readInteger(section, QStringLiteral("StopBit"), -1), 0);
        QCOMPARE(ini.readInteger(section, QStringLiteral("parity"), -1), 0);
    }
    // No Q740.ini.part may remain beside the settings file.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Q740.ini.part"))));
    // The setup program enables all three devices in TbComStatus, unlike createInstallation alone.
    QCOMPARE(r.rows(QStringLiteral("SELECT Q740, KEYPAD, PRINTER FROM TbComStatus")), QStringList{"1|1|1"});
}

// Without a folder argument the setup program installs into its working folder.
void TestInstallation::setupProgramDefaultsToCurrentFolder() {
    QTemporaryDir dir;
    const RunResult run = runSetup({QStringLiteral("--password-stdin")}, "boss\npw-of-boss\n", dir.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(storedSchemaVersion(dir.filePath(QStringLiteral("db/Q740KAVO12.sqlite"))), kSchemaVersion);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Data"))).isDir());
}

// Device settings already in the folder are the room's own: the setup program keeps them and enables the devices.
void TestInstallation::setupProgramKeepsDeviceSettings() {
    QTemporaryDir dir;
    // Windows line ends and values other than the first-start ones, compared byte for byte after
    // the run, so even a rewrite with the same values but other line ends fails.
    const QByteArray settings("[Q740]\r\nNo=4\r\nBaudrate=9\r\nData=3\r\nStopBit=2\r\nparity=1\r\n");
    {
        QFile f(dir.filePath(QStringLiteral("Q740.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(settings), qint64(settings.size()));
    }
    const RunResult run = runSetup({dir.path(), QStringLiteral("--password-stdin")}, "boss\npw-of-boss\n");
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QStringLiteral("with the settings already in")), qPrintable(run.out));
    QFile f(dir.filePath(QStringLiteral("Q740.ini")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), settings);
    Reader r(dir.filePath(QStringLiteral("db/Q740KAVO12.sqlite")));
    // The existing settings are kept, yet the devices are still enabled in the database.
    QCOMPARE(r.rows(QStringLiteral("SELECT Q740, KEYPAD, PRINTER FROM TbComStatus")), QStringList{"1|1|1"});
}

void TestInstallation::shortAdministratorPasswordCreatesNothing_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("x") << QStringLiteral("x");
    QTest::newRow("single blank") << QStringLiteral(" ");
    QTest::newRow("seven characters") << QStringLiteral("1234567");
}

// Called directly, a short password fails with this exact message and leaves no db folder behind.
void TestInstallation::shortAdministratorPasswordCreatesNothing() {
    QFETCH(QString, password);
    QTemporaryDir dir;
    QString error;
    QVERIFY(!createInstallation(dir.path(), QStringLiteral("boss"), password, &error));
    QCOMPARE(error, QStringLiteral("The administrator's password must have at least 8 characters."));
    QVERIFY(!installationExists(dir.path()));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("db"))));
}

// The tests' prepared installation is made once per test program and copied: every copy is complete, and
// nothing written to one is seen by the next.
void TestInstallation::preparedInstallationsAreFreshCopies() {
    QString firstFolder;
    {
        Installation first;
        QVERIFY2(first.isValid(), qPrintable(first.error()));
        firstFolder = first.folder();
        // Constructing an Installation also makes its folder the current working folder.
        QCOMPARE(QDir::currentPath(), firstFolder);
        first.addCountRow(Installation::countRow(1, QStringLiteral("1234"), QStringLiteral("R01"),
                                                 QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 3));
        first.addUser(QStringLiteral("clerk"), QStringLiteral("clerk-pass"), QStringLiteral("user"));
        // Installation::rows is called on the class, not on first; here it sees the row just
        // added.
        QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).size(), 1);
    }
    // Once first is destroyed at the end of the block, its folder must be gone.
    QVERIFY(!QFileInfo::exists(firstFolder));

    Installation second;
    QVERIFY2(second.isValid(), qPrintable(second.error()));
    QVERIFY(second.folder() != firstFolder);
    // Nothing added to the first copy shows in the second: Tbcount is empty and Tbpassword holds
    // only admin with admin-pass.
    QVERIFY(Installation::rows(QStringLiteral("Tbcount")).isEmpty());
    const QList<QVariantMap> users = Installation::rows(QStringLiteral("Tbpassword"));
    QCOMPARE(users.size(), 1);
    QCOMPARE(users.first().value(QStringLiteral("Username")).toString(), QStringLiteral("admin"));
    QVERIFY(verifyPassword(users.first().value(QStringLiteral("Upassword")).toString(), QStringLiteral("admin-pass")));
    QCOMPARE(Installation::stock().value(QStringLiteral("C1")), QVariant(0));
    for (const char* folder : {"Data", "Excel", "Media"})
        QVERIFY2(QFileInfo(QDir(second.folder()).filePath(QLatin1String(folder))).isDir(), folder);
    QCOMPARE(storedSchemaVersion(mainDatabaseFile(second.folder())), kSchemaVersion);
    QCOMPARE(storedSchemaVersion(archiveDatabaseFile(second.folder())), kSchemaVersion);
}

// Provides main(), which runs the private slots as tests in the order they are declared.
QTEST_MAIN(TestInstallation)
// The setup program writes the room's own sounds under the names the settings give; a sound already there is the
// room's choice and stays, and a later run puts back only what is missing.
void TestInstallation::setupWritesTheRoomsSounds_data() {
    QTest::addColumn<QByteArray>("ovexIni");
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<QString>("success");
    // A path relative to the folder, written with own before the setup runs.
    QTest::addColumn<QString>("roomsOwn"); // a file there before the setup; empty: none
    // Without ovex.ini both sounds go to Media under their default names.
    QTest::newRow("new room") << QByteArray() << "Media/Windows XP Battery Critical.wav"
                              << "Media/ding.wav" << QString();
    QTest::newRow("names and folder from ovex.ini")
        << QByteArray("[Folders]\nMedia=sounds\n[Sounds]\nAlarm=alarm.wav\nSuccess=done.wav\n") << "sounds/alarm.wav"
        << "sounds/done.wav" << QString();
    QTest::newRow("the room's own success sound kept") << QByteArray() << "Media/Windows XP Battery Critical.wav"
                                                       << "Media/ding.wav"
                                                       << "Media/ding.wav";
}

void TestInstallation::setupWritesTheRoomsSounds() {
    QFETCH(QByteArray, ovexIni);
    QFETCH(QString, alarm);
    QFETCH(QString, success);
    QFETCH(QString, roomsOwn);
    QTemporaryDir dir;
    if (!ovexIni.isEmpty()) {
        QFile f(dir.filePath(QStringLiteral("ovex.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ovexIni);
    }
    const QByteArray own("the room's own recording");
    if (!roomsOwn.isEmpty()) {
        // mkpath makes the sound's folder first, since it does not exist before the setup.
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(roomsOwn)).path()));
        QFile f(dir.filePath(roomsOwn));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(own);
    }
    const RunResult run = runSetup({dir.path(), QStringLiteral("--password-stdin")}, "boss\npw-of-boss\n");
    QCOMPARE(run.exitCode, 0);

    for (const QString& sound : {alarm, success}) {
        const QString path = dir.filePath(sound);
        // The room's own file must come out byte for byte as it was written.
        if (sound == roomsOwn) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), own);
            continue;
        }
        // A sound a player takes, short, and loud enough to be heard in the room.
        const Wav w = readWav(path);
        QVERIFY2(w.pcm, qPrintable(path));
        QCOMPARE(w.channels, 1);
        QCOMPARE(w.bits, 16);
        // The sound must be PCM, mono, 16-bit and at least 8000 Hz.
        QVERIFY(w.rate >= 8000);
        QVERIFY2(w.seconds >= 0.2 && w.seconds <= 2.0, qPrintable(QString::number(w.seconds)));
        // peak is the largest absolute 16-bit sample, so 8000 is about a quarter of the full scale
        // of 32767.
        QVERIFY2(w.peak >= 8000, qPrintable(QString::number(w.peak)));
    }
    // The fingerprint covers both content hash and modification time of each file.
    QVERIFY(fingerprint(dir.filePath(alarm)) != fingerprint(dir.filePath(success)));

    // A sound deleted later comes back with the next run, which changes nothing else.
    const QByteArray alarmBefore = fingerprint(dir.filePath(alarm));
    const QByteArray mainBefore = fingerprint(mainDatabaseFile(dir.path()));
    QVERIFY(QFile::remove(dir.filePath(success)));
    QTest::qWait(20); // a rewrite would show in the modification time too
    // Another name and password are given, but the folder already holds an installation; the main
    // database's fingerprint must stay the same.
    const RunResult again = runSetup({dir.path(), QStringLiteral("--password-stdin")}, "other\npw-of-other\n");
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.out.contains(QStringLiteral("only its missing sounds were written")), qPrintable(again.out));
    QVERIFY(readWav(dir.filePath(success)).pcm);
    // The alarm, which was not missing, must not be rewritten.
    QCOMPARE(fingerprint(dir.filePath(alarm)), alarmBefore);
    QCOMPARE(fingerprint(mainDatabaseFile(dir.path())), mainBefore);
}

// --help and --version are answered on standard output without a window: the programs start where no display is,
// end at once with status 0 and leave the folder as it was.
void TestInstallation::programsAnswerWithoutWindow_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("expected");
    const QStringList files{"Usage: ", "ovex.ini",   "Q740.ini", "db/Q740KAVO12.sqlite", "db/OldReport.sqlite",
                            "Media/",  "Exit status"};
    for (const char* program : {"Ovex_Link", "Ovex_Link_Receive", "Ovex_Link_Setup"}) {
        const QString name = QLatin1String(program);
        QTest::addRow("%s --version", program)
            << name << "--version" << QStringList{name + QLatin1Char(' ') + programVersion() + QLatin1Char('\n')};
        QTest::addRow("%s --help", program)
            << name << "--help" << QStringList(files).replaceInStrings("Usage: ", "Usage: " + name);
    }
    // Only Ovex_Link's help is checked for kExitSignInFailed, given as the status number followed
    // by "the sign-in failed".
    QTest::newRow("sign-in status named")
        << "Ovex_Link"
        << "--help" << QStringList{QStringLiteral("%1 the sign-in failed").arg(kExitSignInFailed)};
}

// The run happens in an empty temporary folder, which must still be empty afterwards, hidden
// entries included, so answering creates no file or folder.
void TestInstallation::programsAnswerWithoutWindow() {
    QFETCH(QString, program);
    QFETCH(QString, argument);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const RunResult run = runWithoutDisplay(program, {argument}, dir.path());
    QCOMPARE(run.exitCode, 0);
    for (const QString& text : expected)
        QVERIFY2(run.out.contains(text), qPrintable(run.out));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

#include "tst_installation.moc"
