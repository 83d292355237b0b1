#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace plat {

// Today and now for the whole program. Tests set a fixed moment, which then stays until reset().
class Clock {
public:
    static QDateTime now();
    static QDate today();
    static void setNow(const QDateTime& moment);
    static void reset();
    static bool isSet();
};

// Dates as the tables store them: "yyyy/MM/dd".
QString dateText(const QDate& date);
// Times of the count rows: "HH:mm:ss".
QString timeText(const QTime& time);

} // namespace plat
