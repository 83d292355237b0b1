// What the programs check before they open an installation: a damaged main database is named and left alone,
// a missing installation is reported, and only one program works on a database at a time while a killed one
// never keeps the next out.
#include "core/Schema.h"
#include "core/StartChecks.h"
#include "platform/Database.h"
#include "support/Installation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray contentOf(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestStartChecks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void soundInstallationStarts();
    void damagedDatabaseIsNamedAndLeftAlone_data();
    void damagedDatabaseIsNamedAndLeftAlone();
    void fullCheckOnlyAfterAnUncleanEnd_data();
    void fullCheckOnlyAfterAnUncleanEnd();
    void noInstallation();
    void secondProgramOnTheDatabaseIsRefused_data();
    void secondProgramOnTheDatabaseIsRefused();
    void lockFileLinkIsNotFollowed();
    void killedProgramDoesNotKeepTheNextOut();
    void lockTellsAnEarlierRunOfThisVersion_data();
    void lockTellsAnEarlierRunOfThisVersion();

private:
    std::unique_ptr<Installation> m_inst;
    QString m_mainFile;
};

namespace {

QString damagedText(const QString& file, const QString& reason) {
    return QStringLiteral("ไฟล์ฐานข้อมูล %1 ว่างเปล่าหรือเสียหาย ไม่ได้แก้ไขไฟล์นี้ โปรดนำสำเนาล่าสุดกลับมาใช้ก่อนเปิด"
                          "โปรแกรมอีกครั้ง\r\nThe database file %1 is damaged: %2.\nIt has been left as it is. Restore "
                          "it from the latest copy before starting the program again.")
        .arg(QDir::toNativeSeparators(file), reason);
}

QString secondProgramText(const QString& file) {
    return QStringLiteral("มีโปรแกรม Ovex_Link อีกโปรแกรมหนึ่งทำงานกับฐานข้อมูล %1 อยู่แล้ว ใช้ได้ครั้งละหนึ่งโปรแกรม"
                          "เท่านั้น โปรดใช้โปรแกรมที่เปิดอยู่\r\nAnother Ovex_Link program is already working on the "
                          "database %1.\nOnly one program may work on a database at a time: use the one that is "
                          "already open.")
        .arg(QDir::toNativeSeparators(file));
}

// Garbage over one page inside the file: the header and the size still look sound. With keepTime the file keeps
// its modification time, as a fault of the disk would leave it.
void damageInnerPage(const QString& file, bool keepTime) {
    const QByteArray path = QFile::encodeName(file);
    struct stat before {};
    QCOMPARE(::stat(path.constData(), &before), 0);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 3 * 4096);
        QVERIFY(f.seek(2 * 4096));
        QCOMPARE(f.write(QByteArray(4096, 'x')), qint64(4096));
    }
    if (keepTime) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    }
}

void writeFile(const QString& file, const QByteArray& content) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), qint64(content.size()));
}

} // namespace

void TestStartChecks::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    m_mainFile = ovex::mainDatabaseFile(m_inst->folder());
    // Nothing of the test holds the files open, as before a program starts.
    plat::Database::closeAll();
}

void TestStartChecks::cleanup() {
    m_inst.reset();
}

void TestStartChecks::soundInstallationStarts() {
    QCOMPARE(ovex::databaseDamage(m_mainFile), QString());
    ovex::DatabaseLock lock;
    QCOMPARE(ovex::startRefusal(m_inst->folder(), lock), QString());
    QVERIFY(lock.held());
    // The lock is the database's, beside it.
    const QString lockFile = ovex::DatabaseLock::lockFile(m_mainFile);
    QCOMPARE(QFileInfo(lockFile).absolutePath(), QFileInfo(m_mainFile).canonicalPath());
    QVERIFY(QFileInfo::exists(lockFile));
    QVERIFY(!lock.previousEndClean()); // no program has ended on it yet
}

void TestStartChecks::damagedDatabaseIsNamedAndLeftAlone_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("garbage over the header") << "header"
                                             << "it does not begin as a database file does";
    QTest::newRow("cut off after its header") << "cut"
                                              << "it is shorter than its header says (%1 of %2 bytes): it was cut off";
    QTest::newRow("cut inside its header") << "stub"
                                           << "it is shorter than a database header (50 bytes)";
    QTest::newRow("empty") << "empty"
                           << "it is empty (0 bytes)";
}

void TestStartChecks::damagedDatabaseIsNamedAndLeftAlone() {
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    {
        QFile f(m_mainFile);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 3 * 4096); // several pages, so that half of it misses some
        if (damage == QLatin1String("cut"))
            reason = reason.arg(f.size() / 2).arg(f.size());
        if (damage == QLatin1String("header"))
            QVERIFY(f.write(QByteArray(100, 'x')) == 100);
        else
            QVERIFY(f.resize(damage == QLatin1String("cut") ? f.size() / 2 : damage == QLatin1String("stub") ? 50 : 0));
    }
    const QByteArray before = contentOf(m_mainFile);
    const QStringList filesBefore = QDir(QFileInfo(m_mainFile).absolutePath()).entryList(QDir::Files);

    ovex::DatabaseLock lock;
    QCOMPARE(ovex::startRefusal(m_inst->folder(), lock), damagedText(m_mainFile, reason));
    QVERIFY(!lock.held());
    // The damaged file is evidence: it is neither changed nor given companions.
    QCOMPARE(contentOf(m_mainFile), before);
    QCOMPARE(QDir(QFileInfo(m_mainFile).absolutePath()).entryList(QDir::Files), filesBefore);
    // The next start says the same.
    QCOMPARE(ovex::startRefusal(m_inst->folder(), lock), damagedText(m_mainFile, reason));
}

// The engine's check reads the whole file; it runs when the last program on the database did not end cleanly
// (or none has run yet), and a clean end spares the next start of it.
void TestStartChecks::fullCheckOnlyAfterAnUncleanEnd_data() {
    QTest::addColumn<QString>("lastEnd");
    QTest::addColumn<bool>("changedSince"); // the database file was written after the last program ended
    QTest::addColumn<bool>("checked");
    QTest::newRow("no program yet") << "none" << false << true;
    QTest::newRow("ended without marking") << "unclean" << false << true;
    QTest::newRow("lock file of another content") << "other" << false << true;
    QTest::newRow("clean end, file written since") << "clean" << true << true;
    QTest::newRow("clean end") << "clean" << false << false;
}

void TestStartChecks::fullCheckOnlyAfterAnUncleanEnd() {
    QFETCH(QString, lastEnd);
    QFETCH(bool, changedSince);
    QFETCH(bool, checked);
    if (lastEnd != QLatin1String("none")) {
        ovex::DatabaseLock last;
        QCOMPARE(ovex::startRefusal(m_inst->folder(), last), QString());
        if (lastEnd == QLatin1String("clean"))
            last.markCleanEnd();
        else if (lastEnd == QLatin1String("other"))
            writeFile(ovex::DatabaseLock::lockFile(m_mainFile), "clean end\nand more\n");
    }
    damageInnerPage(m_mainFile, !changedSince);

    ovex::DatabaseLock lock;
    const QString refusal = ovex::startRefusal(m_inst->folder(), lock);
    if (checked) {
        QVERIFY2(refusal.startsWith(damagedText(m_mainFile, QStringLiteral("the database check found: "))
                                        .section(QStringLiteral("found: "), 0, 0)),
                 qPrintable(refusal));
        QVERIFY(!lock.held());
    } else {
        QCOMPARE(refusal, QString());
        QVERIFY(lock.held());
        QVERIFY(lock.previousEndClean());
    }
    // A start refused for damage leaves no clean end behind, and a run that ends without one neither: the next
    // start checks again.
    lock.release();
    ovex::DatabaseLock next;
    QVERIFY(!ovex::startRefusal(m_inst->folder(), next).isEmpty());
}

void TestStartChecks::noInstallation() {
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    ovex::DatabaseLock lock;
    QCOMPARE(ovex::startRefusal(empty.path(), lock),
             QStringLiteral("ไม่พบการติดตั้งใน %1 โปรดสร้างด้วยโปรแกรม Ovex_Link_Setup\r\n"
                            "No installation was found in %1.\nCreate one with Ovex_Link_Setup.")
                 .arg(QDir::toNativeSeparators(empty.path())));
    QVERIFY(!lock.held());
    QCOMPARE(QDir(empty.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A second program on the same database is refused whatever folder it starts in; one on another database is
// not.
void TestStartChecks::secondProgramOnTheDatabaseIsRefused_data() {
    QTest::addColumn<QString>("secondFolder");
    QTest::addColumn<bool>("refused");
    QTest::newRow("same folder") << "same" << true;
    QTest::newRow("other folder, ovex.ini names the database") << "alias" << true;
    QTest::newRow("other folder, ovex.ini names a link to it") << "link" << true;
    QTest::newRow("other folder, ovex.ini names a hard link to it") << "hard link" << true;
    QTest::newRow("other folder, database copied") << "copy" << false;
}

void TestStartChecks::secondProgramOnTheDatabaseIsRefused() {
    QFETCH(QString, secondFolder);
    QFETCH(bool, refused);
    QTemporaryDir other;
    QVERIFY(other.isValid());
    QString folder = m_inst->folder();
    if (secondFolder != QLatin1String("same")) {
        folder = other.path();
        QString target = m_mainFile;
        if (secondFolder == QLatin1String("link")) {
            target = other.filePath(QStringLiteral("main-link.sqlite"));
            QVERIFY(QFile::link(m_mainFile, target));
        } else if (secondFolder == QLatin1String("hard link")) {
            target = other.filePath(QStringLiteral("main-hard-link.sqlite"));
            QCOMPARE(::link(QFile::encodeName(m_mainFile).constData(), QFile::encodeName(target).constData()), 0);
        } else if (secondFolder == QLatin1String("copy")) {
            target = other.filePath(QStringLiteral("main-copy.sqlite"));
            QVERIFY(QFile::copy(m_mainFile, target));
        }
        writeFile(other.filePath(QStringLiteral("ovex.ini")),
                  QStringLiteral("[Aliases]\nQ740KAVO12=%1\nOldReport=%2\n")
                      .arg(target, ovex::archiveDatabaseFile(m_inst->folder()))
                      .toUtf8());
    }

    ovex::DatabaseLock first;
    QCOMPARE(ovex::startRefusal(m_inst->folder(), first), QString());
    ovex::DatabaseLock second;
    const QString refusal = ovex::startRefusal(folder, second);
    QCOMPARE(refusal, refused ? secondProgramText(ovex::mainDatabaseFile(folder)) : QString());
    QCOMPARE(second.held(), !refused);

    // Once the first has ended the next one starts.
    first.release();
    second.release();
    QCOMPARE(ovex::startRefusal(folder, second), QString());
    QVERIFY(second.held());
}

// The lock file is opened without following a link: what a link points to is neither truncated nor written,
// and the start says why it cannot go on.
void TestStartChecks::lockFileLinkIsNotFollowed() {
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("precious.txt"));
    writeFile(victim, "keep me\n");
    const QString lockFile = ovex::DatabaseLock::lockFile(m_mainFile);
    QVERIFY(QFile::link(victim, lockFile));

    ovex::DatabaseLock lock;
    QCOMPARE(ovex::startRefusal(m_inst->folder(), lock),
             QStringLiteral("ใช้ไฟล์ล็อก %1 ไม่ได้ โปรดลบไฟล์นี้ก่อนเปิดโปรแกรมอีกครั้ง\r\nThe lock file %1 cannot be "
                            "used: it is a link.\nRemove it before starting the program again.")
                 .arg(QDir::toNativeSeparators(lockFile)));
    QVERIFY(!lock.held());
    QFile f(victim);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me\n"));
    f.close();

    // A hard link to another file is refused alike.
    QVERIFY(QFile::remove(lockFile));
    QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(lockFile).constData()), 0);
    QVERIFY(ovex::startRefusal(m_inst->folder(), lock).contains(QStringLiteral("it is not a plain file of its own")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me\n"));

    // Once the link is gone the program starts.
    QVERIFY(QFile::remove(lockFile));
    QCOMPARE(ovex::startRefusal(m_inst->folder(), lock), QString());
    QVERIFY(lock.held());
}

// A program killed while it holds the database leaves its lock file behind; the next start goes on, with the
// full check since the killed one did not end cleanly.
void TestStartChecks::killedProgramDoesNotKeepTheNextOut() {
    {
        // The run before the killed one ended cleanly.
        ovex::DatabaseLock earlier;
        QCOMPARE(ovex::startRefusal(m_inst->folder(), earlier), QString());
        earlier.markCleanEnd();
    }
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Another program's start: it takes the lock as the program does, then works until it is killed.
        ovex::DatabaseLock held;
        const char taken = held.acquire(m_mainFile) == ovex::DatabaseLock::Result::Taken ? '1' : '0';
        if (::write(ready[1], &taken, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char taken = 0;
    QCOMPARE(::read(ready[0], &taken, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(taken, '1');

    ovex::DatabaseLock lock;
    const QString whileRunning = ovex::startRefusal(m_inst->folder(), lock);
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QCOMPARE(whileRunning, secondProgramText(m_mainFile));
    QVERIFY(!lock.held());

    QVERIFY(QFileInfo::exists(ovex::DatabaseLock::lockFile(m_mainFile)));
    QCOMPARE(ovex::startRefusal(m_inst->folder(), lock), QString());
    QVERIFY(lock.held());
    QVERIFY(!lock.previousEndClean());
}

// Whether a program that keeps its state beside the database ran on it before: the sign-in count is then expected
// there, and a count gone counts as removed. A lock file of an earlier version, which kept no such state, is not.
void TestStartChecks::lockTellsAnEarlierRunOfThisVersion_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("keptBefore");
    QTest::newRow("no program yet") << "none" << false;
    QTest::newRow("earlier version, running or killed") << "old process" << false;
    QTest::newRow("earlier version, clean end") << "old clean end" << false;
    QTest::newRow("this version, killed") << "killed" << true;
    QTest::newRow("this version, clean end") << "clean" << true;
}

void TestStartChecks::lockTellsAnEarlierRunOfThisVersion() {
    QFETCH(QString, before);
    QFETCH(bool, keptBefore);
    const QString lockFile = ovex::DatabaseLock::lockFile(m_mainFile);
    if (before == QLatin1String("old process")) {
        writeFile(lockFile, "4711\n");
    } else if (before == QLatin1String("old clean end")) {
        writeFile(lockFile, "clean end 1024 1700000000.5 77\n");
    } else if (before != QLatin1String("none")) {
        ovex::DatabaseLock last;
        QCOMPARE(last.acquire(m_mainFile), ovex::DatabaseLock::Result::Taken);
        if (before == QLatin1String("clean"))
            last.markCleanEnd();
    }
    ovex::DatabaseLock lock;
    QCOMPARE(lock.acquire(m_mainFile), ovex::DatabaseLock::Result::Taken);
    QCOMPARE(lock.usedBefore(), keptBefore);
    QCOMPARE(lock.previousEndClean(), before == QLatin1String("clean"));
}

QTEST_MAIN(TestStartChecks)
#include "tst_startchecks.moc"
