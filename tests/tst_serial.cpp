/*
 * Exercises SerialLink against a pseudo-terminal. Before each test, init() creates a fresh Pty and
 * a temporary folder whose settings file maps one port number to the pty's device and another to a
 * file that never exists, then loads those settings. Tests open a link by port number, write
 * through it and read what reached the pty, or write at the pty and read through the link, pumping
 * the event loop so the link's port events can run. Some cases watch the opened and closed
 * signals, and one measures process CPU time to show that a vanished device leaves nothing
 * polling.
 */
#include "platform/PlatformSettings.h"
#include "platform/SerialLink.h"
#include "support/Pty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <sys/resource.h>

using plat::PlatformSettings;
using plat::SerialLink;

namespace {

// Port number that init() maps to the pty; tests reach the pty through this number, never by
// device path.
constexpr int kPtyPort = 3;
// init() maps this port to a path inside the temporary folder that is never created, so opening it
// must fail.
constexpr int kMissingPort = 5;

// CPU time (user and system) this process has used so far, in milliseconds.
qint64 cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Seconds and microseconds are summed separately. For example, 1 s 600000 us of user time plus
    // 0 s 500000 us of system time gives 1000 + 1100 = 2100 ms.
    return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

} // namespace

// One fixture serves every slot: init() and cleanup() run around each test, and each data-driven
// slot runs once per row of its _data function.
class TestSerial : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void bytesBothWays_data();
    void bytesBothWays();
    void thaiTextIsSentInCodePage874();
    void rxCharOnWindowThreadWithCount();
    void lineSettingsApplied_data();
    void lineSettingsApplied();
    void openAndCloseEvents();
    void openOfMissingDeviceFailsQuietly_data();
    void openOfMissingDeviceFailsQuietly();
    void writesToClosedLinkAreDropped();
    void pulledDeviceClosesLinkWithoutSpinning();
    void settingsChangedWhileOpenApplyAtNextOpen();

private:
    // Reads from the link until n bytes came or the time is up, letting port events run.
    QByteArray receive(SerialLink& link, int n, int timeoutMs = 2000);

    // Recreated by init() for every test, so each test starts with a pty that holds no bytes left
    // from an earlier test.
    std::unique_ptr<Pty> m_pty;
    // Holds the settings file that init() writes; resetting it removes the folder together with
    // the file.
    std::unique_ptr<QTemporaryDir> m_work;
};

void TestSerial::init() {
    m_pty = std::make_unique<Pty>();
    // A failure here fails the current test before its body runs.
    QVERIFY2(m_pty->isValid(), "no pseudo-terminal available");
    m_work = std::make_unique<QTemporaryDir>();
    // The settings file is written fresh for each test, so the extra port line that
    // settingsChangedWhileOpenApplyAtNextOpen appends does not carry over.
    QFile ini(m_work->filePath(QStringLiteral("ovex.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Ports]\n");
    // With kPtyPort 3, this writes a line COM3= followed by the pty's device path, in the local
    // 8-bit encoding.
    ini.write(QStringLiteral("COM%1=%2\n").arg(kPtyPort).arg(m_pty->devicePath()).toLocal8Bit());
    ini.write(QStringLiteral("COM%1=%2\n")
                  .arg(kMissingPort)
                  .arg(m_work->filePath(QStringLiteral("no-such-tty")))
                  .toLocal8Bit());
    ini.close();
    // Settings are loaded only after the file is closed, so the load sees both port lines. The
    // tests rely on SerialLink looking up port numbers in these settings.
    PlatformSettings::load(m_work->path());
}

void TestSerial::cleanup() {
    m_pty.reset();
    m_work.reset();
}

// Polls rather than waiting on one signal. Each round runs pending events for up to 20 ms, appends
// whatever the link has buffered, and sleeps 5 ms if still short. The result may be longer than n
// when more data came, or shorter when the deadline passes, so callers compare it with the exact
// bytes they expect.
QByteArray TestSerial::receive(SerialLink& link, int n, int timeoutMs) {
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    while (got.size() < n && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        got += link.readAll();
        // No sleep once enough data has arrived, so the loop ends at its next check without delay.
        if (got.size() < n)
            QThread::msleep(5);
    }
    return got;
}

// The rows cover bytes that a line discipline or flow control could alter, and data too long to
// come back from one read.
void TestSerial::bytesBothWays_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain text") << QByteArray("ID:12345|BN20:2|");
    // Flow control is off: XON and XOFF are data, and so are NUL, STX/ETX and CR LF.
    QTest::newRow("control characters") << QByteArray("\x02\x11\x13\x00\r\n\x03", 7);
    // Bytes at and above 0x80 must pass unchanged, because the byte path does no text conversion.
    QTest::newRow("high bytes") << QByteArray("\x80\xB5\xA1\xC5\xA7\xFF");
    QByteArray big;
    // The 5000 bytes cycle through all 256 values: 19 full rounds make 4864 bytes, plus 136 more.
    for (int i = 0; i < 5000; ++i)
        big.append(char(i % 256));
    QTest::newRow("more than one read") << big;
}

void TestSerial::bytesBothWays() {
    QFETCH(QByteArray, bytes);
    SerialLink link;
    link.setPortNumber(kPtyPort);
    link.setBaudRate(9600);
    QVERIFY(link.open());

    // Outgoing direction: within 3 s, the pty must read back exactly the bytes written.
    link.writeBytes(bytes);
    QCOMPARE(m_pty->readExactly(int(bytes.size()), 3000), bytes);

    // Incoming direction: bytes written at the pty must come out of the link unchanged.
    QVERIFY(m_pty->write(bytes));
    QCOMPARE(receive(link, int(bytes.size())), bytes);
    // Once receive() has consumed everything, nothing may still count as waiting.
    QCOMPARE(link.waiting(), 0);
}

void TestSerial::thaiTextIsSentInCodePage874() {
    SerialLink link;
    link.setPortNumber(kPtyPort);
    QVERIFY(link.open());
    // writeText converts the string to bytes in code page 874, as the test name states. The pty
    // must receive exactly the bytes expected below.
    link.writeText(QStringLiteral("ตกลง E\u20AC"));
    const QByteArray expected("\xB5\xA1\xC5\xA7 E\x80");
    QCOMPARE(m_pty->readExactly(int(expected.size()), 2000), expected);

    QVERIFY(m_pty->write("\xC3\xC7\xC1 1,000"));
    // waiting() counts raw bytes: the three high bytes plus the six characters " 1,000" make 9,
    // before readAllText decodes them.
    QTRY_COMPARE_WITH_TIMEOUT(link.waiting(), 9, 2000);
    QCOMPARE(link.readAllText(), QStringLiteral("รวม 1,000"));
}

void TestSerial::rxCharOnWindowThreadWithCount() {
    SerialLink link;
    link.setPortNumber(kPtyPort);
    QVERIFY(link.open());
    QList<int> counts;
    // Starts true and is ANDed in every handler call, so a single call off the application's
    // thread leaves it false.
    bool onWindowThread = true;
    QByteArray got;
    // The handler reads inside the signal. Each count must therefore match waiting() at that
    // moment, and the buffer is drained before the next signal.
    connect(&link, &SerialLink::rxChar, this, [&](int count) {
        onWindowThread = onWindowThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        counts.append(count);
        // The count is what is waiting right now, and all of it can be read.
        QCOMPARE(count, link.waiting());
        got += link.readAll();
    });
    // The data goes out in two writes, which may arrive as one or several rxChar signals. The
    // checks below do not depend on how the data is split.
    QVERIFY(m_pty->write("\x02HEADER"));
    QTRY_COMPARE_WITH_TIMEOUT(got, QByteArray("\x02HEADER"), 2000);
    QVERIFY(m_pty->write("BODY\x03"));
    QTRY_COMPARE_WITH_TIMEOUT(got, QByteArray("\x02HEADERBODY\x03"), 2000);
    QVERIFY(onWindowThread);
    QVERIFY(!counts.isEmpty());
    int total = 0;
    for (int c : counts) {
        QVERIFY(c > 0);
        total += c;
    }
    // The counts must add up to the bytes sent: 7 from the first write plus 5 from the second
    // gives 12, so no byte was reported twice or missed.
    QCOMPARE(total, 12);
}

// Each row gives the line settings to apply and the stop-bit count the pty should then report.
void TestSerial::lineSettingsApplied_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("expectedStopBits");
    using S = SerialLink::StopBits;
    using P = SerialLink::Parity;
    QTest::newRow("9600 8N1") << 9600 << 8 << int(S::One) << int(P::None) << 1;
    QTest::newRow("115200 7E2") << 115200 << 7 << int(S::Two) << int(P::Even) << 2;
    QTest::newRow("1200 6O1") << 1200 << 6 << int(S::One) << int(P::Odd) << 1;
    QTest::newRow("110 with mark parity") << 110 << 8 << int(S::One) << int(P::Mark) << 1;
    QTest::newRow("space parity") << 4800 << 8 << int(S::One) << int(P::Space) << 1;
    // The pty reports one and a half stop bits as 2.
    QTest::newRow("one and a half stop bits opens as two") << 2400 << 5 << int(S::OneAndHalf) << int(P::None) << 2;
    // Four data bits is below the five-to-eight range that termios offers; this row only shows
    // that the open still succeeds.
    QTest::newRow("four data bits still opens") << 9600 << 4 << int(S::One) << int(P::None) << 1;
}

// A pseudo-terminal keeps the speed, stop bits and flow control it is given, but always reports
// eight data bits without parity, so those two can only be shown not to stop the open.
void TestSerial::lineSettingsApplied() {
    QFETCH(int, baud);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    QFETCH(int, parity);
    QFETCH(int, expectedStopBits);
    SerialLink link;
    link.setPortNumber(kPtyPort);
    link.setBaudRate(baud);
    link.setDataBits(dataBits);
    link.setStopBits(SerialLink::StopBits(stopBits));
    link.setParity(SerialLink::Parity(parity));
    QVERIFY(link.open());
    // Read from the pty after the open, so it reflects what the link set on the device.
    const PtyLineState st = m_pty->lineState();
    QCOMPARE(st.baud, baud);
    QCOMPARE(st.stopBits, expectedStopBits);
    // Both kinds of flow control must be off for every row.
    QVERIFY(!st.hardwareFlow);
    QVERIFY(!st.softwareFlow);
}

void TestSerial::openAndCloseEvents() {
    SerialLink link;
    link.setPortNumber(kPtyPort);
    QSignalSpy opened(&link, &SerialLink::opened);
    QSignalSpy closed(&link, &SerialLink::closed);

    link.close(); // closing a closed link: nothing
    QCOMPARE(closed.count(), 0);

    QVERIFY(link.open());
    QVERIFY(link.isOpen());
    QCOMPARE(opened.count(), 1);
    QVERIFY(link.open()); // already open: no second event
    QCOMPARE(opened.count(), 1);

    link.close();
    QVERIFY(!link.isOpen());
    QCOMPARE(closed.count(), 1);
    // A second close of an already closed link emits nothing.
    link.close();
    QCOMPARE(closed.count(), 1);

    // The device is free again after a close (no lock or exclusive use left behind).
    QVERIFY(link.open());
    QCOMPARE(opened.count(), 2);
    // Reading after the reopen shows the new connection carries data, not only that open()
    // returned true.
    QVERIFY(m_pty->write("again"));
    QCOMPARE(receive(link, 5), QByteArray("again"));
    link.close();
    QCOMPARE(closed.count(), 2);
}

// Three ways to name a port with no device: a mapping to a missing file, port 0, and a high port
// that has no mapping and so uses its default device path.
void TestSerial::openOfMissingDeviceFailsQuietly_data() {
    QTest::addColumn<int>("port");
    QTest::newRow("mapped to a missing file") << kMissingPort;
    QTest::newRow("port number 0") << 0;
    QTest::newRow("default device of a high port") << 12;
}

void TestSerial::openOfMissingDeviceFailsQuietly() {
    QFETCH(int, port);
    // Port 12 has no line in the settings file, so it uses the default path. On a machine where
    // that device exists the open would succeed, so the row is skipped there.
    if (port == 12 && QFile::exists(PlatformSettings::portDevice(12)))
        QSKIP("this machine has the device");
    SerialLink link;
    link.setPortNumber(port);
    QSignalSpy opened(&link, &SerialLink::opened);
    QSignalSpy closed(&link, &SerialLink::closed);
    // open() reports the failure only through its return value.
    QVERIFY(!link.open());
    QVERIFY(!link.isOpen());
    // Writing, reading and closing a link that never opened gives no data, no count and no
    // signals.
    link.writeText(QStringLiteral("E"));
    QCOMPARE(link.readAll(), QByteArray());
    QCOMPARE(link.waiting(), 0);
    link.close();
    // Events are processed before counting, so a queued signal would be seen.
    QCoreApplication::processEvents();
    QCOMPARE(opened.count(), 0);
    QCOMPARE(closed.count(), 0);
}

void TestSerial::writesToClosedLinkAreDropped() {
    SerialLink link;
    link.setPortNumber(kPtyPort);
    // Text written before the first open must be discarded, not held back.
    link.writeText(QStringLiteral("never opened"));
    QVERIFY(link.open());
    link.close();
    link.writeText(QStringLiteral("after close"));
    // Waits 200 ms for anything on the pty; neither write may appear.
    QCOMPARE(m_pty->readAvailable(200), QByteArray());
    // Nothing was kept back to go out with the next open either.
    QVERIFY(link.open());
    link.writeText(QStringLiteral("E"));
    QCOMPARE(m_pty->readAvailable(1000), QByteArray("E"));
}

void TestSerial::pulledDeviceClosesLinkWithoutSpinning() {
    SerialLink link;
    link.setPortNumber(kPtyPort);
    QVERIFY(link.open());
    QSignalSpy closed(&link, &SerialLink::closed);
    // Closing the pty's master end makes the device vanish under the open link.
    m_pty->closeMaster();
    // The link must notice on its own and emit closed() within 3 s, with no call from the test.
    QVERIFY(closed.wait(3000));
    QVERIFY(!link.isOpen());

    // Nothing keeps firing after the close: half a second of event processing costs next to no CPU
    // and brings no second closed().
    const qint64 cpuBefore = cpuMs();
    QTest::qWait(500);
    const qint64 cpuUsed = cpuMs() - cpuBefore;
    // A limit of 200 ms of CPU over a 500 ms wait allows ordinary event work but not a loop that
    // keeps polling a dead descriptor.
    QVERIFY2(cpuUsed < 200, qPrintable(QStringLiteral("%1 ms of CPU while idle").arg(cpuUsed)));
    QCOMPARE(closed.count(), 1);

    // After the forced close, the link behaves like any closed link: writes are dropped, reads are
    // empty, and a further close emits no second closed().
    link.writeText(QStringLiteral("dropped"));
    QCOMPARE(link.readAll(), QByteArray());
    link.close();
    QCOMPARE(closed.count(), 1);
}

void TestSerial::settingsChangedWhileOpenApplyAtNextOpen() {
    // A second pty gives port 7 a live device separate from the fixture's pty.
    Pty other;
    QVERIFY(other.isValid());
    QFile ini(m_work->filePath(QStringLiteral("ovex.ini")));
    QVERIFY(ini.open(QIODevice::Append));
    // Appended after init()'s lines and then reloaded, so port 3 maps to one pty and port 7 to the
    // other.
    ini.write(QStringLiteral("COM7=%1\n").arg(other.devicePath()).toLocal8Bit());
    ini.close();
    PlatformSettings::load(m_work->path());

    SerialLink link;
    link.setPortNumber(kPtyPort);
    QVERIFY(link.open());
    // Changing the port number while the link is open does not move the open link: the next write
    // still reaches the first pty.
    link.setPortNumber(7);
    link.writeText(QStringLiteral("old"));
    QCOMPARE(m_pty->readExactly(3, 2000), QByteArray("old"));
    link.close();
    // The reopen uses the port number set earlier, so the link now reaches the second pty.
    QVERIFY(link.open());
    link.writeText(QStringLiteral("new"));
    QCOMPARE(other.readExactly(3, 2000), QByteArray("new"));
    // Nothing reached the first pty after the reopen.
    QCOMPARE(m_pty->readAvailable(100), QByteArray());
}

// Supplies main(), which runs the private slots in the order they are declared.
QTEST_MAIN(TestSerial)
#include "tst_serial.moc"
