#include "core/StartChecks.h"

#include "core/Schema.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovex {

namespace {

// Codes of the database engine for a damaged file: "corrupt" and "not a database" (and their extended forms).
bool meansDamaged(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 11 || code == 26);
}

quint32 bigEndian(const QByteArray& bytes, int offset, int size) {
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

// The engine's own check over every page, on a read-only connection (no recovery, no checkpoint, nothing written).
QString engineCheck(const QString& file) {
    static QAtomicInt counter;
    const QString name = QStringLiteral("ovex-start-check-%1").arg(counter.fetchAndAddRelaxed(1));
    QString damage;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA quick_check(1)"))) {
                // A file that cannot be read for another reason (a lock, its rights) is left to the start itself.
                if (meansDamaged(q.lastError()))
                    damage = q.lastError().databaseText();
            } else if (q.next() && q.value(0).toString() != QLatin1String("ok")) {
                damage = q.value(0).toString();
            }
            q.finish();
        } else if (meansDamaged(db.lastError())) {
            damage = db.lastError().databaseText();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return damage;
}

} // namespace

namespace {

// What the lock file holds once its program has closed the database as it should: this mark, then what the
// database file was like then (size, modification time, file number). A file changed since by anything else
// is not taken as cleanly closed.
const QByteArray kCleanEnd = QByteArrayLiteral("clean end");
// Written by every holder into the lock file after the process number and the clean end: this program keeps beside
// the database what outlasts a run (the count of failed sign-ins), so a later start can tell it was removed.
const QByteArray kKeepsState = QByteArrayLiteral("keeps-state");

QByteArray cleanEndMark(const QString& databaseFile) {
    struct stat st {};
    if (::stat(QFile::encodeName(databaseFile).constData(), &st) != 0)
        return QByteArray();
    return kCleanEnd + ' ' + kKeepsState + ' ' + QByteArray::number(qint64(st.st_size)) + ' ' +
           QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' +
           QByteArray::number(quint64(st.st_ino)) + '\n';
}

QString damagedMessage(const QString& file, const QString& damage) {
    const QString native = QDir::toNativeSeparators(file);
    return QStringLiteral("ไฟล์ฐานข้อมูล %1 ว่างเปล่าหรือเสียหาย ไม่ได้แก้ไขไฟล์นี้ โปรดนำสำเนาล่าสุดกลับมาใช้ก่อนเปิด"
                          "โปรแกรมอีกครั้ง\r\n"
                          "The database file %1 is damaged: %2.\nIt has been left as it is. Restore it from the latest "
                          "copy before starting the program again.")
        .arg(native, damage);
}

// An exclusive lock on the whole of an open file, held by its open file (not by the process), without waiting.
bool lockWhole(int fd) {
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

DatabaseLock::~DatabaseLock() {
    release();
}

QString DatabaseLock::lockFile(const QString& databaseFile) {
    const QFileInfo info(databaseFile);
    const QString target = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return target + QStringLiteral(".Ovex_Link.lock");
}

DatabaseLock::Result DatabaseLock::acquire(const QString& databaseFile) {
    release();
    m_error.clear();
    m_previousClean = false;
    m_usedBefore = false;
    const QByteArray path = QFile::encodeName(lockFile(databaseFile));
    // Never through a link: whatever it points to would be truncated and written.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        m_error = errno == ELOOP ? QStringLiteral("it is a link") : QString::fromLocal8Bit(::strerror(errno));
        return Result::Unusable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        m_error = QStringLiteral("it is not a plain file of its own");
        ::close(fd);
        return Result::Unusable;
    }
    if (!lockWhole(fd)) {
        ::close(fd);
        return Result::HeldElsewhere;
    }
    // The lock file is found by the database's name, which a hard link escapes: the database file itself is
    // locked as well, so that every name of it refuses a second program. The database engine locks with record
    // locks, which this lock does not meet.
    const int databaseFd = ::open(QFile::encodeName(databaseFile).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (databaseFd >= 0 && !lockWhole(databaseFd)) {
        ::close(databaseFd);
        ::close(fd);
        return Result::HeldElsewhere;
    }
    char before[128];
    const ssize_t got = ::pread(fd, before, sizeof before, 0);
    const QByteArray expected = cleanEndMark(databaseFile);
    m_usedBefore = got > 0 && QByteArray(before, int(got)).contains(kKeepsState);
    m_previousClean = !expected.isEmpty() && got == expected.size() && QByteArray(before, int(got)) == expected;
    // The holder's process number, which also marks the database as in use until a clean end replaces it. It
    // must be on disk before the database is written, or a power failure could leave an earlier clean end.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + ' ' + kKeepsState + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size() ||
        ::fdatasync(fd) != 0) {
        m_error = QString::fromLocal8Bit(::strerror(errno));
        if (databaseFd >= 0)
            ::close(databaseFd);
        ::close(fd);
        return Result::Unusable;
    }
    m_fd = fd;
    m_databaseFd = databaseFd;
    m_databaseFile = databaseFile;
    return Result::Taken;
}

void DatabaseLock::markCleanEnd() {
    if (m_fd < 0)
        return;
    const QByteArray mark = cleanEndMark(m_databaseFile);
    if (mark.isEmpty())
        return;
    // Not forced to disk: a mark lost to a power failure only costs the next start its full check.
    if (::ftruncate(m_fd, 0) == 0 && ::pwrite(m_fd, mark.constData(), size_t(mark.size()), 0) < 0) {
        // Only the next start's check depends on it.
    }
}

void DatabaseLock::release() {
    // Closed only once the program's connections are: closing any descriptor of the database file drops the
    // engine's record locks on it.
    if (m_databaseFd >= 0) {
        ::close(m_databaseFd);
        m_databaseFd = -1;
    }
    if (m_fd < 0)
        return;
    ::close(m_fd); // closing the last descriptor releases the lock
    m_fd = -1;
}

QString databaseDamage(const QString& file, bool fullCheck) {
    const QFileInfo info(file);
    if (!info.isFile())
        return QString();
    if (info.size() == 0)
        return QStringLiteral("it is empty (0 bytes)");
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString(); // not readable: the start reports what it meets
    const QByteArray header = f.read(100);
    f.close();
    if (header.size() < 100)
        return QStringLiteral("it is shorter than a database header (%1 bytes)").arg(header.size());
    if (!header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return QStringLiteral("it does not begin as a database file does");
    quint32 pageSize = bigEndian(header, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("its header is damaged (page size %1)").arg(pageSize);
    // The page count of the header holds when it was written with the change counter it carries.
    const quint32 pages = bigEndian(header, 28, 4);
    if (pages > 0 && bigEndian(header, 24, 4) == bigEndian(header, 92, 4)) {
        const qint64 expected = qint64(pages) * pageSize;
        if (info.size() < expected)
            return QStringLiteral("it is shorter than its header says (%1 of %2 bytes): it was cut off")
                .arg(info.size())
                .arg(expected);
    }
    if (!fullCheck)
        return QString();
    const QString check = engineCheck(file);
    if (!check.isEmpty())
        return QStringLiteral("the database check found: %1").arg(check);
    return QString();
}

QString startRefusal(const QString& workDir, DatabaseLock& lock) {
    const QString folder = QDir::toNativeSeparators(QDir(workDir).absolutePath());
    const QString mainFile = mainDatabaseFile(workDir);
    // The header and the size cost nothing and are checked at every start.
    QString damage = databaseDamage(mainFile, false);
    if (!damage.isEmpty())
        return damagedMessage(mainFile, damage);
    // The program never creates its tables itself: the installation program does.
    if (!installationExists(workDir))
        return QStringLiteral("ไม่พบการติดตั้งใน %1 โปรดสร้างด้วยโปรแกรม Ovex_Link_Setup\r\n"
                              "No installation was found in %1.\nCreate one with Ovex_Link_Setup.")
            .arg(folder);
    const QString native = QDir::toNativeSeparators(mainFile);
    switch (lock.acquire(mainFile)) {
    case DatabaseLock::Result::Taken:
        break;
    case DatabaseLock::Result::HeldElsewhere:
        return QStringLiteral("มีโปรแกรม Ovex_Link อีกโปรแกรมหนึ่งทำงานกับฐานข้อมูล %1 อยู่แล้ว ใช้ได้ครั้งละหนึ่งโปรแกรม"
                              "เท่านั้น โปรดใช้โปรแกรมที่เปิดอยู่\r\n"
                              "Another Ovex_Link program is already working on the database %1.\nOnly one program "
                              "may work on a database at a time: use the one that is already open.")
            .arg(native);
    case DatabaseLock::Result::Unusable:
        return QStringLiteral("ใช้ไฟล์ล็อก %1 ไม่ได้ โปรดลบไฟล์นี้ก่อนเปิดโปรแกรมอีกครั้ง\r\n"
                              "The lock file %1 cannot be used: %2.\nRemove it before starting the program again.")
            .arg(QDir::toNativeSeparators(DatabaseLock::lockFile(mainFile)), lock.error());
    }
    // After a crash, a kill or a power failure the whole file is read once by the engine's own check.
    if (!lock.previousEndClean()) {
        damage = databaseDamage(mainFile, true);
        if (!damage.isEmpty()) {
            lock.release();
            return damagedMessage(mainFile, damage);
        }
    }
    return QString();
}

QString prepareStart(const QString& workDir, DatabaseLock& lock) {
    const QString refusal = startRefusal(workDir, lock);
    if (!refusal.isEmpty())
        return refusal;
    // An older installation is brought to the current layout (missing tables and fields added, rows kept)
    // before anything opens it.
    QString error;
    if (!upgradeInstallation(workDir, &error)) {
        lock.release();
        return error;
    }
    return QString();
}

} // namespace ovex
