#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

// An exact decimal amount in ten-thousandths, for money: binary floating point would show
// 0.1 + 0.2 as 0.30000000000000004 and let a sum of shown parts differ from the shown sum.
// 128 bits hold a price of 10^7 times 10^9 shares (10^20 ten-thousandths) and sums of millions
// of those without overflow.
class Decimal final {
public:
    static constexpr int PLACES = 4;

    constexpr Decimal() = default;
    static Decimal whole(std::int64_t number);
    // A plain decimal as the provider and the user write it: "1465.02", "-25.00", "+0.5", "3";
    // digits beyond the fourth decimal round half away from zero. None for any other text.
    static std::optional<Decimal> parse(QStringView text);

    Decimal operator+(Decimal other) const { return from_units(_units + other._units); }
    Decimal operator-(Decimal other) const { return from_units(_units - other._units); }
    Decimal operator*(std::int64_t factor) const { return from_units(_units * factor); }
    Decimal& operator+=(Decimal other) {
        _units += other._units;
        return *this;
    }
    friend bool operator==(Decimal, Decimal) = default;
    friend std::strong_ordering operator<=>(Decimal, Decimal) = default;

    // Rounded to two decimals, half away from zero.
    Decimal to_cents() const;
    // Two decimals, thousands grouped, a sign when not zero: "+1,234.00", "-56.00", "0.00".
    QString money_text() const;
    // As few decimals as the value needs: "1450.5", "1450", "0.0001".
    QString plain_text() const;

private:
    __extension__ typedef __int128 Units;

    static Decimal from_units(Units units) {
        Decimal value;
        value._units = units;
        return value;
    }

    Units _units = 0;
};
