#pragma once

#include <QString>

namespace ovex {

// What is checked before a program opens an installation.

// The lock of one installation folder: one program (of either edition) works on an installation at a time. It is
// an advisory lock on a file in the folder, which the system releases when the process ends however it ends, so
// a killed program never keeps the next one out.
class InstallationLock {
public:
    InstallationLock() = default;
    ~InstallationLock();
    InstallationLock(const InstallationLock&) = delete;
    InstallationLock& operator=(const InstallationLock&) = delete;

    // Takes the lock of the installation in folder; false when another program holds it (or the lock file cannot
    // be made).
    bool acquire(const QString& folder);
    bool held() const { return m_fd >= 0; }
    void release();

    // The lock file of the installation in folder.
    static QString lockFile(const QString& folder);

private:
    int m_fd = -1;
};

// Why a main database file cannot be opened as it is (it does not begin as a database does, it is shorter than
// its own header says, or the database engine finds it damaged), or empty when it looks sound or does not exist.
// The file is only read: nothing is written to it or beside it.
QString databaseDamage(const QString& file);

// Why the program must not start on the installation in workDir, as the message to show, or empty when it may:
// its main database is damaged, there is no installation, or another program already works on it. When it may
// start, lock holds the installation for as long as it lives.
QString startRefusal(const QString& workDir, InstallationLock& lock);

} // namespace ovex
