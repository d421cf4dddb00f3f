#include "base/decimal.h"

#include <array>

#include "base/decimal_digits.h"

namespace {

// Integer digits a parsed text may have: far beyond any price, far below the type's limit.
constexpr int MAX_INTEGER_DIGITS = 18;
// The 39 digits of the largest units, their separators, the point and the sign.
constexpr std::size_t MONEY_TEXT_ROOM = 64;

}  // namespace

Decimal Decimal::whole(std::int64_t number) {
    Units units = number;
    for (int place = 0; place < PLACES; ++place) {
        units *= 10;
    }
    return from_units(units);
}

std::optional<Decimal> Decimal::parse(QStringView text) {
    text = text.trimmed();
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+')) {
        text = text.mid(1);
    }
    const qsizetype point = text.indexOf(u'.');
    const QStringView integer = point < 0 ? text : text.left(point);
    const QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    // One side of the point may be empty, so "5." and ".5" pass while "." and "-" do not. Eighteen
    // digits and four places stay below 10^22, well within 128 bits.
    if ((integer.isEmpty() && fraction.isEmpty()) || integer.size() > MAX_INTEGER_DIGITS) {
        return std::nullopt;
    }
    const std::optional<Units> units = scaled_digits<Units>(integer, fraction, PLACES);
    if (!units) {
        return std::nullopt;
    }
    return from_units(negative ? -*units : *units);
}

Decimal Decimal::to_cents() const {
    constexpr Units step = 100;  // ten-thousandths per cent
    const Units magnitude = _units < 0 ? -_units : _units;
    // Half a step is added before the division cuts off: 12350 (1.2350) gives 12400, and 12349
    // gives 12300.
    const Units rounded = (magnitude + step / 2) / step * step;
    return from_units(_units < 0 ? -rounded : rounded);
}

QString Decimal::money_text() const {
    const Units cents = to_cents()._units / 100;
    Units magnitude = cents < 0 ? -cents : cents;
    // Written from the right, into room for the widest amount the units can hold: a table
    // shows hundreds of amounts at every refresh.
    std::array<char, MONEY_TEXT_ROOM> text{};
    auto start = text.end();
    const auto put = [&start](char ch) { *--start = ch; };
    const auto put_digit = [&put, &magnitude] {
        put(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    };
    put_digit();
    put_digit();
    put('.');
    int group = 0;
    do {
        if (group == 3) {
            put(',');
            group = 0;
        }
        put_digit();
        ++group;
    } while (magnitude > 0);
    if (cents != 0) {
        put(cents > 0 ? '+' : '-');
    }
    return QString::fromLatin1(&*start, text.end() - start);
}

QString Decimal::plain_text() const {
    Units magnitude = _units < 0 ? -_units : _units;
    QString fraction;
    for (int place = 0; place < PLACES; ++place) {
        fraction.prepend(QChar(u'0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    while (fraction.endsWith(u'0')) {
        fraction.chop(1);
    }
    QString integer;
    // Runs at least once, so that an amount below one keeps its leading zero, as in "0.5".
    do {
        integer.prepend(QChar(u'0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    const QString text = fraction.isEmpty() ? integer : integer + QLatin1Char('.') + fraction;
    return _units < 0 ? QStringLiteral("-") + text : text;
}
