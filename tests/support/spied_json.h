#pragma once

#include <QVariant>

#include "core/store.h"

// The Json argument of a signal as QSignalSpy keeps it. QVariant::value<Json>() would make Qt
// look for a QDebug printer of Json, trying Json's conversions to every printable type; with the
// Windows headers one of them is MSG, which is incomplete there, and the test would not build.
// The spy's variant holds the signal's own Json, so it is read in place.
inline const Json& spied_json(const QVariant& argument) {
    return *static_cast<const Json*>(argument.constData());
}
