#include "platform/SerialLink.h"

#include "platform/Codepage.h"
#include "platform/PlatformSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

QSerialPort::DataBits toQtDataBits(int bits) {
    if (bits <= 5)
        return QSerialPort::Data5;
    if (bits == 6)
        return QSerialPort::Data6;
    if (bits == 7)
        return QSerialPort::Data7;
    return QSerialPort::Data8;
}

QSerialPort::StopBits toQtStopBits(SerialLink::StopBits s) {
    switch (s) {
    // Serial drivers here know only one or two stop bits; a UART set to two stop bits sends one and a
    // half with five data bits, which is the one setting where one and a half is used at all.
    case SerialLink::StopBits::OneAndHalf:
    case SerialLink::StopBits::Two:
        return QSerialPort::TwoStop;
    case SerialLink::StopBits::One:
        break;
    }
    return QSerialPort::OneStop;
}

QSerialPort::Parity toQtParity(SerialLink::Parity p) {
    switch (p) {
    case SerialLink::Parity::Odd:
        return QSerialPort::OddParity;
    case SerialLink::Parity::Even:
        return QSerialPort::EvenParity;
    case SerialLink::Parity::Mark:
        return QSerialPort::MarkParity;
    case SerialLink::Parity::Space:
        return QSerialPort::SpaceParity;
    case SerialLink::Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

} // namespace

SerialLink::SerialLink(QObject* parent) : QObject(parent), m_port(new QSerialPort(this)) {
    m_port->setReadBufferSize(kReadBufferSize);
    connect(m_port, &QSerialPort::readyRead, this, &SerialLink::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { onError(int(e)); });
}

SerialLink::~SerialLink() {
    // No closed() from a link that is being destroyed: its listeners may be gone already.
    QSignalBlocker block(this);
    if (m_port->isOpen())
        m_port->close();
}

QString SerialLink::devicePath() const {
    return PlatformSettings::portDevice(m_portNumber);
}

bool SerialLink::open() {
    if (m_port->isOpen())
        return true;
    const QString path = devicePath();
    m_lastFailure = OpenFailure::Other;
    if (path.isEmpty())
        return false;
    m_failing = false;
    m_port->setPortName(path);
    // Line settings are set before opening so that the device is configured as it opens.
    if (m_baudRate > 0)
        m_port->setBaudRate(m_baudRate);
    m_port->setDataBits(toQtDataBits(m_dataBits));
    m_port->setStopBits(toQtStopBits(m_stopBits));
    m_port->setParity(toQtParity(m_parity));
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    {
        // A failed open reports through errorOccurred; that is no failure of an open link.
        const QSignalBlocker block(m_port);
        if (!m_port->open(QIODevice::ReadWrite)) {
            // The port's own permission error also stands for a device another program has locked: only a device
            // file this user may not read and write is a matter of permission.
            const QByteArray file = QFile::encodeName(path);
            if (m_port->error() == QSerialPort::PermissionError && ::access(file.constData(), F_OK) == 0 &&
                ::faccessat(AT_FDCWD, file.constData(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES)
                m_lastFailure = OpenFailure::Permission;
            m_port->clearError();
            return false;
        }
    }
    m_lastFailure = OpenFailure::None;
    emit opened();
    return true;
}

QString SerialLink::deviceGroup(const QString& devicePath) {
    struct stat st {};
    if (::stat(QFile::encodeName(devicePath).constData(), &st) == 0 && (st.st_mode & S_IRGRP) &&
        (st.st_mode & S_IWGRP)) {
        if (const group* g = ::getgrgid(st.st_gid))
            return QString::fromLocal8Bit(g->gr_name);
    }
    return QStringLiteral("dialout");
}

QList<SerialLink::PresentDevice> SerialLink::presentDevices() {
    QList<PresentDevice> devices;
    const auto add = [&devices](const QString& path, int comNumber) {
        const QString real = QFileInfo(path).canonicalFilePath();
        if (real.isEmpty())
            return;
        for (const PresentDevice& d : devices)
            if (QFileInfo(d.path).canonicalFilePath() == real)
                return;
        devices.append({path, comNumber});
    };
    // The settings' names first, as the user wrote them (a by-id link says more than the node it points to).
    for (int n = 1; n <= 12; ++n) {
        const QString path = PlatformSettings::portDevice(n);
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode))
            add(path, n);
    }
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        add(info.systemLocation(), 0);
    std::stable_sort(devices.begin(), devices.end(), [](const PresentDevice& a, const PresentDevice& b) {
        if ((a.comNumber == 0) != (b.comNumber == 0))
            return a.comNumber != 0;
        return a.comNumber != 0 ? a.comNumber < b.comNumber : a.path < b.path;
    });
    return devices;
}

void SerialLink::close() {
    if (!m_port->isOpen())
        return;
    m_port->close();
    m_port->clearError();
    emit closed();
}

bool SerialLink::isOpen() const {
    return m_port->isOpen();
}

bool SerialLink::writeText(const QString& text) {
    return writeBytes(toCp874(text));
}

bool SerialLink::writeBytes(const QByteArray& bytes) {
    if (m_failing)
        return false;
    if (!m_port->isOpen() || bytes.isEmpty())
        return true;
    const bool taken = m_port->write(bytes) == bytes.size();
    // Hand the bytes to the device now rather than at the next turn of the event loop. A device that fails
    // them reports its error meanwhile, and the link is then failing.
    m_port->flush();
    return taken && !m_failing;
}

QByteArray SerialLink::readAll() {
    if (!m_port->isOpen())
        return {};
    return m_port->readAll();
}

QString SerialLink::readAllText() {
    return fromCp874(readAll());
}

int SerialLink::waiting() const {
    return m_port->isOpen() ? int(m_port->bytesAvailable()) : 0;
}

void SerialLink::onReadyRead() {
    const int count = waiting();
    if (count > 0)
        emit rxChar(count);
}

void SerialLink::onError(int error) {
    switch (QSerialPort::SerialPortError(error)) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
        break;
    default:
        return;
    }
    if (!m_port->isOpen() || m_failing)
        return;
    // The port's own notifier is still in the middle of its work: close once control is back in the
    // event loop. Until then nothing more is written.
    m_failing = true;
    QMetaObject::invokeMethod(this, &SerialLink::closeAfterFailure, Qt::QueuedConnection);
}

void SerialLink::closeAfterFailure() {
    if (!m_failing)
        return;
    m_failing = false;
    close();
}

} // namespace plat
