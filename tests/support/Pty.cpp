/*
 * Wraps a raw-mode pseudo-terminal pair for serial tests: the constructor opens both ends, makes
 * both raw, makes the master non-blocking and marks both descriptors close-on-exec. Tests send
 * device bytes and read what the code under test wrote through the master descriptor, waiting with
 * poll and bounded by time limits. lineState reads the termios settings back so a test can check
 * the line setup the code under test chose. A descriptor of -1 marks a side as closed or never
 * opened, and every method turns that into false, 0 or an empty result.
 */
#include "support/Pty.h"

#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

void makeRaw(int fd) {
    termios t{};
    // If the attributes cannot be read, the descriptor is left in whatever mode it had.
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

} // namespace

Pty::Pty() {
    char name[256] = {};
    // The helper keeps its own handle on the slave side so that the master never reads end-of-file
    // while the code under test has the device closed.
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        // Both stay -1, so isValid is false and every read and write returns at once with nothing.
        m_master = m_slave = -1;
        return;
    }
    makeRaw(m_master);
    makeRaw(m_slave);
    // A non-blocking master never hangs a test in read or write; the loops below wait with poll
    // and their own time limits.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_path = QString::fromLocal8Bit(name);
}

Pty::~Pty() {
    closeMaster();
    closeSlave();
}

bool Pty::write(const QByteArray& bytes) {
    if (m_master < 0)
        return false;
    qsizetype done = 0;
    QElapsedTimer timer;
    timer.start();
    // Partial writes are retried for at most 2000 ms; a full line (EAGAIN), an interrupted call or
    // a 0-byte write waits up to 20 ms for room, and any other error gives up at once.
    while (done < bytes.size() && timer.elapsed() < 2000) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            pollfd p{m_master, POLLOUT, 0};
            poll(&p, 1, 20);
        }
    }
    return done == bytes.size();
}

qsizetype Pty::writeSome(const QByteArray& bytes) {
    if (m_master < 0 || bytes.isEmpty())
        return 0;
    const ssize_t n = ::write(m_master, bytes.constData(), size_t(bytes.size()));
    // A full line and an error both report 0 bytes, so the caller cannot tell them apart.
    return n > 0 ? qsizetype(n) : 0;
}

QByteArray Pty::readAvailable(int timeoutMs) {
    QByteArray out;
    if (m_master < 0)
        return out;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Once something came, a short quiet moment ends the read.
        const int wait = out.isEmpty() ? int(qMax<qint64>(0, timeoutMs - timer.elapsed())) : 50;
        pollfd p{m_master, POLLIN, 0};
        if (poll(&p, 1, wait) <= 0 || !(p.revents & POLLIN))
            break;
        char buf[4096];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

QByteArray Pty::readExactly(int n, int timeoutMs) {
    QByteArray out;
    if (m_master < 0)
        return out;
    QElapsedTimer timer;
    timer.start();
    while (out.size() < n) {
        const int left = int(timeoutMs - timer.elapsed());
        if (left <= 0)
            break;
        pollfd p{m_master, POLLIN, 0};
        if (poll(&p, 1, left) <= 0)
            break;
        if (!(p.revents & POLLIN))
            break;
        char buf[4096];
        // Asks for no more than is still missing, so bytes beyond n stay on the line for the next
        // read; e.g. n = 10 with 4 already read reads at most 6.
        const ssize_t got = ::read(m_master, buf, size_t(qMin<qsizetype>(n - out.size(), sizeof buf)));
        if (got <= 0)
            break;
        out.append(buf, got);
    }
    return out;
}

PtyLineState Pty::lineState() const {
    PtyLineState st;
    termios t{};
    // The slave side is read while the helper still holds it; after closeSlave the master's
    // settings are read instead.
    const int fd = m_slave >= 0 ? m_slave : m_master;
    if (fd < 0 || tcgetattr(fd, &t) != 0)
        return st;
    static const struct {
        speed_t code;
        int baud;
    } speeds[] = {{B110, 110},       {B300, 300},       {B600, 600},      {B1200, 1200},   {B2400, 2400},
                  {B4800, 4800},     {B9600, 9600},     {B19200, 19200},  {B38400, 38400}, {B57600, 57600},
                  {B115200, 115200}, {B230400, 230400}, {B460800, 460800}};
    // Only the output speed is read; a speed missing from the table leaves baud at 0.
    const speed_t code = cfgetospeed(&t);
    for (const auto& s : speeds)
        if (s.code == code)
            st.baud = s.baud;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        st.dataBits = 5;
        break;
    case CS6:
        st.dataBits = 6;
        break;
    case CS7:
        st.dataBits = 7;
        break;
    // CS8 and any other size value come out as 8 data bits.
    default:
        st.dataBits = 8;
        break;
    }
    if (t.c_cflag & PARENB) {
        const bool odd = t.c_cflag & PARODD;
        // With CMSPAR the parity bit is fixed: PARODD set gives mark, clear gives space.
        if (t.c_cflag & CMSPAR)
            st.parity = odd ? 'M' : 'S';
        else
            st.parity = odd ? 'O' : 'E';
    }
    st.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    st.hardwareFlow = t.c_cflag & CRTSCTS;
    // Any one of IXON, IXOFF or IXANY counts as software flow control.
    st.softwareFlow = t.c_iflag & (IXON | IXOFF | IXANY);
    return st;
}

void Pty::closeMaster() {
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

void Pty::closeSlave() {
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
}
