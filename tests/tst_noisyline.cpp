// A noisy line on the counting machine's port (a loose cable, a wrong speed) and a keypad that sends rubbish,
// played on pseudo-terminals: a burst of noise costs its first box and one that tells how many more were
// discarded, never one box inside another; buffers and what waits behind a count stay bounded; and the next good
// frame or message is still taken.
#include "core/BadInputBurst.h"
#include "core/CountSlip.h"
#include "core/KeypadMessage.h"
#include "core/Q740Frame.h"
#include "core/uDmQ740.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/PlatformSettings.h"
#include "platform/Report.h"
#include "platform/SerialLink.h"
#include "platform/Sound.h"
#include "platform/Timer.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobDates.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"
#include "support/Pty.h"

#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <random>

namespace {

const QDateTime kNow(QDate(2024, 1, 6), QTime(10, 20, 30));
const QString kTooLong =
    QStringLiteral("เครื่องนับเหรียญส่งข้อมูลยาวเกิน 1024 ตัวอักษร ข้อมูลนั้นถูกทิ้งและไม่ได้นับ "
                   "โปรดตรวจสอบสายและการตั้งค่าพอร์ต\r\nThe counting machine sent a frame longer than 1024 characters. "
                   "It was discarded and nothing was counted; check the cable and the port settings.");

QString framesDiscarded(int count) {
    return QStringLiteral("ข้อมูลจากเครื่องนับเหรียญ %1 ชุดถูกทิ้งโดยไม่ได้นับ โปรดตรวจสอบสายและการตั้งค่าพอร์ต "
                          "แล้วนับตู้ที่ยังไม่ได้บันทึกใหม่\r\n%1 frame(s) from the counting machine were discarded and "
                          "nothing was counted from them; check the cable and the port settings, and count again any "
                          "booth that was not stored.")
        .arg(count);
}

QString keypadDiscarded(int count) {
    return QStringLiteral("ข้อความจากคีย์แพด %1 ข้อความถูกทิ้ง โปรดป้อนหมายเลขตู้และจำนวนธนบัตรใหม่\r\n"
                          "%1 keypad message(s) were discarded; key in the booth ID and the note counts again.")
        .arg(count);
}
// Generous: the noise takes a few seconds on an idle machine.
constexpr int kLongWaitMs = 180000;

QByteArray goodFrame(int c1) {
    QString coin1 = QString::number(c1), zero2 = QStringLiteral("0"), zero5 = zero2, zero10 = zero2;
    return plat::toCp874(buildTestFrame(coin1, zero2, zero5, zero10));
}

// Random bytes of every value, the same every run.
QByteArray randomBytes(int size, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = char(byte(generator));
    return bytes;
}

// One STX and then characters that never end the frame.
QByteArray endlessFrame(int size) {
    QByteArray bytes = randomBytes(size, 7);
    for (char& b : bytes)
        if (b == 0x02 || b == 0x03)
            b = 'x';
    bytes[0] = 0x02;
    return bytes;
}

// The frames the noise completes or drops, none of which decodes.
int badFramesIn(const QByteArray& noise) {
    bool inFrame = false;
    QString frame;
    return int(q740::gatherEvents(inFrame, frame, plat::fromCp874(noise)).size());
}

QStringList errors() {
    return plat::MessageHook::texts(plat::MsgKind::Error);
}

void setBooth(const QString& boothId) {
    frmMain->Edt_BoothType->setText(QStringLiteral("CAN"));
    frmMain->Edt_LOCATION_->setText(QStringLiteral("ตลาดสด"));
    frmMain->edt_RouteName->setText(QStringLiteral("R01"));
    frmMain->edt_RouteOpt->setText(QStringLiteral("สมชาย"));
    frmMain->Edt_BoothID->setText(boothId);
    DmQ740->takeBooth(boothId);
    frmMain->Timer1->setEnabled(false);
}

void pressEsc(QWidget* dialog) {
    ModalDriver::pressKey(dialog->findChild<QLineEdit*>(QStringLiteral("EdtBN20")), Qt::Key_Escape);
}

// Runs a nested event loop for a moment, as a message box does while the user reads it.
void spinEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class TstNoisyLine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void machineNoise_data();
    void machineNoise();
    void keypadRubbish();
    void keypadFlood();
    void badKeypadMessageChangesNothing_data();
    void badKeypadMessageChangesNothing();
    void keypadCountsMeetTheCountLimits_data();
    void keypadCountsMeetTheCountLimits();
    void heldFramesBounded();

private:
    // Opens the counting machine (COM1) and the keypad (COM2) on pseudo-terminals.
    void openPorts();
    // Feeds bytes to the machine's line from the event loop, in whatever pieces the line takes, so that it goes
    // on inside nested loops (boxes, dialogs).
    void feedMachine(const QByteArray& bytes);
    // Writes one keypad message, waits until it is gathered and lets the keypad's time run out (test clock).
    bool sendKeypad(const QByteArray& message);
    bool fed() const { return m_feedAt >= m_feed.size(); }
    // Keeps the largest sizes of the gathered frame and of the unread bytes seen at any moment.
    void sample();

    std::unique_ptr<Installation> m_inst;
    std::unique_ptr<Pty> m_machine, m_keypad;
    QTimer m_feeder;
    QTimer m_sampler;
    QByteArray m_feed;
    qsizetype m_feedAt = 0;
    int m_largestFrame = 0;
    int m_largestUnread = 0;
};

void TstNoisyLine::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    m_inst->addBagReceipt(QStringLiteral("R01"), kPickup, kReceive, 5);
    plat::MessageHook::install();
    plat::Sound::setRecording(true);
    plat::Clock::setNow(kNow);
    plat::setPreviewHook([](const plat::ReportDocument&) {});
    ModalDriver::clearFailures();
    m_feed.clear();
    m_feedAt = 0;
    m_largestFrame = m_largestUnread = 0;
    m_feeder.setInterval(1);
    connect(&m_feeder, &QTimer::timeout, this, [this] {
        m_feedAt += m_machine->writeSome(m_feed.mid(m_feedAt, 4096));
        if (fed())
            m_feeder.stop();
    });
    m_sampler.setInterval(1);
    connect(&m_sampler, &QTimer::timeout, this, [this] { sample(); });
}

void TstNoisyLine::cleanup() {
    m_feeder.stop();
    m_sampler.stop();
    m_feeder.disconnect(this);
    m_sampler.disconnect(this);
    ModalDriver::cancelAll();
    plat::MessageHook::uninstall();
    endJobState();
    m_machine.reset();
    m_keypad.reset();
    m_inst.reset();
    plat::Sound::setRecording(false);
    plat::Timer::setManualClock(false);
    plat::Clock::reset();
    plat::clearPreviewHook();
}

void TstNoisyLine::openPorts() {
    m_machine = std::make_unique<Pty>();
    m_keypad = std::make_unique<Pty>();
    QVERIFY(m_machine->isValid() && m_keypad->isValid());
    {
        plat::IniFile ovex(QDir(m_inst->folder()).filePath(QStringLiteral("ovex.ini")));
        ovex.writeString(QStringLiteral("Ports"), QStringLiteral("COM1"), m_machine->devicePath());
        ovex.writeString(QStringLiteral("Ports"), QStringLiteral("COM2"), m_keypad->devicePath());
        plat::IniFile ini(QDir(m_inst->folder()).filePath(QStringLiteral("Q740.ini")));
        const QStringList sections = {QStringLiteral("Q740"), QStringLiteral("KEYPAD")};
        for (int i = 0; i < sections.size(); ++i) {
            ini.writeInteger(sections[i], QStringLiteral("No"), i);
            ini.writeInteger(sections[i], QStringLiteral("Baudrate"), 7); // 9600
            ini.writeInteger(sections[i], QStringLiteral("Data"), 4);     // 8 bits
        }
    }
    plat::PlatformSettings::load(m_inst->folder());
    m_inst->exec(QStringLiteral("update TbComStatus set Q740 = ?, KEYPAD = ?, PRINTER = ?"), {true, true, false});
    startJobState(kPickup, kReceive);
    frmMain->FRouteInBagList = true;
    setBooth(QStringLiteral("1234"));
    QVERIFY(ModalDriver::waitFor([] { return DmQ740->VaComm1->isOpen() && DmQ740->VaComm2->isOpen(); }, 10000));
}

void TstNoisyLine::feedMachine(const QByteArray& bytes) {
    m_feed = bytes;
    m_feedAt = 0;
    m_feeder.start();
}

void TstNoisyLine::sample() {
    if (!DmQ740)
        return;
    m_largestFrame = qMax(m_largestFrame, int(DmQ740->FQ740Frame.size()));
    m_largestUnread = qMax(m_largestUnread, DmQ740->VaComm1->waiting());
}

// Each row: the noise; whether the first box stays open until the port's read buffer is full; whether the
// noise comes while a count's banknote dialog is open (its bad frames are then dropped at once, never held, and
// told after the count). Whatever the noise, it costs at most two boxes: the first bad frame's own, and one that
// tells how many more were discarded once the line has been quiet; the good frame after it is counted.
void TstNoisyLine::machineNoise_data() {
    QTest::addColumn<QByteArray>("noise");
    QTest::addColumn<bool>("holdFirstBox");
    QTest::addColumn<bool>("duringCount");

    const QByteArray random = randomBytes(200 * 1024, 740);
    QTest::newRow("200 KB of random bytes") << random << false << false;
    QTest::newRow("first box open until the read buffer is full") << random << true << false;
    QTest::newRow("a frame that never ends") << endlessFrame(200 * 1024) << false << false;
    QTest::newRow("random bytes while a count's dialog is open") << random << false << true;
}

void TstNoisyLine::machineNoise() {
    QFETCH(QByteArray, noise);
    QFETCH(bool, holdFirstBox);
    QFETCH(bool, duringCount);
    openPorts();
    // The burst ends after a quiet on the window timers' clock.
    plat::Timer::setManualClock(true);
    const int badFrames = badFramesIn(noise);
    QVERIFY(badFrames > 0);

    plat::MessageHook::setWhileOpen([&](const plat::RecordedMessage&) {
        sample();
        // Nested boxes are the fault looked for; they are counted by the hook and not given a loop of their own.
        if (plat::MessageHook::openBoxes() > 1)
            return;
        if (holdFirstBox && errors().size() == 1) {
            ModalDriver::waitFor(
                [this] { return DmQ740->VaComm1->waiting() >= plat::SerialLink::kReadBufferSize || fed(); },
                kLongWaitMs);
            sample();
            return;
        }
        spinEventLoop(2);
    });
    m_sampler.start();

    QStringList expected;
    if (duringCount) {
        ModalDriver::onNext(
            [this, noise, badFrames](QWidget* dialog) {
                feedMachine(noise);
                QVERIFY(ModalDriver::waitFor([&] { return DmQ740->frameNoise()->untold() == badFrames; }, kLongWaitMs));
                // Nothing is shown over the count's dialog.
                QVERIFY(errors().isEmpty());
                pressEsc(dialog);
            },
            kLongWaitMs);
        QVERIFY(m_machine->write(goodFrame(3)));
        QTRY_COMPARE_WITH_TIMEOUT(Installation::rows(QStringLiteral("Tbcount")).size(), 1, kLongWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!DmQ740->count_running(), kLongWaitMs);
        QVERIFY(errors().isEmpty());
        plat::Timer::advance(BadInputBurst::kQuietMs);
        expected << framesDiscarded(badFrames);
        QTRY_COMPARE_WITH_TIMEOUT(errors(), expected, kLongWaitMs);
        QVERIFY(!DmQ740->Timer4->enabled());
        setBooth(QStringLiteral("5678"));
        ModalDriver::onNext(pressEsc, kLongWaitMs);
        QVERIFY(m_machine->write(goodFrame(7)));
    } else {
        ModalDriver::onNext(pressEsc, kLongWaitMs);
        feedMachine(noise + goodFrame(7));
    }

    const int counts = duringCount ? 2 : 1;
    QTRY_COMPARE_WITH_TIMEOUT(Installation::rows(QStringLiteral("Tbcount")).size(), counts, kLongWaitMs);
    QVERIFY(ModalDriver::failures().isEmpty());
    const QVariantMap last = Installation::rows(QStringLiteral("Tbcount")).last();
    QCOMPARE(last.value("BoothID").toString(), duringCount ? QStringLiteral("5678") : QStringLiteral("1234"));
    QCOMPARE(last.value("Coin1").toInt(), 7);

    if (!duringCount) {
        // The first bad frame was shown in its own words, the rest are told together once the line is quiet.
        // It names the device and says what to do, as the burst's summary does, in Thai and English.
        QCOMPARE(errors(), QStringList{noise.at(0) == 0x02 ? kTooLong : framesDiscarded(1)});
        QCOMPARE(DmQ740->frameNoise()->untold(), badFrames - 1);
        expected = errors();
        plat::Timer::advance(BadInputBurst::kQuietMs);
        if (badFrames > 1)
            expected << framesDiscarded(badFrames - 1);
        QTRY_COMPARE_WITH_TIMEOUT(errors(), expected, kLongWaitMs);
    }
    // The burst is over once the line has been quiet after its last box: the next bad frame has a box of its own.
    plat::Timer::advance(BadInputBurst::kQuietMs);
    QVERIFY(!DmQ740->frameNoise()->running());
    QVERIFY(m_machine->write(plat::toCp874(QString(q740::kStx) + QString(32, QLatin1Char('h')) +
                                           QStringLiteral("no keys here") + QString(q740::kEtx))));
    expected << framesDiscarded(1);
    QTRY_COMPARE_WITH_TIMEOUT(errors(), expected, kLongWaitMs);

    QCOMPARE(plat::MessageHook::mostOpenAtOnce(), 1);
    // Nothing but error boxes came.
    QCOMPARE(plat::MessageHook::messages().size(), expected.size());

    qInfo("bad frames %d, boxes %d, most open at once %d, largest gathered frame %d, largest unread %d bytes",
          badFrames, int(errors().size()), plat::MessageHook::mostOpenAtOnce(), m_largestFrame, m_largestUnread);
    // Memory stays bounded: the gathered frame and the bytes waiting on the port never pass their limits.
    QVERIFY2(m_largestFrame <= q740::kMaxFrameLength, qPrintable(QString::number(m_largestFrame)));
    QVERIFY2(m_largestUnread <= plat::SerialLink::kReadBufferSize, qPrintable(QString::number(m_largestUnread)));
    if (holdFirstBox)
        QCOMPARE(m_largestUnread, int(plat::SerialLink::kReadBufferSize));
}

// Keypad messages that do not convert, sent while the box of the one before is open, wait on the port: one box
// at a time; what waited is parsed after it and told with the burst; a good message afterwards sets the booth.
// (The booth lookup's own warnings may come in between; only the parse's error boxes are looked at.)
void TstNoisyLine::keypadRubbish() {
    openPorts();
    setBooth(QString());
    plat::Timer::setManualClock(true);
    const QByteArray first = "ID:0|BN20:?|BN50:0|BN100:0|BN500:0|BN1000:0|";
    const QByteArray more1 = "ID:1|BN20:x|BN50:0|BN100:0|BN500:0|BN1000:0|";
    const QByteArray more2 = "ID:2|BN20:y|BN50:0|BN100:0|BN500:0|BN1000:0|";
    int open = 0, mostOpen = 0, boxes = 0;
    bool waited = false;
    plat::MessageHook::setWhileOpen([&](const plat::RecordedMessage& box) {
        if (box.kind != plat::MsgKind::Error)
            return;
        ++boxes;
        mostOpen = qMax(mostOpen, ++open);
        if (open == 1 && boxes == 1) {
            // More rubbish while the first box is open; it waits on the port instead of being parsed.
            QVERIFY(m_keypad->write(more1));
            QVERIFY(m_keypad->write(more2));
            waited =
                ModalDriver::waitFor([&] { return DmQ740->VaComm2->waiting() == more1.size() + more2.size(); }, 20000);
        }
        --open;
    });
    QVERIFY(sendKeypad(first));
    QCOMPARE(errors(), QStringList{plat::invalidIntegerMessage(QStringLiteral("?"))});
    QVERIFY(waited);
    // The two messages that waited are read together and parsed as one, as the keypad's gathering joins what
    // comes within its time; that parse fails too, and is counted in the burst instead of boxed.
    QVERIFY(ModalDriver::waitFor([&] { return DmQ740->FKeyPadMessage.size() == more1.size() + more2.size(); }));
    plat::Timer::advance(keypad::kGatherMs);
    QCOMPARE(DmQ740->keypadNoise()->untold(), 1);
    QCOMPARE(errors().size(), 1);
    plat::Timer::advance(BadInputBurst::kQuietMs);
    QCOMPARE(errors(), QStringList({plat::invalidIntegerMessage(QStringLiteral("?")), keypadDiscarded(1)}));
    QCOMPARE(mostOpen, 1);

    QVERIFY(sendKeypad("ID:5678|BN20:9|BN50:0|BN100:0|BN500:0|BN1000:0|"));
    QCOMPARE(DmQ740->booth().boothId, QStringLiteral("5678"));
    QCOMPARE(DmQ740->counts().n[ovex::kBN20], 9);
    QCOMPARE(errors().size(), 2);
}

// A keypad that sends one bad message after another: the first is shown, the rest are counted and told in one
// box once the keypad has been quiet; a good message then sets the booth, and the next bad one has its own box.
void TstNoisyLine::keypadFlood() {
    openPorts();
    setBooth(QString());
    plat::Timer::setManualClock(true);
    plat::MessageHook::setWhileOpen([](const plat::RecordedMessage&) { spinEventLoop(2); });
    const int messages = 40;
    for (int i = 0; i < messages; ++i)
        QVERIFY(sendKeypad(QStringLiteral("ID:%1|BN20:x%1|BN50:0|BN100:0|BN500:0|BN1000:0|").arg(i).toLatin1()));
    QStringList expected{plat::invalidIntegerMessage(QStringLiteral("x0"))};
    QCOMPARE(errors(), expected);
    QCOMPARE(DmQ740->keypadNoise()->untold(), messages - 1);

    plat::Timer::advance(BadInputBurst::kQuietMs);
    expected << keypadDiscarded(messages - 1);
    QCOMPARE(errors(), expected);
    QCOMPARE(plat::MessageHook::mostOpenAtOnce(), 1);

    QVERIFY(sendKeypad("ID:5678|BN20:9|BN50:1|BN100:0|BN500:0|BN1000:0|"));
    QCOMPARE(DmQ740->booth().boothId, QStringLiteral("5678"));
    QCOMPARE(DmQ740->counts().n[ovex::kBN50], 1);
    QCOMPARE(errors(), expected);

    plat::Timer::advance(BadInputBurst::kQuietMs);
    QVERIFY(!DmQ740->keypadNoise()->running());
    QVERIFY(sendKeypad("ID:9|BN20:z|BN50:0|BN100:0|BN500:0|BN1000:0|"));
    expected << plat::invalidIntegerMessage(QStringLiteral("z"));
    QCOMPARE(errors(), expected);
}

// A keypad message whose counts do not convert is told in its one box and changes nothing: the booth and the note
// counts keyed before stay, no lookup runs on its booth ID, and nothing is sent back to the keypad.
void TstNoisyLine::badKeypadMessageChangesNothing_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("shown"); // the text that did not convert
    QTest::newRow("count that is no number") << QByteArray("ID:777|BN20:x|BN50:0|BN100:0|BN500:0|BN1000:0|") << "x";
    QTest::newRow("last count missing") << QByteArray("ID:778|BN20:1|BN50:2|BN100:3|BN500:4|") << "";
    QTest::newRow("count beyond 64 bits")
        << QByteArray("ID:779|BN20:9223372036854775808|BN50:0|BN100:0|BN500:0|BN1000:0|") << "9223372036854775808";
}

void TstNoisyLine::badKeypadMessageChangesNothing() {
    QFETCH(QByteArray, message);
    QFETCH(QString, shown);
    openPorts();
    plat::Timer::setManualClock(true);
    QVERIFY(sendKeypad("ID:1234|BN20:3|BN50:0|BN100:1|BN500:0|BN1000:0|"));
    plat::Timer::advance(1000); // the lookup of the booth keyed first
    m_keypad->readAvailable(200);
    plat::MessageHook::clear();
    const QString boothBefore = DmQ740->booth().boothId;
    const int bn20Before = DmQ740->counts().n[ovex::kBN20], bn100Before = DmQ740->counts().n[ovex::kBN100];

    QVERIFY(sendKeypad(message));
    plat::Timer::advance(1000); // when a lookup would run
    QCOMPARE(plat::MessageHook::texts(), QStringList{plat::invalidIntegerMessage(shown)});
    QCOMPARE(DmQ740->booth().boothId, boothBefore);
    QCOMPARE(DmQ740->counts().n[ovex::kBN20], bn20Before);
    QCOMPARE(DmQ740->counts().n[ovex::kBN100], bn100Before);
    QCOMPARE(m_keypad->readAvailable(300), QByteArray());
}

// The keypad's note counts are one count value with the machine's coins: read whole, however large, and refused
// at the count by the count limits with the message every entry gives, never by a conversion of the keypad's
// own. Each row: the 20-baht notes the keypad sends with booth 1234, and the start of the refusal (empty: stored).
void TstNoisyLine::keypadCountsMeetTheCountLimits_data() {
    QTest::addColumn<QByteArray>("bn20");
    QTest::addColumn<QString>("refusal");
    const QString wrong = QStringLiteral("จำนวนธนบัตร 20 บาท ไม่ถูกต้อง: %1\r\nต้องอยู่ระหว่าง 0 ถึง 9,999,999");
    QTest::newRow("at the limit") << QByteArray("9999999") << QString();
    QTest::newRow("one past the limit") << QByteArray("10000000") << wrong.arg(QStringLiteral("10,000,000"));
    QTest::newRow("beyond 32 bits") << QByteArray("2147483648") << wrong.arg(QStringLiteral("2,147,483,648"));
    QTest::newRow("far beyond 32 bits") << QByteArray("000999999999999999")
                                        << wrong.arg(QStringLiteral("999,999,999,999,999"));
}

void TstNoisyLine::keypadCountsMeetTheCountLimits() {
    QFETCH(QByteArray, bn20);
    QFETCH(QString, refusal);
    m_inst->insertRow(QStringLiteral("TbRouteDetail"), {{QStringLiteral("BoothID"), QStringLiteral("1234")},
                                                        {QStringLiteral("Route_Name"), QStringLiteral("R01")},
                                                        {QStringLiteral("Route_opt"), QStringLiteral("สมชาย")},
                                                        {QStringLiteral("BoothType"), QStringLiteral("CAN")},
                                                        {QStringLiteral("Location"), QStringLiteral("ตลาดสด")}});
    openPorts();
    setBooth(QString());
    plat::Timer::setManualClock(true);
    QVERIFY(sendKeypad("ID:1234|BN20:" + bn20 + "|BN50:0|BN100:1|BN500:0|BN1000:0|"));
    plat::Timer::advance(1000); // the booth's lookup
    QCOMPARE(frmMain->edt_RouteName->text(), QStringLiteral("R01"));
    QCOMPARE(plat::MessageHook::texts(), QStringList());

    // The dialog offers the keypad's counts as they came; Escape keeps them.
    QString offered;
    ModalDriver::onNext(
        [&](QWidget* dialog) {
            offered = dialog->findChild<QLineEdit*>(QStringLiteral("EdtBN20"))->text();
            pressEsc(dialog);
        },
        kLongWaitMs);
    QVERIFY(m_machine->write(goodFrame(7)));
    QTRY_VERIFY_WITH_TIMEOUT(ModalDriver::pending() == 0 && !DmQ740->count_running(), kLongWaitMs);
    QVERIFY(ModalDriver::failures().isEmpty());
    QCOMPARE(offered, QString::number(bn20.toLongLong()));
    QCOMPARE(errors(), QStringList());

    const QList<QVariantMap> stored = Installation::rows(QStringLiteral("Tbcount"));
    const QStringList warned = plat::MessageHook::texts(plat::MsgKind::Warning);
    if (refusal.isEmpty()) {
        QCOMPARE(warned, QStringList());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().value("BN20").toLongLong(), bn20.toLongLong());
        QCOMPARE(stored.first().value("Total").toLongLong(), 7 + 100 + 20 * bn20.toLongLong());
        QCOMPARE(Installation::stock().value("Total_BN").toLongLong(), 100 + 20 * bn20.toLongLong());
        return;
    }
    // Refused as any entry refuses it: told, "E" to the keypad, nothing stored or booked.
    QCOMPARE(warned.size(), 1);
    QVERIFY2(warned.first().startsWith(refusal), qPrintable(warned.first()));
    QVERIFY(stored.isEmpty());
    QCOMPARE(Installation::stock().value("Total_BN").toInt(), 0);
    QCOMPARE(m_keypad->readAvailable(300), QByteArray("E"));
}

// Good frames that come while a count's dialog is open wait for it, but only so many: the rest are dropped and
// told in one box after the count. Those that waited are each taken in turn afterwards.
void TstNoisyLine::heldFramesBounded() {
    openPorts();
    plat::Timer::setManualClock(true);
    plat::MessageHook::setWhileOpen([](const plat::RecordedMessage&) { spinEventLoop(2); });
    const int sent = q740::kMaxHeldFrames + 2;
    ModalDriver::onNext(
        [this, sent](QWidget* dialog) {
            QByteArray frames;
            for (int i = 0; i < sent; ++i)
                frames += goodFrame(10 + i);
            QVERIFY(m_machine->write(frames));
            QVERIFY(ModalDriver::waitFor([] { return DmQ740->frameNoise()->untold() == 2; }, kLongWaitMs));
            pressEsc(dialog);
        },
        kLongWaitMs);
    QVERIFY(m_machine->write(goodFrame(3)));
    QTRY_COMPARE_WITH_TIMEOUT(Installation::rows(QStringLiteral("Tbcount")).size(), 1, kLongWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!DmQ740->count_running(), kLongWaitMs);

    // The booth was cleared by the count, so each frame that waited opens its dialog and is then refused.
    for (int i = 0; i < q740::kMaxHeldFrames; ++i)
        ModalDriver::onNext(pressEsc, kLongWaitMs);
    // Each is taken once the booth fields have settled (their clearing and lookup run on the test clock).
    const QString noBooth = QStringLiteral("ใส่หมายเลขตู้ก่อน แล้วกดลส่งข้อมูลจากเครื่องนับ");
    const auto allTaken = [&] {
        return plat::MessageHook::texts().count(noBooth) == q740::kMaxHeldFrames && ModalDriver::pending() == 0 &&
               !DmQ740->count_running();
    };
    for (int step = 0; step < 5000 && !allTaken(); ++step) {
        plat::Timer::advance(100);
        ModalDriver::waitFor(allTaken, 20);
    }
    QVERIFY(allTaken());
    plat::Timer::advance(BadInputBurst::kQuietMs);
    QCOMPARE(errors(), QStringList{framesDiscarded(2)});

    setBooth(QStringLiteral("1234"));
    ModalDriver::onNext(pressEsc, kLongWaitMs);
    QVERIFY(m_machine->write(goodFrame(7)));
    QTRY_COMPARE_WITH_TIMEOUT(Installation::rows(QStringLiteral("Tbcount")).size(), 2, kLongWaitMs);
    QCOMPARE(Installation::rows(QStringLiteral("Tbcount")).last().value("Coin1").toInt(), 7);
    QVERIFY(ModalDriver::failures().isEmpty());
}

bool TstNoisyLine::sendKeypad(const QByteArray& message) {
    if (!m_keypad->write(message))
        return false;
    // Gathered whole, then parsed when the keypad's time has run out on the test clock.
    if (!ModalDriver::waitFor([&] { return DmQ740->FKeyPadMessage == QString::fromLatin1(message); }, kLongWaitMs))
        return false;
    plat::Timer::advance(keypad::kGatherMs);
    return true;
}

QTEST_MAIN(TstNoisyLine)
#include "tst_noisyline.moc"
