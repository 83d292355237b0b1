// The screen resolution window: which display mode each entry (chosen, typed or none) asks of the main window's
// display change, the restore of the start-up mode, and a refused mode.
#include "platform/Dialogs.h"
#include "platform/DisplayMode.h"
#include "shell/uMain.h"
#include "shell/urefresh_rate.h"
#include "support/Installation.h"
#include "support/ModalDriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Keeps the mode it was last switched to and records every request; refuses when told to.
class FakeDisplay : public plat::DisplayModeBackend {
public:
    // Records the request before deciding, so a refused mode still shows in requests; the kept
    // mode changes only when answer is DISP_CHANGE_SUCCESSFUL, and answer is what the caller gets
    // back.
    int changeMode(int width, int height, int refreshRate, bool) override {
        requests << QList<int>{width, height, refreshRate};
        if (answer == plat::DISP_CHANGE_SUCCESSFUL)
            mode = {width, height, refreshRate};
        return answer;
    }
    plat::DisplayModeInfo currentMode() override { return mode; }

    // Starts at the same 1600 by 900 at 75 that init gives the main window as its start-up mode,
    // so Edit1 and the restore can be checked against it.
    plat::DisplayModeInfo mode{1600, 900, 75};
    int answer = plat::DISP_CHANGE_SUCCESSFUL;
    // One {width, height, rate} per call, in call order; tests compare the whole list, so its
    // length also counts the calls.
    QList<QList<int>> requests;
};

} // namespace

class TstRefreshRate : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showsStartMode();
    void apply_data();
    void apply();
    void restoreAfterSeveralChanges();
    void refusedModeKeepsWindowOpen();

private:
    std::unique_ptr<Installation> m_inst;
    // Does not own the display: the backend holds it once it is moved in, and cleanup nulls this
    // pointer when the backend is reset.
    FakeDisplay* m_display = nullptr;
};

// Runs before each test: message boxes are recorded through the hook, a fresh FakeDisplay becomes
// the backend, and a new main window gets the start-up mode 1600 by 900 at 75.
void TstRefreshRate::init() {
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::MessageHook::install();
    auto display = std::make_unique<FakeDisplay>();
    // Taken before the move, since display is empty after std::move.
    m_display = display.get();
    plat::setDisplayModeBackend(std::move(display));
    frmMain = new TfrmMain;
    frmMain->FStartWidth = 1600;
    frmMain->FStartHeight = 900;
    frmMain->FStartRefresh = 75;
}

// Pending modal handlers are cancelled before the main window is deleted; then the backend and
// installation go, and the hook last.
void TstRefreshRate::cleanup() {
    ModalDriver::cancelAll();
    delete frmMain;
    frmMain = nullptr;
    plat::setDisplayModeBackend(nullptr);
    m_display = nullptr;
    m_inst.reset();
    plat::MessageHook::uninstall();
}

void TstRefreshRate::showsStartMode() {
    Tfrmrefresh_rate w;
    QCOMPARE(w.windowTitle(), QStringLiteral("ปรับค่าความละเอียดจอภาพ"));
    QCOMPARE(w.Edit1->text(), QStringLiteral("1600 by 900"));
    QCOMPARE(w.cb_refresh_rate->count(), 6);
    // The entry keeps its trailing blank; the row that types the text without it expects no
    // change.
    QCOMPARE(w.cb_refresh_rate->itemText(4), QStringLiteral("1280 by 800 pixels "));
    QCOMPARE(w.cb_refresh_rate->itemText(5), QString());
    // The list opens on entry 0, which is why a click with nothing chosen asks for 1024 by 768.
    QCOMPARE(w.resolutionIndex(), 0);
}

void TstRefreshRate::apply_data() {
    QTest::addColumn<int>("chosen");         // entry chosen from the list; -1: none
    QTest::addColumn<QString>("typed");      // text typed afterwards; null: nothing typed
    QTest::addColumn<QList<int>>("request"); // width, height, rate asked of the display; empty: no change

    const QList<int> none;
    QTest::newRow("nothing chosen applies the first mode") << -1 << QString() << QList<int>{1024, 768, 75};
    QTest::newRow("1280 by 600") << 1 << QString() << QList<int>{1280, 600, 75};
    QTest::newRow("1280 by 720") << 2 << QString() << QList<int>{1280, 720, 75};
    QTest::newRow("1280 by 768") << 3 << QString() << QList<int>{1280, 768, 75};
    QTest::newRow("1280 by 800") << 4 << QString() << QList<int>{1280, 800, 75};
    QTest::newRow("empty last entry") << 5 << QString() << none;
    QTest::newRow("typed text of an entry") << -1 << "1280 by 720 pixels" << QList<int>{1280, 720, 75};
    // Typed text wins over the chosen index 3 and matches entry 1 regardless of case.
    QTest::newRow("typed text in other case") << 3 << "1280 BY 600 PIXELS" << QList<int>{1280, 600, 75};
    QTest::newRow("typed text without the entry's trailing blank") << -1 << "1280 by 800 pixels" << none;
    // Text that matches no entry applies nothing, even though index 3 was chosen before.
    QTest::newRow("typed text of no entry after a choice") << 3 << "1920 by 1080" << none;
}

void TstRefreshRate::apply() {
    QFETCH(int, chosen);
    QFETCH(QString, typed);
    QFETCH(QList<int>, request);

    Tfrmrefresh_rate w;
    if (chosen >= 0)
        w.cb_refresh_rate->setCurrentIndex(chosen);
    if (!typed.isNull())
        QVERIFY(ModalDriver::setText(&w, QStringLiteral("cb_refresh_rate"), typed));
    w.btn_refresh_rate->click();

    // Either exactly one request or none: an empty request column means the display must not be
    // asked at all.
    const QList<QList<int>> expected = request.isEmpty() ? QList<QList<int>>() : QList<QList<int>>{request};
    QCOMPARE(m_display->requests, expected);
    // No row may show a message, not even those that change nothing.
    QVERIFY(plat::MessageHook::texts().isEmpty());
}

void TstRefreshRate::restoreAfterSeveralChanges() {
    Tfrmrefresh_rate w;
    w.cb_refresh_rate->setCurrentIndex(2);
    // Calls the handler directly, not through the button; the two changes leave the fake at 1280
    // by 800.
    w.btn_refresh_rateClick();
    w.cb_refresh_rate->setCurrentIndex(4);
    w.btn_refresh_rateClick();
    QCOMPARE(m_display->mode.width, 1280);
    QCOMPARE(m_display->mode.height, 800);
    // The start-up refresh rate is asked for on every change, not the current one.
    m_display->mode.refreshRate = 60;
    // The restore asks for the start-up fields, 1600 by 900 at 75, making the third request in
    // all.
    w.Button1->click();
    QCOMPARE(m_display->mode.width, 1600);
    QCOMPARE(m_display->mode.height, 900);
    QCOMPARE(m_display->mode.refreshRate, 75);
    QCOMPARE(m_display->requests.size(), 3);
}

void TstRefreshRate::refusedModeKeepsWindowOpen() {
    // Every change is refused, so the fake keeps 1600 by 900 and only records the request.
    m_display->answer = plat::DISP_CHANGE_BADMODE;
    bool stillOpen = false;
    // Runs once the window is shown modally: applies the first entry, notes whether the window is
    // still visible after the refusal, then closes it with Button2 so openRefreshRateWindow
    // returns.
    ModalDriver::onNext([&stillOpen](QWidget* w) {
        ModalDriver::clickButton(w, QStringLiteral("btn_refresh_rate"));
        stillOpen = w->isVisible();
        ModalDriver::clickButton(w, QStringLiteral("Button2"));
    });
    openRefreshRateWindow(frmMain);
    // Nothing left queued shows that the window opened and the handler ran.
    QCOMPARE(ModalDriver::pending(), 0);
    QVERIFY(stillOpen);
    QCOMPARE(m_display->requests, (QList<QList<int>>{{1024, 768, 75}}));
    QCOMPARE(plat::MessageHook::texts(), QStringList{QStringLiteral("The graphics mode is not supported.")});
}

OVEX_APP_TEST_MAIN(TstRefreshRate)
#include "tst_refreshrate.moc"
