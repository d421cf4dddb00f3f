/*
 * Does price arithmetic in whole numbers: scaled_decimal reads a text into units of its last
 * decimal, price_change subtracts and divides in those units, and decimal_text writes the result
 * back. The caller must pass the same number of decimals through all three, since a scaled number
 * doesn't carry its scale.
 */
#include "market/price_text.h"

#include "base/decimal_digits.h"
#include "market/codes.h"

namespace {

// Keeps the products inside qint64: ten digits with four decimals stay within 10^14, and the
// factor 10^4 in price_change and the doubling in rounded_quotient bring that to about 2 * 10^18,
// below the limit of about 9.2 * 10^18.
constexpr qsizetype MAX_WHOLE_DIGITS = 10;
constexpr int PERCENT_DECIMALS = 2;

qint64 power_of_ten(int exponent) {
    qint64 value = 1;
    for (int i = 0; i < exponent; ++i) {
        value *= 10;
    }
    return value;
}

// numerator / denominator rounded half away from zero; the denominator is above zero.
qint64 rounded_quotient(qint64 numerator, qint64 denominator) {
    const qint64 magnitude = numerator < 0 ? -numerator : numerator;
    // Doubling both sides adds the half without a fraction: 5 / 2 becomes (10 + 2) / 4 = 3. The
    // sign is put back afterwards, so -5 / 2 gives -3.
    const qint64 rounded = (magnitude * 2 + denominator) / (denominator * 2);
    return numerator < 0 ? -rounded : rounded;
}

}  // namespace

std::optional<qint64> scaled_decimal(QStringView text, int decimals) {
    // The sign is kept apart from the digits because a whole part of "0" can't carry it: "-0.5" at
    // two decimals is read as 50 and then negated to -50.
    const bool negative = text.startsWith(u'-');
    if (negative) {
        text = text.mid(1);
    }
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.left(point);
    const QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    // A text that starts with its point, such as ".5", has no whole part and is refused.
    if (whole.isEmpty() || whole.size() > MAX_WHOLE_DIGITS) {
        return std::nullopt;
    }
    const std::optional<qint64> value = scaled_digits<qint64>(whole, fraction, decimals);
    if (!value) {
        return std::nullopt;
    }
    return negative ? -*value : *value;
}

QString decimal_text(qint64 scaled, int decimals) {
    const qint64 unit = power_of_ten(decimals);
    // Divides the magnitude because -50 / 100 is 0 and would lose its minus: -50 at two decimals
    // gives "-0.50". The padding keeps inner zeros, so 1005 gives "10.05".
    const qint64 magnitude = scaled < 0 ? -scaled : scaled;
    QString text = QString::number(magnitude / unit);
    if (decimals > 0) {
        text += u'.' + QString::number(magnitude % unit).rightJustified(decimals, u'0');
    }
    return scaled < 0 ? u'-' + text : text;
}

int price_decimals(const QString& code, QStringView price) {
    if (market_of(code) == Market::HongKong || is_b_share(code)) {
        return 3;
    }
    if (market_of(code) == Market::US) {
        const std::optional<qint64> finest = scaled_decimal(price, MAX_PRICE_DECIMALS);
        // Compares in units of 10^-4: "0.8512" is 8512, below 10000, and gets four decimals, while
        // "1.0000" is 10000 and gets two. A price that can't be read also gets two.
        return finest && *finest < power_of_ten(MAX_PRICE_DECIMALS) ? MAX_PRICE_DECIMALS : 2;
    }
    const QString number = strip_prefix(code);
    // Shanghai: 5xxxxx funds and ETFs, 1xxxxx bonds. Shenzhen: 15, 16 and 18 funds, 10 to 14
    // bonds.
    const bool shanghai_fund_or_bond =
        code.startsWith(u"sh") && (number.startsWith(u'5') || number.startsWith(u'1'));
    // One leading digit covers all the Shenzhen ranges above, as 10 to 18 all start with 1.
    const bool shenzhen_fund_or_bond = code.startsWith(u"sz") && number.startsWith(u'1');
    return shanghai_fund_or_bond || shenzhen_fund_or_bond ? 3 : 2;
}

std::optional<PriceChange> price_change(qint64 price, qint64 prev_close, int decimals) {
    if (prev_close <= 0) {
        return std::nullopt;
    }
    const qint64 change = price - prev_close;
    // Two of the four powers of ten make it a percent and two keep its decimals; the price's own
    // scale cancels out. From 1200 to 1234 the change is 34, 340000 / 1200 rounds to 283, and the
    // text is "2.83".
    const qint64 pct = rounded_quotient(change * power_of_ten(PERCENT_DECIMALS + 2), prev_close);
    return PriceChange{decimal_text(change, decimals), decimal_text(pct, PERCENT_DECIMALS)};
}
