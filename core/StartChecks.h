#pragma once

#include <QString>

namespace ovex {

// What is checked before a program opens an installation.

// The lock of one main database file: one program (of either edition, from whatever installation folder, through
// whatever name of the file) works on a database at a time. It is an advisory lock on a file beside the database
// and on the database file itself, which the system releases when the process ends however it ends, so a killed
// program never keeps the next one out. The file beside also tells whether the last program on the database
// ended cleanly. It is released only after the program's connections to the database are closed.
class DatabaseLock {
public:
    enum class Result { Taken, HeldElsewhere, Unusable };

    DatabaseLock() = default;
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Takes the lock of the database file. Unusable: the lock file cannot be made or is not a plain file of
    // its own (a link, say); why is then in error().
    Result acquire(const QString& databaseFile);
    bool held() const { return m_fd >= 0; }
    QString error() const { return m_error; }

    // Whether the program that held the lock before ended cleanly (it called markCleanEnd()) and the database
    // file is still as it left it. False after a crash, a kill or a power failure, when the file was changed
    // or replaced since, and when no program has held the lock yet.
    bool previousEndClean() const { return m_previousClean; }
    // Whether a program that keeps its state beside the database (the count of failed sign-ins) has held the lock
    // of the database before: the lock file holds its mark. False for a lock file of an earlier version.
    bool usedBefore() const { return m_usedBefore; }

    // Records that the database was closed as it should be; called last, once every connection is closed.
    void markCleanEnd();
    void release();

    // The lock file of a database file (beside the file itself, links resolved).
    static QString lockFile(const QString& databaseFile);

private:
    int m_fd = -1;
    int m_databaseFd = -1; // the database file itself, locked too
    bool m_previousClean = false;
    bool m_usedBefore = false;
    QString m_error;
    QString m_databaseFile;
};

// Why a main database file cannot be opened as it is (it is empty, it does not begin as a database does, it is
// shorter than its own header says, or, with fullCheck, the database engine finds it damaged), or empty when it
// looks sound or does not exist. The file is only read: nothing is written to it or beside it.
QString databaseDamage(const QString& file, bool fullCheck = true);

// Why the program must not start on the installation in workDir, as the message to show, or empty when it may:
// its main database is damaged, there is no installation, or another program already works on that database.
// The engine's check over the whole file runs only when the last program on the database did not end cleanly.
// When it may start, lock holds the database for as long as it lives.
QString startRefusal(const QString& workDir, DatabaseLock& lock);

// The checks of startRefusal, then the installation brought to the current layout: everything the program
// does before its windows. Empty when the program may go on.
QString prepareStart(const QString& workDir, DatabaseLock& lock);

} // namespace ovex
