// The three serial links end to end over pseudo-terminals: set-up from Q740.ini and TbComStatus, the status
// panes, frames and keypad messages written on the device side, the reject signal, a pulled cable, and the
// settings windows.
#include "core/uDmQ740.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/PlatformSettings.h"
#include "platform/SerialLink.h"
#include "platform/Sound.h"
#include "platform/Timer.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"
#include "support/Pty.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);

const QByteArray STX("\x02");
const QByteArray ETX("\x03");

// A frame as the counting machine sends it: nine-digit counts, each right before the mark of the next coin
// (the keys of the installation's coin items are "02.", "05.", "10.", "00.").
QByteArray machineFrame(int c1, int c2, int c5, int c10) {
    const auto pad = [](int n) { return QByteArray::number(n).rightJustified(9, '0'); };
    return STX + "1\x18" + "116000.2500000000.5000000001." + pad(c1) + "02." + pad(c2) + "05." + pad(c5) + "10." +
           pad(c10) + "00.0000000000.0000" + "000000.000000000004201005041604" + ETX;
}

QList<qint64> pieces(int from, int to) {
    const ovex::BoothCounts counts = DmQ740->counts();
    QList<qint64> list;
    for (int kind = from; kind <= to; ++kind)
        list.append(counts.n[kind]);
    return list;
}

QList<qint64> coins() {
    return pieces(ovex::kCoin1, ovex::kCoin10);
}

QList<qint64> notes() {
    return pieces(ovex::kBN20, ovex::kBN1000);
}

QStringList errorTexts() {
    QStringList texts;
    for (const plat::RecordedMessage& m : plat::MessageHook::messages())
        if (m.kind == plat::MsgKind::Error)
            texts.append(m.text);
    return texts;
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QTest::qWait(10);
}

// Counts the bytes a link has handed to the program, from its receive events.
class ReceivedBytes {
public:
    explicit ReceivedBytes(plat::SerialLink* link) {
        QObject::connect(link, &plat::SerialLink::rxChar, &m_context, [this](int count) { m_bytes += count; });
    }
    // Waits until the program has taken in at least total bytes since counting began.
    bool waitFor(int total) {
        return ModalDriver::waitFor([this, total] { return m_bytes >= total; }, 5000);
    }

private:
    QObject m_context;
    int m_bytes = 0;
};

struct PortSpec {
    int no = 0;
    int baudrate = 7;
    int data = 4;
    int stopBit = 0;
    int parity = 0;
};

} // namespace

Q_DECLARE_METATYPE(PortSpec)

class TstPorts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void setupFromSettings_data();
    void setupFromSettings();
    void framesReachDecoder_data();
    void framesReachDecoder();
    void keypadMessages_data();
    void keypadMessages();
    void keypadParseRunsFromFirstBytes();
    void rejectSignalReachesKeypad();
    void pulledDeviceTurnsPaneRed();
    void deviceWithoutPermissionIsNamed();
    void settingsWindowsWrite_data();
    void settingsWindowsWrite();
    void settingsWindowShowsStoredValues();
    void settingsWindowWithoutSpeedOffers9600_data();
    void settingsWindowWithoutSpeedOffers9600();
    void cancelWritesNothing();
    void settingsWindowsListPresentDevices();
    void newPortNumberReopens();
    void coinItemGridEditsTable();

private:
    void mapPort(int comNumber, const QString& device);
    void writePort(const QString& section, const PortSpec& spec);
    void setFlags(bool q740, bool keypad, bool printer);
    void start();
    // Starts with one device enabled on a fresh pseudo-terminal at COM(no+1) and waits until it is open.
    void startWithOpenPort(const QString& section, int no, Pty& pty);
    QString iniPath() const { return QDir(m_inst->folder()).filePath(QStringLiteral("Q740.ini")); }

    std::unique_ptr<Installation> m_inst;
    QTimer* m_modalCloser = nullptr;
};

void TstPorts::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    // The port-opening delay and the keypad's parse delay run on the test's clock (plat::Timer::advance).
    plat::Timer::setManualClock(true);
    plat::MessageHook::install();
    plat::Sound::setRecording(true);
    // Counts run the banknote-count dialog; these tests look at the ports, so any modal window is dismissed.
    m_modalCloser = new QTimer(this);
    connect(m_modalCloser, &QTimer::timeout, this, [] {
        if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            w->reject();
    });
}

void TstPorts::cleanup() {
    delete m_modalCloser;
    m_modalCloser = nullptr;
    ModalDriver::cancelAll();
    endJobState();
    m_inst.reset();
    plat::MessageHook::uninstall();
    plat::Sound::setRecording(false);
    plat::Timer::setManualClock(false);
}

void TstPorts::mapPort(int comNumber, const QString& device) {
    plat::IniFile ovex(QDir(m_inst->folder()).filePath(QStringLiteral("ovex.ini")));
    ovex.writeString(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(comNumber), device);
    plat::PlatformSettings::load(m_inst->folder());
}

void TstPorts::writePort(const QString& section, const PortSpec& spec) {
    plat::IniFile ini(iniPath());
    ini.writeInteger(section, QStringLiteral("No"), spec.no);
    ini.writeInteger(section, QStringLiteral("Baudrate"), spec.baudrate);
    ini.writeInteger(section, QStringLiteral("Data"), spec.data);
    ini.writeInteger(section, QStringLiteral("StopBit"), spec.stopBit);
    ini.writeInteger(section, QStringLiteral("Parity"), spec.parity);
}

void TstPorts::setFlags(bool q740, bool keypad, bool printer) {
    m_inst->exec(QStringLiteral("update TbComStatus set Q740 = ?, KEYPAD = ?, PRINTER = ?"), {q740, keypad, printer});
}

void TstPorts::start() {
    makeMainWindowAndDataModule();
    m_modalCloser->start(20);
}

void TstPorts::startWithOpenPort(const QString& section, int no, Pty& pty) {
    QVERIFY(pty.isValid());
    mapPort(no + 1, pty.devicePath());
    PortSpec spec;
    spec.no = no;
    writePort(section, spec);
    setFlags(section == QLatin1String("Q740"), section == QLatin1String("KEYPAD"), section == QLatin1String("PRINTER"));
    start();
    plat::SerialLink* link = section == QLatin1String("Q740")     ? DmQ740->VaComm1
                             : section == QLatin1String("KEYPAD") ? DmQ740->VaComm2
                                                                  : DmQ740->VaComm3;
    plat::Timer::advance(1000);
    QVERIFY(ModalDriver::waitFor([link] { return link->isOpen(); }, 3000));
}

// ---- Set-up ----

// Each row sets up one device; the port must be open 1000 ms later exactly when the row says so, with the
// line settings the file names, and its pane must follow.
void TstPorts::setupFromSettings_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("deviceExists");
    QTest::addColumn<bool>("writeFile");
    QTest::addColumn<PortSpec>("spec");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<char>("parity");

    PortSpec common;               // COM1, br9600, db8, sb10, paNone
    PortSpec odd{2, 13, 3, 0, 1};  // COM3, br115200, db7, odd
    PortSpec even{11, 5, 2, 0, 2}; // COM12, br2400, db6, even
    QTest::newRow("counting machine 9600 8N1") << "Q740" << true << true << true << common << true << 9600 << 8 << 'N';
    QTest::newRow("keypad 115200 7O1") << "KEYPAD" << true << true << true << odd << true << 115200 << 7 << 'O';
    QTest::newRow("printer 2400 6E1 on COM12") << "PRINTER" << true << true << true << even << true << 2400 << 6 << 'E';
    QTest::newRow("flag off: stays closed") << "KEYPAD" << false << true << true << common << false << 0 << 0 << 'N';
    QTest::newRow("missing device: stays closed")
        << "Q740" << true << false << true << common << false << 0 << 0 << 'N';
    QTest::newRow("port number beyond COM12 refused")
        << "KEYPAD" << true << true << true << PortSpec{12, 7, 4, 0, 0} << false << 0 << 0 << 'N';
    QTest::newRow("speed beyond the list refused")
        << "KEYPAD" << true << true << true << PortSpec{0, 14, 4, 0, 0} << false << 0 << 0 << 'N';
    QTest::newRow("no standard speed opens at 9600")
        << "KEYPAD" << true << true << true << PortSpec{0, 0, 4, 0, 0} << true << 9600 << 8 << 'N';
    QTest::newRow("data bits beyond the list refused")
        << "PRINTER" << true << true << true << PortSpec{0, 7, 5, 0, 0} << false << 0 << 0 << 'N';
    QTest::newRow("negative stop bits refused")
        << "PRINTER" << true << true << true << PortSpec{0, 7, 4, -1, 0} << false << 0 << 0 << 'N';
    QTest::newRow("parity beyond the list refused")
        << "Q740" << true << true << true << PortSpec{0, 7, 4, 0, 5} << false << 0 << 0 << 'N';
    QTest::newRow("no settings file: COM1 at 9600, the rest as the file's zeros")
        << "Q740" << true << true << false << common << true << 9600 << 4 << 'N';
}

void TstPorts::setupFromSettings() {
    QFETCH(QString, section);
    QFETCH(bool, enabled);
    QFETCH(bool, deviceExists);
    QFETCH(bool, writeFile);
    QFETCH(PortSpec, spec);
    QFETCH(bool, opens);
    QFETCH(int, baud);
    QFETCH(int, dataBits);
    QFETCH(char, parity);

    Pty pty;
    QVERIFY(pty.isValid());
    const QString device = deviceExists ? pty.devicePath() : QDir(m_inst->folder()).filePath(QStringLiteral("no-tty"));
    for (int com = 1; com <= 12; ++com)
        mapPort(com, device);
    if (writeFile)
        writePort(section, spec);
    setFlags(section == QLatin1String("Q740") && enabled, section == QLatin1String("KEYPAD") && enabled,
             section == QLatin1String("PRINTER") && enabled);
    start();

    plat::SerialLink* link = section == QLatin1String("Q740")     ? DmQ740->VaComm1
                             : section == QLatin1String("KEYPAD") ? DmQ740->VaComm2
                                                                  : DmQ740->VaComm3;
    GlyphStatusPane* pane = section == QLatin1String("Q740")     ? frmMain->s_m1
                            : section == QLatin1String("KEYPAD") ? frmMain->s_m2
                                                                 : frmMain->s_m3;
    // One attempt, 1000 ms after the set-up: not before.
    plat::Timer::advance(999);
    QVERIFY(!link->isOpen());
    plat::Timer::advance(1);
    if (opens) {
        QVERIFY(ModalDriver::waitFor([link] { return link->isOpen(); }, 2000));
        QCOMPARE(pane->color(), kLime);
        QCOMPARE(pane->glyphIndex(), 0);
        // A pseudo-terminal keeps only the speed and the flow control of what it is given; data bits and parity
        // are read from the link as the set-up left it.
        const PtyLineState line = pty.lineState();
        QCOMPARE(line.baud, baud);
        QVERIFY(!line.hardwareFlow);
        QVERIFY(!line.softwareFlow);
        QCOMPARE(link->dataBits(), dataBits);
        const char parities[] = {'N', 'O', 'E', 'M', 'S'};
        QCOMPARE(parities[static_cast<int>(link->parity())], parity);
        QCOMPARE(link->portNumber(), spec.no + 1);
    } else {
        plat::Timer::advance(800);
        settle(100);
        QVERIFY(!link->isOpen());
        QCOMPARE(pane->color(), kRed);
        QCOMPARE(pane->glyphIndex(), 1);
    }
    // A port that does not open is no error to report.
    QVERIFY(plat::MessageHook::messages().isEmpty());
}

// ---- Frames ----

// Each row: the writes of the device (a pause between writes makes separate receive events), the coin counts
// the decoder must end with, and the conversion errors shown on the way.
void TstPorts::framesReachDecoder_data() {
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QList<qint64>>("counts");
    QTest::addColumn<QStringList>("errors");

    const QByteArray f = machineFrame(12, 0, 3, 150);
    const QByteArray g = machineFrame(7, 8, 9, 10);
    const QByteArray badKey = STX + QByteArray(32, 'h') + "0000001XX.0000002YY." + ETX;
    // A frame that does not decode is told as the device and what to do, not in the decoder's words.
    const QString emptyError =
        QStringLiteral("ข้อมูลจากเครื่องนับเหรียญ 1 ชุดถูกทิ้งโดยไม่ได้นับ โปรดตรวจสอบสายและการตั้งค่าพอร์ต "
                       "แล้วนับตู้ที่ยังไม่ได้บันทึกใหม่\r\n1 frame(s) from the counting machine were discarded and "
                       "nothing was counted from them; check the cable and the port settings, and count again any "
                       "booth that was not stored.");

    QTest::newRow("one frame") << QList<QByteArray>{f} << QList<qint64>{12, 0, 3, 150} << QStringList{};
    QTest::newRow("one frame in three pieces")
        << QList<QByteArray>{f.left(20), f.mid(20, 50), f.mid(70)} << QList<qint64>{12, 0, 3, 150} << QStringList{};
    QTest::newRow("second STX restarts the frame")
        << QList<QByteArray>{STX + "0000099002.0000099005.", f} << QList<qint64>{12, 0, 3, 150} << QStringList{};
    QTest::newRow("ETX without STX ignored")
        << QList<QByteArray>{"0000099002." + ETX + f} << QList<qint64>{12, 0, 3, 150} << QStringList{};
    QTest::newRow("bad frame does not cost the next one in the same event")
        << QList<QByteArray>{badKey + g} << QList<qint64>{7, 8, 9, 10} << QStringList{emptyError};
    QTest::newRow("short frame") << QList<QByteArray>{STX + "0000012" + ETX} << QList<qint64>{0, 0, 0, 0}
                                 << QStringList{emptyError};
}

void TstPorts::framesReachDecoder() {
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QList<qint64>, counts);
    QFETCH(QStringList, errors);

    Pty pty;
    startWithOpenPort(QStringLiteral("Q740"), 0, pty);
    frmMain->FBoothWarned = true;
    ReceivedBytes received(DmQ740->VaComm1);
    int written = 0;
    for (const QByteArray& w : writes) {
        QVERIFY(pty.write(w));
        // Each write is a receive event of its own: the next goes out once the program took this one in.
        written += int(w.size());
        QVERIFY(received.waitFor(written));
    }
    ModalDriver::waitFor([&] { return coins() == counts && errorTexts().size() >= errors.size(); }, 3000);
    settle(200);
    QCOMPARE(coins(), counts);
    QCOMPARE(errorTexts(), errors);
    // Cleared after a frame that was counted; a failed frame leaves the warning state alone.
    if (counts != QList<qint64>{0, 0, 0, 0})
        QVERIFY(!frmMain->FBoothWarned);
    QVERIFY(!DmQ740->FInFrame);
}

// ---- Keypad ----

// Each row: pieces written with the given pause after each, then what the parse leaves.
void TstPorts::keypadMessages_data() {
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<QString>("boothId");
    QTest::addColumn<QList<qint64>>("counts");
    QTest::addColumn<QStringList>("errors");

    const QByteArray withType("ID:12345|TYPE:1|BN20:2|BN50:2|BN100:00|BN500:00|BN1000:00|");
    const QByteArray withoutType("ID:12345|BN20:2|BN50:2|BN100:00|BN500:00|BN1000:00|");
    QTest::newRow("with type") << QList<QByteArray>{withType} << 0 << "12345" << QList<qint64>{2, 2, 0, 0, 0}
                               << QStringList{};
    QTest::newRow("without type") << QList<QByteArray>{withoutType} << 0 << "12345" << QList<qint64>{2, 2, 0, 0, 0}
                                  << QStringList{};
    QTest::newRow("three pieces within 500 ms")
        << QList<QByteArray>{withType.left(10), withType.mid(10, 15), withType.mid(25)} << 100 << "12345"
        << QList<qint64>{2, 2, 0, 0, 0} << QStringList{};
    QTest::newRow("second message joined and discarded")
        << QList<QByteArray>{"ID:88|TYPE:1|BN20:1|BN50:0|BN100:5|BN500:0|BN1000:0|", withType} << 150 << "88"
        << QList<qint64>{1, 0, 5, 0, 0} << QStringList{};
    // The booth ID alone selects the booth, without notes and without an error.
    QTest::newRow("booth ID without bar")
        << QList<QByteArray>{"ID:12345"} << 0 << "12345" << QList<qint64>{0, 0, 0, 0, 0} << QStringList{};
    QTest::newRow("booth ID alone") << QList<QByteArray>{"ID:12345|"} << 0 << "12345" << QList<qint64>{0, 0, 0, 0, 0}
                                    << QStringList{};
    QTest::newRow("count that is not a number")
        << QList<QByteArray>{"ID:4711|BN20:3|BN50:zz|BN100:1|BN500:0|BN1000:0|"} << 0 << ""
        << QList<qint64>{99, 0, 0, 0, 0} << QStringList{QStringLiteral("'zz' is not a valid integer value")};
}

void TstPorts::keypadMessages() {
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, pauseMs);
    QFETCH(QString, boothId);
    QFETCH(QList<qint64>, counts);
    QFETCH(QStringList, errors);

    Pty pty;
    startWithOpenPort(QStringLiteral("KEYPAD"), 1, pty);
    frmMain->Edt_BoothID->setText(QStringLiteral("old"));
    DmQ740->setNoteCount(ovex::kBN20, 99);
    ReceivedBytes received(DmQ740->VaComm2);
    int written = 0;
    for (const QByteArray& p : pieces) {
        QVERIFY(pty.write(p));
        written += int(p.size());
        QVERIFY(received.waitFor(written));
        plat::Timer::advance(pauseMs);
    }
    // The first bytes empty the booth field at once; the parse fills it 500 ms after them.
    QVERIFY(ModalDriver::waitFor([] { return frmMain->Edt_BoothID->text() != QLatin1String("old"); }, 1000));
    plat::Timer::advance(qMax(0, 500 - int(pieces.size()) * pauseMs));
    QVERIFY(ModalDriver::waitFor(
        [&] { return errors.isEmpty() ? !DmQ740->booth().boothId.isEmpty() : errorTexts().size() >= errors.size(); },
        2000));
    settle(100);
    QCOMPARE(DmQ740->booth().boothId, boothId);
    QCOMPARE(frmMain->Edt_BoothID->text(), boothId);
    QCOMPARE(notes(), counts);
    QCOMPARE(errorTexts(), errors);
    // Nothing of the message is left to run into the next one.
    QVERIFY(DmQ740->FKeyPadMessage.isEmpty());
    QVERIFY(!DmQ740->Timer1->enabled());
}

// Bytes arriving 400 ms after the first do not push the parse back: it comes 500 ms after the first bytes.
void TstPorts::keypadParseRunsFromFirstBytes() {
    Pty pty;
    startWithOpenPort(QStringLiteral("KEYPAD"), 1, pty);
    ReceivedBytes received(DmQ740->VaComm2);
    const QByteArray first("ID:321|BN20:1|");
    const QByteArray rest("BN50:2|BN100:3|BN500:4|BN1000:5|");
    QVERIFY(pty.write(first));
    QVERIFY(received.waitFor(int(first.size())));
    plat::Timer::advance(400);
    QVERIFY(DmQ740->booth().boothId.isEmpty());
    QVERIFY(pty.write(rest));
    QVERIFY(received.waitFor(int(first.size() + rest.size())));
    plat::Timer::advance(99);
    QVERIFY(DmQ740->booth().boothId.isEmpty());
    plat::Timer::advance(1);
    QCOMPARE(DmQ740->booth().boothId, QStringLiteral("321"));
    QCOMPARE(notes(), (QList<qint64>{1, 2, 3, 4, 5}));
}

void TstPorts::rejectSignalReachesKeypad() {
    Pty pty;
    startWithOpenPort(QStringLiteral("KEYPAD"), 1, pty);
    DmQ740->VaComm2->writeText(QStringLiteral("E"));
    QCOMPARE(pty.readExactly(1, 2000), QByteArray("E"));
    QCOMPARE(pty.readAvailable(200), QByteArray());
}

// A pulled cable closes the link and paints the pane red; nothing spins: the window thread stays free.
void TstPorts::pulledDeviceTurnsPaneRed() {
    Pty pty;
    startWithOpenPort(QStringLiteral("KEYPAD"), 1, pty);
    QCOMPARE(frmMain->s_m2->color(), kLime);
    pty.closeMaster();
    QVERIFY(ModalDriver::waitFor([] { return !DmQ740->VaComm2->isOpen(); }, 3000));
    QCOMPARE(frmMain->s_m2->color(), kRed);
    QCOMPARE(frmMain->s_m2->glyphIndex(), 1);
    // The event loop keeps turning at its normal pace afterwards.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    // Waits on the ticks, not on the clock: a loaded machine may be slow, but a loop that no longer turns
    // never gets there.
    QVERIFY2(ModalDriver::waitFor([&] { return ticks >= 10; }, 30000), qPrintable(QString::number(ticks)));
    QVERIFY(errorTexts().isEmpty());
}

// A device this user may not use: the pane stays red, and the user is told which device and which group to join.
// Other failures still say nothing (setupFromSettings).
void TstPorts::deviceWithoutPermissionIsNamed() {
    Pty pty;
    QVERIFY(pty.isValid());
    const QByteArray device = QFile::encodeName(pty.devicePath());
    // Root may open anything: the attempt is made as a plain user outside the device's group.
    const bool root = ::geteuid() == 0;
    if (root) {
        const group* dialout = ::getgrnam("dialout");
        if (!dialout)
            QSKIP("this machine has no group dialout");
        QCOMPARE(::chown(device.constData(), 0, dialout->gr_gid), 0);
        QCOMPARE(::chmod(device.constData(), 0660), 0);
    } else {
        QCOMPARE(::chmod(device.constData(), 0), 0);
    }
    mapPort(2, pty.devicePath());
    writePort(QStringLiteral("KEYPAD"), PortSpec{1, 7, 4, 0, 0});
    setFlags(false, true, false);
    start();
    {
        struct AsPlainUser {
            bool on;
            explicit AsPlainUser(bool root) : on(root && ::setegid(65534) == 0 && ::seteuid(65534) == 0) {}
            ~AsPlainUser() {
                if (on && (::seteuid(0) != 0 || ::setegid(0) != 0))
                    qFatal("the test could not take its own identity back");
            }
        } plainUser(root);
        QVERIFY(!root || plainUser.on);
        plat::Timer::advance(1000);
    }
    QVERIFY(!DmQ740->VaComm2->isOpen());
    QCOMPARE(frmMain->s_m2->color(), kRed);
    const QStringList warnings = plat::MessageHook::texts(plat::MsgKind::Warning);
    QCOMPARE(warnings.size(), 1);
    const QString& text = warnings.first();
    for (const QString& part : {pty.devicePath(), QStringLiteral("dialout"), QStringLiteral("คีย์แพด"),
                                QStringLiteral("keypad"), QStringLiteral("adduser")})
        QVERIFY2(text.contains(part), qPrintable(text));
    QVERIFY2(text.indexOf(QStringLiteral("เปิดพอร์ต")) < text.indexOf(QStringLiteral("cannot be opened")),
             qPrintable(text));
    QVERIFY(errorTexts().isEmpty());
}

// ---- Settings windows ----

void TstPorts::settingsWindowsWrite_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("caption");

    QTest::newRow("counting machine") << "Q740"
                                      << "cbq740"
                                      << "ConfigQ740";
    QTest::newRow("keypad") << "KEYPAD"
                            << "cbKeyPad"
                            << "frmConfigKeyPad";
    QTest::newRow("external printer") << "PRINTER"
                                      << "cbExternalPrinter"
                                      << "External Printer Config";
}

void TstPorts::settingsWindowsWrite() {
    QFETCH(QString, section);
    QFETCH(QString, prefix);
    QFETCH(QString, caption);

    setFlags(false, false, false);
    start();
    QString seenCaption;
    ModalDriver::onNext([&](QWidget* w) {
        seenCaption = w->windowTitle();
        ModalDriver::setText(w, prefix + "PortNum", QStringLiteral("4"));
        ModalDriver::setText(w, prefix + "Baudrate", QStringLiteral("br9600"));
        ModalDriver::setText(w, prefix + "Databits", QStringLiteral("db8"));
        ModalDriver::setText(w, prefix + "Stopbits", QStringLiteral("sb15"));
        ModalDriver::setText(w, prefix + "Parity", QStringLiteral("paMark"));
        w->findChild<QCheckBox*>(prefix + "Enable_port")->setChecked(true);
        ModalDriver::clickButton(w, QStringLiteral("OK"));
    });
    m_modalCloser->stop();
    if (section == QLatin1String("Q740"))
        frmMain->Menu_Q740Click();
    else if (section == QLatin1String("KEYPAD"))
        frmMain->Menu_KEYPADClick();
    else
        frmMain->menu_PrinterClick();
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(seenCaption, caption);

    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    QVERIFY2(text.contains(QStringLiteral("Baudrate=7")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Data=4")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Parity=3")), qPrintable(text));
    const plat::IniFile ini(iniPath());
    QCOMPARE(ini.readInteger(section, QStringLiteral("No"), -9), 3);
    QCOMPARE(ini.readInteger(section, QStringLiteral("StopBit"), -9), 1);
    plat::Table status(plat::kMainAlias, QStringLiteral("TbComStatus"));
    status.open();
    status.first();
    for (const QString& field : {QStringLiteral("Q740"), QStringLiteral("KEYPAD"), QStringLiteral("PRINTER")})
        QCOMPARE(status.fieldByName(field).asBoolean(), field == section);
    // The data module took the new flag over after the window closed.
    const bool flag = section == QLatin1String("Q740")     ? DmQ740->FQ740PortEnabled
                      : section == QLatin1String("KEYPAD") ? DmQ740->FKeyPadPortEnabled
                                                           : DmQ740->FPrinterPortEnabled;
    QVERIFY(flag);
}

void TstPorts::settingsWindowShowsStoredValues() {
    writePort(QStringLiteral("KEYPAD"), PortSpec{5, 13, 1, 2, 4});
    setFlags(false, true, false);
    start();
    m_modalCloser->stop();
    QStringList shown;
    bool checked = false;
    ModalDriver::onNext([&](QWidget* w) {
        for (const char* name :
             {"cbKeyPadPortNum", "cbKeyPadBaudrate", "cbKeyPadDatabits", "cbKeyPadStopbits", "cbKeyPadParity"})
            shown.append(w->findChild<QComboBox*>(QLatin1String(name))->currentText());
        checked = w->findChild<QCheckBox*>(QStringLiteral("cbKeyPadEnable_port"))->isChecked();
        ModalDriver::clickButton(w, QStringLiteral("Cancel"));
    });
    frmMain->Menu_KEYPADClick();
    QCOMPARE(shown, (QStringList{"6", "br115200", "db5", "sb20", "paSpace"}));
    QVERIFY(checked);
}

// A new installation has no settings file: the window offers the speed the port opens at, and saving it
// untouched writes that speed, not a speed of 0.
void TstPorts::settingsWindowWithoutSpeedOffers9600_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("writeFile");
    QTest::newRow("counting machine, no file") << "Q740"
                                               << "cbq740" << false;
    QTest::newRow("keypad, no file") << "KEYPAD"
                                     << "cbKeyPad" << false;
    QTest::newRow("external printer, speed 0 in the file") << "PRINTER"
                                                           << "cbExternalPrinter" << true;
}

void TstPorts::settingsWindowWithoutSpeedOffers9600() {
    QFETCH(QString, section);
    QFETCH(QString, prefix);
    QFETCH(bool, writeFile);
    if (writeFile)
        writePort(section, PortSpec{0, 0, 4, 0, 0});
    setFlags(false, false, false);
    start();
    m_modalCloser->stop();
    QString shown;
    ModalDriver::onNext([&](QWidget* w) {
        shown = w->findChild<QComboBox*>(prefix + "Baudrate")->currentText();
        ModalDriver::clickButton(w, QStringLiteral("OK"));
    });
    if (section == QLatin1String("Q740"))
        frmMain->Menu_Q740Click();
    else if (section == QLatin1String("KEYPAD"))
        frmMain->Menu_KEYPADClick();
    else
        frmMain->menu_PrinterClick();
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(shown, QStringLiteral("br9600"));
    const plat::IniFile ini(iniPath());
    QCOMPARE(ini.readInteger(section, QStringLiteral("Baudrate"), -9), 7);
}

void TstPorts::cancelWritesNothing() {
    writePort(QStringLiteral("PRINTER"), PortSpec{1, 7, 4, 0, 0});
    QFile before(iniPath());
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();
    setFlags(false, false, false);
    start();
    m_modalCloser->stop();
    ModalDriver::onNext([](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("cbExternalPrinterBaudrate"), QStringLiteral("br300"));
        w->findChild<QCheckBox*>(QStringLiteral("cbExternalPrinterEnable_port"))->setChecked(true);
        ModalDriver::clickButton(w, QStringLiteral("Cancel"));
    });
    frmMain->menu_PrinterClick();
    QFile after(iniPath());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), original);
    plat::Table status(plat::kMainAlias, QStringLiteral("TbComStatus"));
    status.open();
    status.first();
    QVERIFY(!status.fieldByName(QStringLiteral("PRINTER")).asBoolean());
    QVERIFY(!DmQ740->VaComm3->isOpen());
}

// The settings windows list the serial devices that are there, each with the port number that names it; a
// number that names no device present is not listed, and a device named through a link is listed once, by the
// name the settings give. A double click selects the device's number.
void TstPorts::settingsWindowsListPresentDevices() {
    Pty adapter;
    Pty linked;
    QVERIFY(adapter.isValid() && linked.isValid());
    const QString link = QDir(m_inst->folder()).filePath(QStringLiteral("usb-serial-adapter"));
    QVERIFY(QFile::link(linked.devicePath(), link));
    mapPort(4, adapter.devicePath());
    mapPort(5, QDir(m_inst->folder()).filePath(QStringLiteral("no-tty")));
    mapPort(6, link);
    setFlags(false, false, false);
    start();
    m_modalCloser->stop();
    QStringList items;
    QString selected;
    ModalDriver::onNext([&](QWidget* w) {
        auto* list = w->findChild<QListWidget*>(QStringLiteral("cbKeyPadDevices"));
        QVERIFY(list);
        for (int i = 0; i < list->count(); ++i)
            items.append(list->item(i)->text());
        const QList<QListWidgetItem*> found = list->findItems(QStringLiteral("4 = "), Qt::MatchStartsWith);
        QCOMPARE(found.size(), 1);
        emit list->itemDoubleClicked(found.first());
        selected = w->findChild<QComboBox*>(QStringLiteral("cbKeyPadPortNum"))->currentText();
        ModalDriver::clickButton(w, QStringLiteral("Cancel"));
    });
    frmMain->Menu_KEYPADClick();
    QVERIFY(ModalDriver::failures().isEmpty());
    QVERIFY2(items.contains(QStringLiteral("4 = ") + adapter.devicePath()), qPrintable(items.join('\n')));
    QVERIFY2(items.contains(QStringLiteral("6 = ") + link), qPrintable(items.join('\n')));
    for (const QString& item : items) {
        QVERIFY2(!item.contains(QStringLiteral("no-tty")), qPrintable(item));
        QVERIFY2(!item.contains(linked.devicePath()), qPrintable(item));
    }
    QCOMPARE(selected, QStringLiteral("4"));
}

// "OK" with a new port number: the open port closes at once (pane red) and opens on the new device 1000 ms
// later (pane lime).
void TstPorts::newPortNumberReopens() {
    Pty first;
    Pty second;
    QVERIFY(second.isValid());
    mapPort(3, second.devicePath());
    startWithOpenPort(QStringLiteral("KEYPAD"), 1, first);
    QCOMPARE(DmQ740->VaComm2->devicePath(), first.devicePath());
    QCOMPARE(frmMain->s_m2->color(), kLime);

    m_modalCloser->stop();
    ModalDriver::onNext([](QWidget* w) {
        ModalDriver::setText(w, QStringLiteral("cbKeyPadPortNum"), QStringLiteral("3"));
        ModalDriver::clickButton(w, QStringLiteral("OK"));
    });
    frmMain->Menu_KEYPADClick();
    QVERIFY(!DmQ740->VaComm2->isOpen());
    QCOMPARE(frmMain->s_m2->color(), kRed);
    QCOMPARE(frmMain->s_m2->glyphIndex(), 1);

    plat::Timer::advance(999);
    QVERIFY(!DmQ740->VaComm2->isOpen());
    plat::Timer::advance(1);
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->VaComm2->isOpen(); }, 3000));
    QCOMPARE(DmQ740->VaComm2->devicePath(), second.devicePath());
    QCOMPARE(frmMain->s_m2->color(), kLime);
    QCOMPARE(frmMain->s_m2->glyphIndex(), 0);
    // The new device carries the keypad now.
    DmQ740->VaComm2->writeText(QStringLiteral("E"));
    QCOMPARE(second.readExactly(1, 2000), QByteArray("E"));
}

// The counting-machine window opens on its coin item page; a key changed in the grid is in the table at once
// and the next frame is decoded with it.
void TstPorts::coinItemGridEditsTable() {
    Pty pty;
    startWithOpenPort(QStringLiteral("Q740"), 0, pty);
    m_modalCloser->stop();
    QString pageShown;
    int rows = 0;
    ModalDriver::onNext([&](QWidget* w) {
        auto* pages = w->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        pageShown = pages->tabText(pages->currentIndex());
        auto* grid = w->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"));
        QAbstractItemModel* model = grid->model();
        rows = model->rowCount();
        int keyColumn = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString().compare(QLatin1String("key"), Qt::CaseInsensitive) == 0)
                keyColumn = c;
        // Item 1 now reads the count in front of the 5-baht mark.
        if (keyColumn >= 0)
            model->setData(model->index(0, keyColumn), QStringLiteral("05."));
        ModalDriver::clickButton(w, QStringLiteral("Cancel"));
    });
    frmMain->Menu_Q740Click();
    QCOMPARE(pageShown, QStringLiteral("รายการ"));
    QCOMPARE(rows, 4);
    // Closing the window applies the settings again: the port reopens after its delay.
    plat::Timer::advance(1000);
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->VaComm1->isOpen(); }, 3000));
    m_modalCloser->start(20);

    QVERIFY(pty.write(machineFrame(12, 8, 3, 150)));
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->counts().n[ovex::kCoin10] == 150; }, 3000));
    QCOMPARE(coins(), (QList<qint64>{8, 8, 3, 150}));
    QCOMPARE(DmQ740->FCoinItems[0].key, QStringLiteral("05."));
}

OVEX_APP_TEST_MAIN(TstPorts)
#include "tst_ports.moc"
