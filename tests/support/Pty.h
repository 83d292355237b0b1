#pragma once

#include <QByteArray>
#include <QString>

// The line settings the slave side was last given (by whoever opened it).
struct PtyLineState {
    int baud = 0;
    int dataBits = 0;
    char parity = 'N'; // N, O, E, M, S
    int stopBits = 0;
    bool hardwareFlow = false; // RTS/CTS
    bool softwareFlow = false; // XON/XOFF in either direction
};

// A pseudo-terminal pair in raw mode standing in for a serial cable in tests: the code under test
// opens the slave side by its device path, the test plays the device on the master side.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool isValid() const { return m_master >= 0; }
    // The slave side's device path (e.g. /dev/pts/7).
    QString devicePath() const { return m_path; }

    // Writes to the master side (the device sends); false when not everything could be written.
    bool write(const QByteArray& bytes);
    // Writes what the line takes now without waiting; the number of bytes written (0 when it is full).
    qsizetype writeSome(const QByteArray& bytes);
    // What has arrived on the master side within timeoutMs (returns as soon as something came and
    // nothing more follows for a short moment).
    QByteArray readAvailable(int timeoutMs);
    // Waits until n bytes have arrived or timeoutMs passed; returns what arrived.
    QByteArray readExactly(int n, int timeoutMs);

    PtyLineState lineState() const;

    // Closes the master side, as if the cable were pulled: the slave side sees hang-up.
    void closeMaster();
    // Also let go of the helper's own handle on the slave side.
    void closeSlave();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
