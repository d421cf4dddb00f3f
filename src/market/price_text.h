#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Prices as exact whole numbers of their last decimal, so that rounding follows the decimal
// digits the provider wrote and never a binary fraction.

// A plain decimal ("12.3450", "-0.5") as a whole number of 10^-decimals, rounded half away from
// zero; none for any other text or for more than ten digits before the point.
std::optional<qint64> scaled_decimal(QStringView text, int decimals);
// The whole number of 10^-decimals written with exactly that many decimals: 1230, 2 -> "12.30".
QString decimal_text(qint64 scaled, int decimals);

// The most decimals a provider writes a price with.
inline constexpr int MAX_PRICE_DECIMALS = 4;

// The decimals the first source writes the prices of a code with, its price standing at `price`:
// three for Hong Kong, for B shares and for mainland funds, ETFs and bonds; four for a US stock
// under one dollar, quoted in hundredths of a cent; two for everything else.
int price_decimals(const QString& code, QStringView price);

// Change and change percent of a price against the previous close, both at the price's scale,
// written as the first source writes them: the change with the price's decimals, the percent
// with two; none without a previous close above zero.
struct PriceChange {
    QString change;
    QString change_pct;
};
std::optional<PriceChange> price_change(qint64 price, qint64 prev_close, int decimals);
