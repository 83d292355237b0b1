#pragma once

#include <QObject>

class QTimer;

namespace plat {

// A window timer as the system uses it. It fires every interval while enabled, so a handler that is meant to
// run once stops its own timer first. Enabling a timer that is already running does not restart it: the delay
// runs from the first start since the timer last stopped. A new interval applies from the next start; an
// interval of zero or less never fires.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    Timer(int intervalMs, QObject* parent);
    ~Timer() override;

    void setInterval(int ms);
    int interval() const { return m_interval; }

    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }

    void start() { setEnabled(true); }
    void stop() { setEnabled(false); }

    // Test hook: while the manual clock is on, no timer runs by itself. Time stands still until advance()
    // moves it on; each enabled timer whose delay runs out on the way fires then, earliest first, as often as
    // it would have in that time. Timers running when the clock is switched on or off start their delay anew.
    static void setManualClock(bool on);
    static bool manualClock();
    static void advance(int ms);

signals:
    void timeout();

private:
    void startRunning();
    void stopRunning();

    QTimer* m_timer;
    int m_interval = 1000;
    bool m_enabled = false;
    // With the manual clock: when the running delay ends, in milliseconds of that clock.
    qint64 m_due = 0;
};

} // namespace plat
