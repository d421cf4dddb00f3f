#pragma once

#include <QDateTime>

#include "core/clock.h"

// A clock that stands still until the test moves it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime now = {}) : _now(std::move(now)) {}
    QDateTime now() const override { return _now; }
    void set(const QDateTime& now) { _now = now; }

private:
    QDateTime _now;
};
