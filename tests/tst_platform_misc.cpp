// Small platform pieces: the conversion error, the application's error box, message boxes, timers, the clock,
// sounds and the modal-window driver of the tests.
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Sound.h"
#include "platform/Timer.h"
#include "support/ModalDriver.h"

#include <QDataStream>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// Raises from inside event delivery, as a window's handler would.
class Thrower : public QObject {
public:
    // Kind selects which of three exception families raise throws: the class library's conversion
    // error, a standard exception, or a plain int.
    enum Kind { Plat, Std, Other };
    // The function-local static registers the event type once, on the first call, so later calls
    // return the same id and the posted event matches the check in event.
    static QEvent::Type eventType() {
        static const int type = QEvent::registerEventType();
        return QEvent::Type(type);
    }
    // The handler counts each delivery of the custom event and then throws before reaching the
    // base handler, so the exception leaves through Qt's event dispatch; any other event goes to
    // QObject::event as usual.
    bool event(QEvent* e) override {
        if (e->type() == eventType()) {
            ++delivered;
            raise(kind);
        }
        return QObject::event(e);
    }
    // raise is static so that the timer and queued-call lambdas can throw without a Thrower
    // instance. Plat builds its text with invalidIntegerMessage from a non-ASCII input, Std
    // carries a fixed text, and any other kind throws an int.
    static void raise(int kind) {
        if (kind == Plat)
            throw plat::EConvertError(plat::invalidIntegerMessage(QStringLiteral("๑๒x")));
        if (kind == Std)
            throw std::runtime_error("disk full");
        throw 42;
    }
    // event reads this when the custom event arrives, so the test sets it before posting.
    int kind = Plat;
    int delivered = 0;
};

// These are the texts the error box must show for each kind: the conversion message quotes its
// input, a standard exception shows its own text, and an int falls back to a generic message.
QString expectedMessage(int kind) {
    if (kind == Thrower::Plat)
        return QStringLiteral("'๑๒x' is not a valid integer value");
    if (kind == Thrower::Std)
        return QStringLiteral("disk full");
    return QStringLiteral("An unknown error occurred");
}

// A short, silent PCM wave file.
void writeWave(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The binary integers go through the stream while the four-letter tags are written to the file
    // directly; both write in call order to the same device and build the usual 44-byte header.
    QDataStream s(&f);
    // WAV fields are little-endian, while QDataStream defaults to big-endian.
    s.setByteOrder(QDataStream::LittleEndian);
    // 800 samples at 8000 Hz is a tenth of a second, or 1600 bytes of 16-bit data.
    const quint32 samples = 800;
    f.write("RIFF");
    // The RIFF size counts everything after this field: 4 bytes for the WAVE tag, 8 + 16 for the
    // fmt chunk and 8 for the data header, plus the data, which gives 36 + 1600 = 1636.
    s << quint32(36 + samples * 2);
    f.write("WAVEfmt ");
    // The fmt fields are chunk size 16, format 1 (PCM), 1 channel, 8000 Hz, a byte rate of 8000 ×
    // 2 = 16000, a block align of 2 and 16 bits per sample.
    s << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    f.write("data");
    s << quint32(samples * 2);
    // Zero-valued samples give silence.
    for (quint32 i = 0; i < samples; ++i)
        s << qint16(0);
}

} // namespace

// Each private slot is a test. QtTest calls init before and cleanup after every test function, and
// for data-driven tests it does so for every data row.
class TstPlatformMisc : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // With the hook installed, message boxes are recorded as kind and text. Tests that need
        // real boxes therefore uninstall it first.
        plat::MessageHook::install();
        ModalDriver::clearFailures();
    }
    void cleanup() {
        // cleanup resets each global switch a test may change: pending driver actions, the hook,
        // the fixed clock, the manual timer clock and sound recording. Each test then starts from
        // the same state.
        ModalDriver::cancelAll();
        plat::MessageHook::uninstall();
        plat::Clock::reset();
        plat::Timer::setManualClock(false);
        plat::Sound::setRecording(false);
        plat::Sound::clearPlayed();
    }

    // The accepted texts are an optional leading blank, an optional sign and ASCII decimal digits
    // within the 32-bit range. Trailing characters, an empty text, a lone sign, overflow and
    // non-ASCII digits must all fail.
    void strToInt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "12" << true << 12;
        QTest::newRow("leading blank") << " 12" << true << 12;
        QTest::newRow("negative") << "-5" << true << -5;
        QTest::newRow("plus sign") << "+7" << true << 7;
        // The value is written as -2147483647 - 1 because 2147483648 does not fit in an int, so
        // the literal -2147483648 would negate a wider type.
        QTest::newRow("lowest") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("highest") << "2147483647" << true << 2147483647;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("trailing letter") << "12a" << false << 0;
        QTest::newRow("trailing blank") << "12 " << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        // One past the highest value must fail rather than wrap around to the lowest.
        QTest::newRow("one past highest") << "2147483648" << false << 0;
        QTest::newRow("Thai digits") << "๑๒" << false << 0;
    }
    // Either path checks the row. A success needs ok and the exact value. A conversion error needs
    // !ok and a message that quotes the input unchanged, e.g. '12a' is not a valid integer value.
    // Any other exception type escapes and fails the test.
    void strToInt() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        try {
            const int result = plat::StrToInt(text);
            QVERIFY2(ok, "a conversion error was expected");
            QCOMPARE(result, value);
        } catch (const plat::EConvertError& e) {
            QVERIFY2(!ok, qPrintable(e.message()));
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }

    // An exception from a timer handler, a posted event or a queued call ends in the error box and the event
    // loop goes on.
    void errorBoxCatchesEscapingExceptions_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("route");
        // This gives nine rows: three routes times three exception kinds.
        for (const QString& route : {QStringLiteral("timer"), QStringLiteral("posted"), QStringLiteral("queued")}) {
            QTest::newRow(qPrintable(route + " class library error")) << int(Thrower::Plat) << route;
            QTest::newRow(qPrintable(route + " std exception")) << int(Thrower::Std) << route;
            QTest::newRow(qPrintable(route + " other")) << int(Thrower::Other) << route;
        }
    }
    void errorBoxCatchesEscapingExceptions() {
        QFETCH(int, kind);
        QFETCH(QString, route);
        // The error box that catches the exceptions belongs to plat::Application, so the running
        // application object must be one.
        QVERIFY(qobject_cast<plat::Application*>(QCoreApplication::instance()));

        // The timer route stops this 20 ms timer inside its handler before throwing, so it fires
        // once and only one message can appear.
        plat::Timer failing(20, nullptr);
        Thrower thrower;
        thrower.kind = kind;
        if (route == QLatin1String("timer")) {
            // The timer itself is the context object, so the connection ends with it.
            QObject::connect(&failing, &plat::Timer::timeout, &failing, [&failing, kind] {
                failing.stop();
                Thrower::raise(kind);
            });
            failing.start();
        } else if (route == QLatin1String("posted")) {
            // The posted event reaches Thrower::event on a later loop pass, and that handler
            // throws according to thrower.kind.
            QCoreApplication::postEvent(&thrower, new QEvent(Thrower::eventType()));
        } else {
            // The queued lambda runs on a later loop pass, outside this stack frame, so its throw
            // escapes into event dispatch rather than into this test.
            QMetaObject::invokeMethod(
                &thrower, [kind] { Thrower::raise(kind); }, Qt::QueuedConnection);
        }

        // waitFor keeps the event loop running until the condition holds or 3000 ms pass; the
        // escaping exception is delivered during that time.
        QVERIFY(ModalDriver::waitFor([] { return !plat::MessageHook::messages().isEmpty(); }, 3000));
        const QList<plat::RecordedMessage> messages = plat::MessageHook::messages();
        // Exactly one message shows that the exception was reported once and neither rethrown nor
        // repeated.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().kind, plat::MsgKind::Error);
        QCOMPARE(messages.first().text, expectedMessage(kind));

        // The loop still delivers: a later timer fires and a later posted event arrives.
        bool later = false;
        plat::Timer next(10, nullptr);
        QObject::connect(&next, &plat::Timer::timeout, &next, [&] {
            next.stop();
            later = true;
        });
        next.start();
        // A second timer firing after the error shows that the loop kept running.
        QVERIFY(ModalDriver::waitFor([&] { return later; }, 3000));
        // The count stays at one, since nothing more was reported while the loop ran on.
        QCOMPARE(plat::MessageHook::messages().size(), 1);
    }

    void handleExceptionReportsTheCaughtError() {
        try {
            throw plat::EInOutError(QStringLiteral("File not found"));
        } catch (...) {
            // Inside catch(...) the exception is still current, so handleException can report its
            // message.
            plat::handleException();
        }
        plat::handleException(); // no exception in flight: nothing to show, and no abort
        // Only the call made inside the catch block produced a box.
        QCOMPARE(plat::MessageHook::texts(), QStringList{QStringLiteral("File not found")});
        QCOMPARE(plat::MessageHook::messages().first().kind, plat::MsgKind::Error);
    }

    void hookRecordsBoxesAndAnswersQuestions() {
        // One No answer is queued; any question beyond the queue is answered Yes.
        plat::MessageHook::queueAnswer(false);
        plat::ShowWarning(QStringLiteral("กรุณาใส่ข้อมูลให้ครบ"));
        // The first question consumes the queued No.
        const bool first = plat::AskYesNo(QStringLiteral("ต้องการลบข้อมูลหรือไม่ "));
        const bool second = plat::AskYesNo(QStringLiteral("ต้องการลบข้อมูลหรือไม่ "));
        plat::ShowInformation(QStringLiteral("The display mode is not supported"));
        QCOMPARE(first, false);
        QCOMPARE(second, true); // the queue is empty: Yes
        QCOMPARE(plat::MessageHook::pendingAnswers(), 0);
        const QList<plat::RecordedMessage> m = plat::MessageHook::messages();
        // Every box is recorded in call order, questions included.
        QCOMPARE(m.size(), 4);
        QCOMPARE(m[0].kind, plat::MsgKind::Warning);
        QCOMPARE(m[1].kind, plat::MsgKind::Question);
        QCOMPARE(m[1].text, QStringLiteral("ต้องการลบข้อมูลหรือไม่ ")); // the trailing blank is kept
        QCOMPARE(m[3].kind, plat::MsgKind::Information);
    }

    // Real boxes, answered by the driver: icon, buttons, title and the answer returned.
    void realMessageBoxes_data() {
        // The columns are the kind, the caption the driver presses, the expected QMessageBox icon,
        // the buttons the box must offer and the returned answer. AskYesNo shows the warning icon.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("answer");
        const QStringList ok{QStringLiteral("OK")};
        const QStringList yesNo{QStringLiteral("Yes"), QStringLiteral("No")};
        QTest::newRow("warning") << int(plat::MsgKind::Warning) << "OK" << int(QMessageBox::Warning) << ok << false;
        QTest::newRow("information") << int(plat::MsgKind::Information) << "OK" << int(QMessageBox::Information) << ok
                                     << false;
        QTest::newRow("error") << int(plat::MsgKind::Error) << "OK" << int(QMessageBox::Critical) << ok << false;
        QTest::newRow("question yes") << int(plat::MsgKind::Question) << "Yes" << int(QMessageBox::Warning) << yesNo
                                      << true;
        QTest::newRow("question no") << int(plat::MsgKind::Question) << "No" << int(QMessageBox::Warning) << yesNo
                                     << false;
    }
    void realMessageBoxes() {
        QFETCH(int, kind);
        QFETCH(QString, press);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(bool, answer);
        // Without the hook the helpers open real modal QMessageBox windows, which the driver
        // action answers.
        plat::MessageHook::uninstall();

        const QString text = QStringLiteral("ระบุวันที่ Service ให้ถูกต้อง\r\nหรือ ตรวจสอบ");
        QString seenTitle, seenText;
        int seenIcon = -1;
        QStringList seenButtons;
        // The action runs when the next modal window opens. It records the title, text, icon and
        // button captions (with the & mnemonic markers removed), then presses the caption given by
        // press.
        ModalDriver::onNext([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box) {
                seenTitle = box->windowTitle();
                seenText = box->text();
                seenIcon = int(box->icon());
                for (QAbstractButton* b : box->buttons())
                    seenButtons << b->text().remove(QLatin1Char('&'));
            }
            // The click happens even when w is not a QMessageBox, so an unexpected window is still
            // answered.
            ModalDriver::clickButton(w, press);
        });
        // result stays false for the three kinds that only show a box.
        bool result = false;
        switch (plat::MsgKind(kind)) {
        case plat::MsgKind::Warning:
            plat::ShowWarning(text);
            break;
        case plat::MsgKind::Information:
            plat::ShowInformation(text);
            break;
        case plat::MsgKind::Error:
            plat::ShowError(text);
            break;
        case plat::MsgKind::Question:
            result = plat::AskYesNo(text);
            break;
        }
        // No failures and no actions left mean the single action ran against this box.
        QVERIFY(ModalDriver::failures().isEmpty());
        QCOMPARE(ModalDriver::pending(), 0);
        QCOMPARE(result, answer);
        QCOMPARE(seenIcon, icon);
        QCOMPARE(seenTitle, QCoreApplication::applicationName());
        // The CRLF in the input reaches the box as a single LF.
        QCOMPARE(seenText, QStringLiteral("ระบุวันที่ Service ให้ถูกต้อง\nหรือ ตรวจสอบ"));
        // Sorting makes the comparison independent of the platform's button order.
        seenButtons.sort();
        buttons.sort();
        QCOMPARE(seenButtons, buttons);
        // With the hook uninstalled, nothing is recorded.
        QVERIFY(plat::MessageHook::messages().isEmpty());
    }

    void gridConfirmationUsesTheQuestionIcon() {
        plat::MessageHook::uninstall();
        int seenIcon = -1;
        ModalDriver::onNext([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                seenIcon = int(box->icon());
            ModalDriver::closeWindow(w); // closing a Yes/No box is No
        });
        // Unlike AskYesNo, AskQuestion shows the Question icon; a closed box returns false.
        QCOMPARE(plat::AskQuestion(QStringLiteral("Delete record?")), false);
        QCOMPARE(seenIcon, int(QMessageBox::Question));
    }

    // The driver fills a dialog (Thai text included) and presses its OK while exec() waits; an action may queue
    // the answer to a box that its own click opens.
    void driverAnswersDialogExec() {
        plat::MessageHook::uninstall();
        // The dialog has two line edits found by object name, a Check button that opens a Yes/No
        // box parented to the dialog, and OK and Cancel wired to accept and reject.
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* name = new QLineEdit(&dialog);
        name->setObjectName(QStringLiteral("edtName"));
        auto* typed = new QLineEdit(&dialog);
        typed->setObjectName(QStringLiteral("edtTyped"));
        auto* ask = new QPushButton(QStringLiteral("&Check"), &dialog);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        layout->addWidget(name);
        layout->addWidget(typed);
        layout->addWidget(ask);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        bool confirmed = false;
        // This lambda runs inside the dialog's exec, so AskYesNo opens a nested modal box.
        QObject::connect(ask, &QPushButton::clicked, &dialog,
                         [&] { confirmed = plat::AskYesNo(QStringLiteral("ยืนยัน"), &dialog); });

        // The action runs while dialog.exec waits. setText finds the child by object name and
        // returns false if it is absent; typeText types into the edit it is given.
        ModalDriver::onNext([](QWidget* w) {
            QVERIFY(ModalDriver::setText(w, QStringLiteral("edtName"), QStringLiteral("สมชาย ใจดี")));
            ModalDriver::typeText(w->findChild<QLineEdit*>(QStringLiteral("edtTyped")), QStringLiteral("A1 ก"));
            // The answer is registered before the click, because the click opens the Yes/No box
            // modally and blocks until it closes; registering it afterwards would come too late.
            ModalDriver::onNext([](QWidget* box) { ModalDriver::clickButton(box, QStringLiteral("Yes")); });
            ModalDriver::clickButton(w, QStringLiteral("Check"));
            // OK accepts the dialog, so exec returns Accepted.
            ModalDriver::clickButton(w, QStringLiteral("OK"));
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(ModalDriver::failures().isEmpty());
        QCOMPARE(name->text(), QStringLiteral("สมชาย ใจดี"));
        QCOMPARE(typed->text(), QStringLiteral("A1 ก"));
        QVERIFY(confirmed);

        // A window that is closed is rejected; Escape likewise.
        ModalDriver::onNext([](QWidget* w) { ModalDriver::closeWindow(w); });
        // Closing the dialog counts as rejecting it.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        ModalDriver::onNext([](QWidget* w) { ModalDriver::pressKey(w, Qt::Key_Escape); });
        // Escape reaches QDialog's reject.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }

    void timerStartedTwiceIsNotRestarted() {
        // On the manual clock, timers fire only when advance moves time forward.
        plat::Timer::setManualClock(true);
        plat::Timer timer(400, nullptr);
        int fired = 0;
        QObject::connect(&timer, &plat::Timer::timeout, &timer, [&] {
            timer.stop();
            ++fired;
        });
        timer.start();
        // The timer starts at 0 and is due at 400. The enable and interval changes at 300 do not
        // move that due time, so 399 fires nothing and 400 fires once.
        plat::Timer::advance(300);
        timer.setEnabled(true); // a second change while the delay runs
        timer.setInterval(50);  // applies from the next start only
        plat::Timer::advance(99);
        QCOMPARE(fired, 0);
        plat::Timer::advance(1); // 400 ms after the first start
        QCOMPARE(fired, 1);

        // After it fired, a start begins a new delay with the new interval.
        timer.start();
        // The second start comes at 400 with the 50 ms interval, so the timer is due at 450: 449
        // fires nothing and 450 fires.
        plat::Timer::advance(49);
        QCOMPARE(fired, 1);
        plat::Timer::advance(1);
        QCOMPARE(fired, 2);
        // The handler stopped the timer, so another 1000 ms bring nothing.
        plat::Timer::advance(1000);
        QCOMPARE(fired, 2);
    }

    void timerFiresUntilStopped_data() {
        QTest::addColumn<bool>("handlerStops");
        QTest::addColumn<bool>("enable");
        QTest::addColumn<int>("minFired");
        QTest::addColumn<int>("maxFired");
        // A handler that stops its timer gets one call. One that does not keeps firing every 40 ms
        // and must reach at least three calls. A timer that is never enabled gets none; 1000 is
        // only a loose upper bound.
        QTest::newRow("handler stops its timer") << true << true << 1 << 1;
        QTest::newRow("handler forgets to stop") << false << true << 3 << 1000;
        QTest::newRow("never enabled") << true << false << 0 << 0;
    }
    void timerFiresUntilStopped() {
        QFETCH(bool, handlerStops);
        QFETCH(bool, enable);
        QFETCH(int, minFired);
        QFETCH(int, maxFired);
        plat::Timer timer(40, nullptr);
        int fired = 0;
        QObject::connect(&timer, &plat::Timer::timeout, &timer, [&] {
            if (handlerStops)
                timer.stop();
            ++fired;
        });
        // setEnabled(true) starts the timer the way start does.
        timer.setEnabled(enable);
        // Waits on the count, not on the clock: a loaded machine may fire late but never less often.
        QVERIFY(ModalDriver::waitFor([&] { return fired >= minFired; }, 10000));
        QTest::qWait(200); // a handler that stopped its timer brings no second call
        // Stopping it here lets the final check expect enabled false in every row.
        timer.stop();
        QVERIFY2(fired >= minFired && fired <= maxFired, qPrintable(QString::number(fired)));
        QCOMPARE(timer.enabled(), false);
    }

    void timerStoppedBeforeItFiresStaysSilent() {
        plat::Timer timer(30, nullptr);
        int fired = 0;
        QObject::connect(&timer, &plat::Timer::timeout, &timer, [&] { ++fired; });
        timer.start();
        QVERIFY(timer.enabled());
        // Disabling the timer before its 30 ms pass means it never fires.
        timer.setEnabled(false);
        plat::Timer zero(0, nullptr); // no interval: enabled, never fires
        QObject::connect(&zero, &plat::Timer::timeout, &zero, [&] { ++fired; });
        zero.start();
        QTest::qWait(200);
        QCOMPARE(fired, 0);
        // A zero interval leaves enabled true even though the timer never fires.
        QVERIFY(zero.enabled());
    }

    // Tests drive the timers by hand: nothing fires before its delay, each due timer fires once per interval
    // passed, in order of its due time, and timers started by a handler fire within the same advance.
    void manualClockFiresDueTimers() {
        plat::Timer::setManualClock(true);
        QStringList fired;
        // Counted from a start at 0, once is due at 500 and periodic at 300, 600 and so on.
        // chained is started by once's handler at 500, so it is due at 600.
        plat::Timer once(500, nullptr);
        plat::Timer periodic(300, nullptr);
        plat::Timer chained(100, nullptr);
        QObject::connect(&once, &plat::Timer::timeout, &once, [&] {
            once.stop();
            chained.start();
            fired << QStringLiteral("once");
        });
        QObject::connect(&periodic, &plat::Timer::timeout, &periodic, [&] { fired << QStringLiteral("periodic"); });
        QObject::connect(&chained, &plat::Timer::timeout, &chained, [&] {
            chained.stop();
            fired << QStringLiteral("chained");
        });
        once.start();
        periodic.start();
        QTest::qWait(50); // real time does not count
        plat::Timer::advance(299);
        QVERIFY(fired.isEmpty());
        once.start(); // running: not restarted
        plat::Timer::advance(1);
        QCOMPARE(fired, QStringList{QStringLiteral("periodic")});
        plat::Timer::advance(400); // to 700: once at 500, chained at 600, periodic at 600 (started first)
        // At 600 both periodic and chained are due; periodic comes first, as the expected order
        // shows.
        QCOMPARE(fired, (QStringList{"periodic", "once", "periodic", "chained"}));
        periodic.stop();
        // once and chained stopped themselves and periodic is now stopped, so nothing more fires.
        plat::Timer::advance(10000);
        QCOMPARE(fired.size(), 4);

        // Back on the real clock a running timer fires by itself again.
        periodic.start();
        // Switching back hands the running periodic timer to the real clock, so it fires again
        // about 300 ms later.
        plat::Timer::setManualClock(false);
        QVERIFY(ModalDriver::waitFor([&] { return fired.size() == 5; }, 5000));
        periodic.stop();
    }

    void clockCanBeSetAndReset() {
        // The test moment is a leap day just before midnight.
        const QDateTime moment(QDate(2024, 2, 29), QTime(23, 59, 58));
        plat::Clock::setNow(moment);
        // The set time stays frozen, so real time passing does not move now.
        QTest::qWait(30);
        QCOMPARE(plat::Clock::now(), moment);
        QCOMPARE(plat::Clock::today(), QDate(2024, 2, 29));
        plat::Clock::reset();
        // After reset, now follows the system clock again within a second.
        QVERIFY(qAbs(plat::Clock::now().secsTo(QDateTime::currentDateTime())) <= 1);
        QCOMPARE(plat::Clock::today(), QDate::currentDate());
    }

    void dateAndTimeTexts_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("timeText");
        // Dates read yyyy/MM/dd and times HH:mm:ss on a 24-hour clock, with leading zeros.
        QTest::newRow("leading zeros") << QDate(2024, 1, 5) << QTime(7, 3, 9) << "2024/01/05"
                                       << "07:03:09";
        QTest::newRow("end of day") << QDate(1999, 12, 31) << QTime(23, 59, 59) << "1999/12/31"
                                    << "23:59:59";
        QTest::newRow("afternoon is 24-hour") << QDate(2023, 10, 10) << QTime(13, 0, 0) << "2023/10/10"
                                              << "13:00:00";
    }
    void dateAndTimeTexts() {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, dateText);
        QFETCH(QString, timeText);
        QLocale::setDefault(QLocale(QLocale::Thai, QLocale::Thailand)); // the texts do not follow the locale
        QCOMPARE(plat::dateText(date), dateText);
        QCOMPARE(plat::timeText(time), timeText);
        // The C locale is restored so later tests do not see the Thai default.
        QLocale::setDefault(QLocale::c());
    }

    // The audio stack (Qt Multimedia, the sound server's libraries) is no part of the start: it is loaded with the
    // sound module at the first sound played, and a file that cannot play loads nothing.
    void soundStackLoadedAtFirstSound() {
        // The helper searches the process memory map for a library name; if /proc/self/maps cannot
        // be read, the library counts as not mapped.
        const auto mapped = [](const char* library) {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
        };
        // Nothing has loaded the multimedia library before the first sound is played.
        QVERIFY(!mapped("libQt6Multimedia"));
        // A file that cannot play loads nothing.
        plat::Sound::play(QStringLiteral("/nowhere/x.wav"));
        QVERIFY(!mapped("libQt6Multimedia"));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString wave = dir.filePath(QStringLiteral("ding.wav"));
        writeWave(wave);
        plat::Sound::play(wave);
        // A playable wave loads the sound module's own library and, with it, Qt Multimedia.
        QVERIFY(mapped("libovex_sound.so"));
        QVERIFY(mapped("libQt6Multimedia"));
    }

    // Neither a missing file nor a machine without sound raises, blocks or crashes.
    void soundNeverFails() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString wave = dir.filePath(QStringLiteral("ding.wav"));
        writeWave(wave);
        // Each call returns at once (a blocking one would hang the test): the sound plays in the background.
        plat::Sound::play(dir.filePath(QStringLiteral("missing.wav")));
        plat::Sound::play(QString());
        plat::Sound::play(dir.path()); // a folder
        plat::Sound::play(wave);
        plat::Sound::play(wave);
        QTest::qWait(500); // time for a failed load to be reported, were it reported
        // The hook installed by init would record any box, so an empty list means none was shown.
        QVERIFY(plat::MessageHook::messages().isEmpty());
    }

    void soundRecordingKeepsRequestsAndPlaysNothing() {
        // While recording, play requests are stored in order instead of played.
        plat::Sound::setRecording(true);
        plat::Sound::play(QStringLiteral("/nowhere/x.wav"));
        // playAlarm and playSuccess resolve to fixed file paths; only the ends of those paths are
        // checked.
        plat::Sound::playAlarm();
        plat::Sound::playSuccess();
        const QStringList played = plat::Sound::played();
        QCOMPARE(played.size(), 3);
        QCOMPARE(played[0], QStringLiteral("/nowhere/x.wav"));
        QVERIFY(played[1].endsWith(QStringLiteral("Windows XP Battery Critical.wav")));
        QVERIFY(played[2].endsWith(QStringLiteral("ding.wav")));
        // clearPlayed empties the record; cleanup calls it as well.
        plat::Sound::clearPlayed();
        QVERIFY(plat::Sound::played().isEmpty());
    }
};

// errorBoxCatchesEscapingExceptions requires the application object to be a plat::Application.
OVEX_APP_TEST_MAIN(TstPlatformMisc)

#include "tst_platform_misc.moc"
