// What the programs check before they open an installation: a damaged main database is named and left alone,
// a missing installation is reported, and only one program works on an installation at a time while a killed
// one never keeps the next out.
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
    void noInstallation();
    void secondProgramIsRefused();
    void killedProgramDoesNotKeepTheNextOut();

private:
    std::unique_ptr<Installation> m_inst;
    QString m_mainFile;
};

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
    ovex::InstallationLock lock;
    QCOMPARE(ovex::startRefusal(m_inst->folder(), lock), QString());
    QVERIFY(lock.held());
    QVERIFY(QFileInfo::exists(ovex::InstallationLock::lockFile(m_inst->folder())));
}

void TestStartChecks::damagedDatabaseIsNamedAndLeftAlone_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("garbage over the header") << "header"
                                             << "it does not begin as a database file does";
    QTest::newRow("cut off after its header") << "cut"
                                              << "it was cut off";
    QTest::newRow("cut inside its header") << "stub"
                                           << "it is shorter than a database header (50 bytes)";
}

void TestStartChecks::damagedDatabaseIsNamedAndLeftAlone() {
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    {
        QFile f(m_mainFile);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 3 * 4096); // several pages, so that half of it misses some
        if (damage == QLatin1String("header"))
            QVERIFY(f.write(QByteArray(100, 'x')) == 100);
        else
            QVERIFY(f.resize(damage == QLatin1String("cut") ? f.size() / 2 : 50));
    }
    const QByteArray before = contentOf(m_mainFile);
    const QStringList filesBefore = QDir(QFileInfo(m_mainFile).absolutePath()).entryList(QDir::Files);

    ovex::InstallationLock lock;
    const QString refusal = ovex::startRefusal(m_inst->folder(), lock);

    const QString expected =
        QStringLiteral("The database file %1 is damaged: ").arg(QDir::toNativeSeparators(m_mainFile));
    QVERIFY2(refusal.startsWith(expected), qPrintable(refusal));
    QVERIFY2(refusal.contains(reason), qPrintable(refusal));
    QVERIFY(refusal.endsWith(QStringLiteral("Restore it from the latest copy before starting the program again.")));
    QVERIFY(!refusal.contains(QStringLiteral("Ovex_Link_Setup")));
    QVERIFY(!lock.held());
    // The damaged file is evidence: it is neither changed nor given companions.
    QCOMPARE(contentOf(m_mainFile), before);
    QCOMPARE(QDir(QFileInfo(m_mainFile).absolutePath()).entryList(QDir::Files), filesBefore);
}

void TestStartChecks::noInstallation() {
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    ovex::InstallationLock lock;
    QCOMPARE(ovex::startRefusal(empty.path(), lock),
             QStringLiteral("No installation was found in %1.\nCreate one with Ovex_Link_Setup.")
                 .arg(QDir::toNativeSeparators(empty.path())));
    QVERIFY(!lock.held());
    QVERIFY(!QFileInfo::exists(ovex::InstallationLock::lockFile(empty.path())));
}

void TestStartChecks::secondProgramIsRefused() {
    ovex::InstallationLock first;
    QCOMPARE(ovex::startRefusal(m_inst->folder(), first), QString());

    ovex::InstallationLock second;
    QCOMPARE(ovex::startRefusal(m_inst->folder(), second),
             QStringLiteral("Another Ovex_Link program is already working on the installation in %1.\nOnly one "
                            "program may work on an installation at a time: use the one that is already open.")
                 .arg(QDir::toNativeSeparators(m_inst->folder())));
    QVERIFY(!second.held());

    // Once the first has ended the next one starts.
    first.release();
    QCOMPARE(ovex::startRefusal(m_inst->folder(), second), QString());
    QVERIFY(second.held());
}

// A program killed while it holds the installation leaves its lock file behind; the next start goes on.
void TestStartChecks::killedProgramDoesNotKeepTheNextOut() {
    const QByteArray path = QFile::encodeName(ovex::InstallationLock::lockFile(m_inst->folder()));
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Another program's start: it takes the lock as the program does, then works until it is killed.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0644);
        const char taken = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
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

    ovex::InstallationLock lock;
    const QString whileRunning = ovex::startRefusal(m_inst->folder(), lock);
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(whileRunning.startsWith(QStringLiteral("Another Ovex_Link program is already working")));
    QVERIFY(!lock.held());

    QVERIFY(QFileInfo::exists(QFile::decodeName(path)));
    QCOMPARE(ovex::startRefusal(m_inst->folder(), lock), QString());
    QVERIFY(lock.held());
}

QTEST_MAIN(TestStartChecks)
#include "tst_startchecks.moc"
