#pragma once

#include <QDateTime>
#include <QTimeZone>

#include "base/clock.h"

// A clock that stands still until the test moves it. Given a zone, it is the clock of a computer
// in that zone, whatever the zone of the process.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime now = {}) : _now(std::move(now)) {}
    QDateTime now() const override { return _now; }
    QDateTime local_time(const QDateTime& instant) const override {
        return _zone.isValid() ? instant.toTimeZone(_zone) : Clock::local_time(instant);
    }
    void set(const QDateTime& now) { _now = now; }
    void set_zone(const QTimeZone& zone) { _zone = zone; }

private:
    QDateTime _now;
    QTimeZone _zone;
};
