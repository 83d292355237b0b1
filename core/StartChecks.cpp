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
#include <fcntl.h>
#include <sys/file.h>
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

InstallationLock::~InstallationLock() {
    release();
}

QString InstallationLock::lockFile(const QString& folder) {
    return QDir(folder).absoluteFilePath(QStringLiteral("Ovex_Link.lock"));
}

bool InstallationLock::acquire(const QString& folder) {
    release();
    const QByteArray path = QFile::encodeName(lockFile(folder));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return false;
    }
    // The holder's process number, for whoever looks; the lock itself is what counts.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.constData(), size_t(pid.size())) < 0) {
        // Only informative; the lock is held all the same.
    }
    m_fd = fd;
    return true;
}

void InstallationLock::release() {
    if (m_fd < 0)
        return;
    ::close(m_fd); // closing the last descriptor releases the lock
    m_fd = -1;
}

QString databaseDamage(const QString& file) {
    const QFileInfo info(file);
    if (!info.isFile() || info.size() == 0)
        return QString();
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
    const QString check = engineCheck(file);
    if (!check.isEmpty())
        return QStringLiteral("the database check found: %1").arg(check);
    return QString();
}

QString startRefusal(const QString& workDir, InstallationLock& lock) {
    const QString folder = QDir::toNativeSeparators(QDir(workDir).absolutePath());
    const QString mainFile = mainDatabaseFile(workDir);
    const QString damage = databaseDamage(mainFile);
    if (!damage.isEmpty())
        return QStringLiteral("The database file %1 is damaged: %2.\nIt has been left as it is. Restore it from "
                              "the latest copy before starting the program again.")
            .arg(QDir::toNativeSeparators(mainFile), damage);
    // The program never creates its tables itself: the installation program does.
    if (!installationExists(workDir))
        return QStringLiteral("No installation was found in %1.\nCreate one with Ovex_Link_Setup.").arg(folder);
    if (!lock.acquire(workDir))
        return QStringLiteral("Another Ovex_Link program is already working on the installation in %1.\nOnly one "
                              "program may work on an installation at a time: use the one that is already open.")
            .arg(folder);
    return QString();
}

} // namespace ovex
