/*
 * Supplies the current instant in UTC from one shared clock without state, and converts between
 * instants and China wall-clock time by a fixed offset.
 */
#include "base/clock.h"

namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

}  // namespace

const Clock& system_clock() {
    static const SystemClock clock;
    return clock;
}

QDateTime to_china_time(const QDateTime& instant) {
    // The date can change with the zone: 17:30 UTC becomes 01:30 of the next day.
    return instant.toOffsetFromUtc(CHINA_UTC_OFFSET_SEC);
}

QDateTime china_date_time(QDate date, QTime time) {
    return QDateTime(date, time, Qt::OffsetFromUTC, CHINA_UTC_OFFSET_SEC);
}
