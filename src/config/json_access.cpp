/*
 * Reads typed values out of JSON, testing the type before each get so that a wrong one gives a
 * fallback or none instead of an exception. json_member returns null for a missing key, which
 * these reads accept.
 */
#include "config/json_access.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

bool json_bool(const Json& value, bool fallback) {
    return value.is_boolean() ? value.get<bool>() : fallback;
}

// Drops the fraction towards zero and clamps before the cast, which would be undefined out of
// range: 3.9 gives 3, -3.9 gives -3, 1e20 the largest int.
int json_int(const Json& value, int fallback) {
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    if (value.is_number_integer() || value.is_number_unsigned() || value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number)) {
            return static_cast<int>(std::clamp(std::trunc(number), lowest, highest));
        }
    }
    return fallback;
}

QString json_string(const Json& value, const QString& fallback) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : fallback;
}

// Unsigned comes first because is_number_integer is true for it too, and a huge unsigned value
// read as int64 could turn negative.
std::optional<int> json_exact_int(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return static_cast<int>(number);
        }
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max()) {
            return static_cast<int>(number);
        }
    }
    return std::nullopt;
}

const Json& json_member(const Json& object, const std::string& key) {
    // Static, so the returned reference outlives the call. A found value is a reference into
    // `object` and lasts only as long as that entry does.
    static const Json null_value;
    if (!object.is_object()) {
        return null_value;
    }
    auto found = object.find(key);
    return found == object.end() ? null_value : *found;
}
