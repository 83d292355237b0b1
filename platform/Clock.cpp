/*
 * Serves now() and today() from one program-wide fixed moment while it holds a valid time, else
 * from the system clock; setNow stores that moment and reset() makes it invalid again.
 */
#include "platform/Clock.h"

namespace plat {

namespace {
QDateTime& fixedMoment() {
    static QDateTime moment;
    return moment;
}
} // namespace

QDateTime Clock::now() {
    const QDateTime& fixed = fixedMoment();
    return fixed.isValid() ? fixed : QDateTime::currentDateTime();
}

QDate Clock::today() {
    return now().date();
}

void Clock::setNow(const QDateTime& moment) {
    // Passing an invalid moment here acts as reset().
    fixedMoment() = moment;
}

void Clock::reset() {
    fixedMoment() = QDateTime();
}

bool Clock::isSet() {
    return fixedMoment().isValid();
}

QString dateText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

QString timeText(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace plat
