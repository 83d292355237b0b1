#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSerialPort;

namespace plat {

// One serial port of the system (counting machine, keypad, external printer). The port number maps
// to a device path through PlatformSettings::portDevice(), which is opened directly, so devices the
// system does not list (pseudo-terminals, adapters) work as well. Flow control is always off and the
// DTR and RTS lines are not driven.
//
// Port number and line settings take effect at the next open(); a link that is open keeps the
// settings it was opened with.
//
// A link that is not open neither receives nor sends: writes are dropped without notice. When the
// device goes away (read error, hang-up, device removed) the link closes itself and emits closed().
// All signals come on the thread the link lives in (the window thread).
class SerialLink : public QObject {
    Q_OBJECT
public:
    enum class StopBits { One, OneAndHalf, Two };
    Q_ENUM(StopBits)
    enum class Parity { None, Odd, Even, Mark, Space };
    Q_ENUM(Parity)

    // The most bytes kept received but unread. When it is full the link stops taking bytes from the device
    // until some are read, so a device sending without end while the program is busy (an open message box)
    // cannot eat memory; what the device sends meanwhile waits in the driver or is lost there.
    static constexpr qint64 kReadBufferSize = 64 * 1024;

    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

    int portNumber() const { return m_portNumber; }
    void setPortNumber(int comNumber) { m_portNumber = comNumber; }
    // Bits per second; 0 or less leaves the device at 9600.
    int baudRate() const { return m_baudRate; }
    void setBaudRate(int bitsPerSecond) { m_baudRate = bitsPerSecond; }
    // 5 to 8; a value outside that range is applied as the nearest of 5 or 8.
    int dataBits() const { return m_dataBits; }
    void setDataBits(int bits) { m_dataBits = bits; }
    // One and a half is applied as two (the driver's CSTOPB), which a UART sends as 1.5 with 5 data bits.
    StopBits stopBits() const { return m_stopBits; }
    void setStopBits(StopBits s) { m_stopBits = s; }
    Parity parity() const { return m_parity; }
    void setParity(Parity p) { m_parity = p; }

    // The device path the port number maps to.
    QString devicePath() const;

    // Why the last open() failed.
    enum class OpenFailure {
        None,
        // The device file exists but this user may not read and write it (not in the device's group).
        Permission,
        // Anything else: no such device, a device in use, a device that refuses its settings.
        Other,
    };

    // Opens the device; false when it cannot be opened (the link stays closed and nothing is raised; see
    // lastOpenFailure()). Emits opened() on success. Opening an open link does nothing and returns true.
    bool open();
    OpenFailure lastOpenFailure() const { return m_lastFailure; }

    // The group whose members may use a device: the device file's group when that group may read and write it,
    // else "dialout", the group Debian gives its serial devices.
    static QString deviceGroup(const QString& devicePath);

    // A serial device present on the machine, and the port number (1 to 12) that names it in the platform
    // settings, 0 when none does.
    struct PresentDevice {
        QString path;
        int comNumber = 0;
    };
    // The serial devices the system lists (serial ports, USB adapters) and every device a port number 1 to 12
    // names that is there (a link such as /dev/serial/by-id/..., a pseudo-terminal), each once, those with a port
    // number first in its order.
    static QList<PresentDevice> presentDevices();
    // Closes an open link and emits closed(); a closed link is left alone.
    void close();
    bool isOpen() const;

    // Written at once in code page 874 / as they are; dropped when the link is not open. False when the link
    // is open and the device did not take them (it went away, or failed the write).
    bool writeText(const QString& text);
    bool writeBytes(const QByteArray& bytes);

    // Every byte waiting to be read (empty when closed); never more than kReadBufferSize.
    QByteArray readAll();
    QString readAllText();
    int waiting() const;

signals:
    // Bytes have arrived; count is the number waiting.
    void rxChar(int count);
    void opened();
    void closed();

private:
    void onReadyRead();
    void onError(int error);
    void closeAfterFailure();

    QSerialPort* m_port;
    int m_portNumber = 1;
    int m_baudRate = 9600;
    int m_dataBits = 8;
    StopBits m_stopBits = StopBits::One;
    Parity m_parity = Parity::None;
    bool m_failing = false;
    OpenFailure m_lastFailure = OpenFailure::None;
};

} // namespace plat
