#pragma once

#include <QStringView>
#include <optional>

// The unsigned digits of a plain decimal, split at its point, as a whole number of
// 10^-decimals: digits beyond the last kept decimal round half away from zero, so the caller
// applies the sign afterwards. None when either part holds anything but the digits 0 to 9.
template <typename Whole>
std::optional<Whole> scaled_digits(QStringView integer, QStringView fraction, int decimals) {
    const auto digit = [](QChar ch) -> std::optional<int> {
        if (ch < u'0' || ch > u'9') {
            return std::nullopt;
        }
        return ch.unicode() - u'0';
    };
    Whole value = 0;
    for (const QChar ch : integer) {
        const std::optional<int> next = digit(ch);
        if (!next) {
            return std::nullopt;
        }
        value = value * 10 + *next;
    }
    bool round_up = false;
    for (qsizetype place = 0; place < fraction.size(); ++place) {
        const std::optional<int> next = digit(fraction[place]);
        if (!next) {
            return std::nullopt;
        }
        if (place < decimals) {
            value = value * 10 + *next;
        } else if (place == decimals) {
            round_up = *next >= 5;
        }
    }
    for (qsizetype place = fraction.size(); place < decimals; ++place) {
        value *= 10;
    }
    return round_up ? value + 1 : value;
}
