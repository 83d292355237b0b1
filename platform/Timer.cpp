#include "platform/Timer.h"

#include <QTimer>

namespace plat {

Timer::Timer(QObject* parent) : Timer(1000, parent) {}

Timer::Timer(int intervalMs, QObject* parent) : QObject(parent), m_timer(new QTimer(this)), m_interval(intervalMs) {
    m_timer->setSingleShot(false);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &Timer::timeout);
}

void Timer::setInterval(int ms) {
    // QTimer::setInterval would restart a running timer; keep the running delay instead.
    m_interval = ms;
}

void Timer::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // An interval of zero or less never fires, as with the class library's timer.
    if (enabled && m_interval > 0)
        m_timer->start(m_interval);
    else
        m_timer->stop();
}

} // namespace plat
