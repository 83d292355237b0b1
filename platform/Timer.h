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

    void setInterval(int ms);
    int interval() const { return m_interval; }

    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }

    void start() { setEnabled(true); }
    void stop() { setEnabled(false); }

signals:
    void timeout();

private:
    QTimer* m_timer;
    int m_interval = 1000;
    bool m_enabled = false;
};

} // namespace plat
