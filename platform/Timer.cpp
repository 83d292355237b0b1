#include "platform/Timer.h"

#include "platform/Application.h"

#include <QList>
#include <QTimer>

namespace plat {

namespace {

struct ManualClock {
    bool on = false;
    qint64 now = 0;
    QList<Timer*> timers;
};

ManualClock& manual() {
    static ManualClock clock;
    return clock;
}

} // namespace

Timer::Timer(QObject* parent) : Timer(1000, parent) {}

Timer::Timer(int intervalMs, QObject* parent) : QObject(parent), m_timer(new QTimer(this)), m_interval(intervalMs) {
    m_timer->setSingleShot(false);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &Timer::timeout);
    manual().timers.append(this);
}

Timer::~Timer() {
    manual().timers.removeOne(this);
}

void Timer::setInterval(int ms) {
    // QTimer::setInterval would restart a running timer; keep the running delay instead.
    m_interval = ms;
}

void Timer::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        startRunning();
    else
        stopRunning();
}

void Timer::startRunning() {
    // An interval of zero or less never fires, as with the class library's timer.
    if (m_interval <= 0) {
        m_timer->stop();
        return;
    }
    if (manual().on) {
        m_timer->stop();
        m_due = manual().now + m_interval;
    } else {
        m_timer->start(m_interval);
    }
}

void Timer::stopRunning() {
    m_timer->stop();
}

void Timer::setManualClock(bool on) {
    ManualClock& clock = manual();
    if (clock.on == on)
        return;
    clock.on = on;
    for (Timer* t : clock.timers)
        if (t->m_enabled)
            t->startRunning();
}

bool Timer::manualClock() {
    return manual().on;
}

void Timer::advance(int ms) {
    ManualClock& clock = manual();
    if (!clock.on || ms < 0)
        return;
    const qint64 end = clock.now + ms;
    for (;;) {
        // The next timer to fire; handlers may stop, start or delete timers, so the list is read afresh.
        Timer* next = nullptr;
        for (Timer* t : clock.timers)
            if (t->m_enabled && t->m_interval > 0 && t->m_due <= end && (!next || t->m_due < next->m_due))
                next = t;
        if (!next)
            break;
        clock.now = next->m_due;
        next->m_due += next->m_interval;
        // As from the event loop: an exception that escapes the handler goes to the default error box.
        try {
            emit next->timeout();
        } catch (...) {
            handleException();
        }
    }
    clock.now = end;
}

} // namespace plat
