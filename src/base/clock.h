#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// Where "now" comes from; tests replace it to check schedule decisions at exact instants.
class Clock {
public:
    virtual ~Clock() = default;
    // The current instant, in any zone: the market's sessions are judged in
    // China time and the status shows the computer's local time, each converted from it.
    virtual QDateTime now() const = 0;
    // The instant as the computer's local time, the one the user reads.
    virtual QDateTime local_time(const QDateTime& instant) const { return instant.toLocalTime(); }
};

// The computer's clock, read in UTC.
const Clock& system_clock();

// The exchanges keep China Standard Time: UTC+8 all year, no daylight saving.
inline constexpr int CHINA_UTC_OFFSET_SEC = 8 * 3600;

// The same instant as a China date and time.
QDateTime to_china_time(const QDateTime& instant);
// The instant at a China date and time.
QDateTime china_date_time(QDate date, QTime time);
