/*
 * Provides one shared clock that reads the local time at each call.
 */
#include "core/clock.h"

namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

}  // namespace

const Clock& system_clock() {
    static const SystemClock clock;
    return clock;
}
