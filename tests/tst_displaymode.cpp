/*
 * Tests the display-mode access point. With no backend installed, displayMode() falls back to one
 * that reports the primary screen's mode in device pixels. That fallback answers a change request
 * for the same size without changing anything, and rejects any other size or rate.
 * setDisplayModeBackend installs a replacement that displayMode() then returns, and passing
 * nullptr brings back a fallback. cleanup() resets the backend after every test so that a fake
 * never leaks into the next one.
 */
#include "platform/DisplayMode.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

using namespace plat;

namespace {

// Records the requests instead of touching the display.
class FakeDisplay : public DisplayModeBackend {
public:
    // Each request is stored as four ints, with updateRegistry as 1 or 0, so that a test can
    // compare the whole request list in one QCOMPARE. The call returns whatever `answer` holds.
    int changeMode(int width, int height, int refreshRate, bool updateRegistry) override {
        requests << QList<int>{width, height, refreshRate, updateRegistry ? 1 : 0};
        return answer;
    }
    // A fixed mode, so that a test can tell the fake apart from the fallback by its refresh rate
    // of 75.
    DisplayModeInfo currentMode() override { return {1024, 768, 75}; }

    // The default differs from DISP_CHANGE_SUCCESSFUL, so a returned DISP_CHANGE_RESTART proves
    // that the call reached this fake.
    int answer = DISP_CHANGE_RESTART;
    QList<QList<int>> requests;
};

} // namespace

class TestDisplayMode : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { setDisplayModeBackend(nullptr); }

    void fallbackReadsScreen();
    void fallbackChange_data();
    void fallbackChange();
    void backendCanBeReplaced();
};

void TestDisplayMode::fallbackReadsScreen() {
    // The offscreen platform has no RandR: the screen's own mode is reported.
    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const DisplayModeInfo mode = displayMode()->currentMode();
    // The fallback turns the geometry, in device-independent pixels, into physical pixels by
    // multiplying by devicePixelRatio and rounding. For example, a width of 800 at ratio 1.25
    // gives 1000.
    QCOMPARE(mode.width, qRound(screen->geometry().width() * screen->devicePixelRatio()));
    QCOMPARE(mode.height, qRound(screen->geometry().height() * screen->devicePixelRatio()));
    QCOMPARE(mode.refreshRate, qRound(screen->refreshRate()));
    QVERIFY(mode.width > 0 && mode.height > 0);
}

void TestDisplayMode::fallbackChange_data() {
    // Offsets from the current mode: width, height, refresh rate (-100 asks for rate 0, -101 for rate 1).
    QTest::addColumn<int>("dw");
    QTest::addColumn<int>("dh");
    QTest::addColumn<int>("drate");
    QTest::addColumn<int>("expected");
    QTest::newRow("same mode") << 0 << 0 << 0 << DISP_CHANGE_SUCCESSFUL;
    QTest::newRow("same size, default rate 0") << 0 << 0 << -100 << DISP_CHANGE_SUCCESSFUL;
    QTest::newRow("same size, default rate 1") << 0 << 0 << -101 << DISP_CHANGE_SUCCESSFUL;
    QTest::newRow("other width") << 224 << 0 << 0 << DISP_CHANGE_BADMODE;
    QTest::newRow("other height") << 0 << -168 << 0 << DISP_CHANGE_BADMODE;
    QTest::newRow("same size, other rate") << 0 << 0 << 15 << DISP_CHANGE_BADMODE;
}

void TestDisplayMode::fallbackChange() {
    QFETCH(int, dw);
    QFETCH(int, dh);
    QFETCH(int, drate);
    QFETCH(int, expected);
    const DisplayModeInfo now = displayMode()->currentMode();
    const int width = now.width + dw;
    const int height = now.height + dh;
    // -100 and -101 are markers for the rates 0 and 1; any other value is an offset from the
    // current rate, so drate 15 asks for the current rate plus 15.
    const int rate = drate == -100 ? 0 : drate == -101 ? 1 : now.refreshRate + drate;
    QCOMPARE(displayMode()->changeMode(width, height, rate, true), expected);
    // Nothing changed.
    const DisplayModeInfo after = displayMode()->currentMode();
    QCOMPARE(after.width, now.width);
    QCOMPARE(after.height, now.height);
}

void TestDisplayMode::backendCanBeReplaced() {
    auto fake = std::make_unique<FakeDisplay>();
    FakeDisplay* raw = fake.get();
    setDisplayModeBackend(std::move(fake));
    // displayMode() returns the installed object itself, not a wrapper around it.
    QCOMPARE(displayMode(), raw);
    QCOMPARE(displayMode()->currentMode().refreshRate, 75);
    QCOMPARE(displayMode()->changeMode(800, 600, 60, true), DISP_CHANGE_RESTART);
    QCOMPARE(raw->requests, (QList<QList<int>>{{800, 600, 60, 1}}));

    // Passing nullptr leaves displayMode() non-null again; the dynamic_cast shows that what it
    // returns is no longer the fake.
    setDisplayModeBackend(nullptr);
    QVERIFY(displayMode() != nullptr);
    QVERIFY(dynamic_cast<FakeDisplay*>(displayMode()) == nullptr);
}

QTEST_MAIN(TestDisplayMode)
#include "tst_displaymode.moc"
