#pragma once

#include <QDateTime>

// Where "now" comes from; tests replace it to check schedule decisions at exact instants.
class Clock {
public:
    virtual ~Clock() = default;
    // Local wall-clock date and time.
    virtual QDateTime now() const = 0;
};

// The computer's local clock.
const Clock& system_clock();
