/*
 * Finds the currency a watched stock trades in and works out what its holding earned, for one
 * stock or summed per currency. The constructor collects the holdings once; each text and total is
 * then computed on demand from them and the quote snapshot, which is kept by reference and must
 * outlive the object. Stock texts and totals share one per-stock calculation that rounds to cents
 * before anything is added. Missing numbers travel as empty optionals and turn into the
 * placeholder only where text is made.
 */
#include "market/holdings.h"

#include <algorithm>

#include "config/store.h"
#include "market/codes.h"

QStringList stock_window_fields() {
    return FIELD_ORDER + PROFIT_FIELDS;
}

QString currency_of(const QString& code) {
    switch (market_of(code).value_or(Market::China)) {
        case Market::HongKong:
            return is_rmb_counter(code) ? QStringLiteral("CNY") : QStringLiteral("HKD");
        case Market::US:
            return QStringLiteral("USD");
        case Market::China:
            break;
    }
    // B shares trade in foreign currency: Shanghai's in US dollars, Shenzhen's in Hong Kong
    // dollars. A code of no known market also gets this far, through the China default above.
    if (is_b_share(code)) {
        return code.startsWith(u"sh") ? QStringLiteral("USD") : QStringLiteral("HKD");
    }
    return QStringLiteral("CNY");
}

QString total_code(const QString& currency) {
    return QStringLiteral("total:") + currency;
}

std::optional<QString> total_currency(const QString& code) {
    const QLatin1String prefix("total:");
    if (!code.startsWith(prefix)) {
        return std::nullopt;
    }
    const QString currency = code.mid(prefix.size());
    // The rest must be a listed currency: "total:CNY" gives CNY, "total:" and "total:EUR" give
    // none.
    return CURRENCIES.contains(currency) ? std::optional<QString>(currency) : std::nullopt;
}

namespace {

// The price as a number; none for one that is not above zero: a stock without a trade today
// can report 0, and its change beside it is then no move of the price.
std::optional<Decimal> traded_price(const Quote& quote) {
    const std::optional<Decimal> price = Decimal::parse(quote.price);
    return price && *price > Decimal() ? price : std::nullopt;
}

}  // namespace

std::optional<Decimal> today_profit(const Quote& quote, const Holding& holding) {
    const std::optional<Decimal> change = Decimal::parse(quote.change);
    if (!change || !traded_price(quote)) {
        return std::nullopt;
    }
    return (*change * holding.shares).to_cents();
}

std::optional<Decimal> position_profit(const Quote& quote, const Holding& holding) {
    const std::optional<Decimal> price = traded_price(quote);
    if (!holding.cost || !price) {
        return std::nullopt;
    }
    // At a price of 10.50 and a cost of 9.80, 300 shares give 0.70 * 300 = 210.00.
    return ((*price - *holding.cost) * holding.shares).to_cents();
}

HoldingProfits::HoldingProfits(const ConfigStore& config, const QuoteSnapshot& quotes)
    : _quotes(quotes) {
    for (const QString& code : config.stocks()) {
        // A rejected code never enters the hash, so holds() denies it and no total counts it.
        if (!is_market_code(code) || _held.contains(code)) {
            continue;
        }
        if (const std::optional<Holding> holding = config.holding(code)) {
            _held.insert(code, *holding);
        }
    }
}

QStringList HoldingProfits::currencies() const {
    QStringList held;
    // The outer loop runs over CURRENCIES because the hash has no dependable order.
    for (const QString& currency : CURRENCIES) {
        if (std::any_of(_held.keyBegin(), _held.keyEnd(),
                        [&](const QString& code) { return currency_of(code) == currency; })) {
            held.append(currency);
        }
    }
    return held;
}

std::optional<Decimal> HoldingProfits::_profit(const QString& code, const QString& field) const {
    const Quote* quote = _quotes.find(code);
    const auto holding = _held.constFind(code);
    if (quote == nullptr || holding == _held.cend()) {
        return std::nullopt;
    }
    if (field == QLatin1String("today_pl")) {
        return today_profit(*quote, holding.value());
    }
    if (field == QLatin1String("position_pl")) {
        return position_profit(*quote, holding.value());
    }
    // An unknown field reads as a missing number: stock_text shows the placeholder and a total
    // gets no parts.
    return std::nullopt;
}

QString HoldingProfits::stock_text(const QString& code, const QString& field) const {
    if (!holds(code)) {
        return {};
    }
    const std::optional<Decimal> profit = _profit(code, field);
    return profit ? profit->money_text() : QString::fromLatin1(PLACEHOLDER);
}

ProfitTotal HoldingProfits::total(const QString& currency, const QString& field) const {
    ProfitTotal total;
    for (auto code = _held.keyBegin(); code != _held.keyEnd(); ++code) {
        if (currency_of(*code) != currency) {
            continue;
        }
        if (const std::optional<Decimal> profit = _profit(*code, field)) {
            // A stock without a known profit is skipped and not counted, so parts tells an unknown
            // total from a real sum of zero.
            total.sum += *profit;
            ++total.parts;
        }
    }
    return total;
}

QString HoldingProfits::total_text(const QString& currency, const QString& field) const {
    const ProfitTotal sum = total(currency, field);
    return currency + QLatin1Char(' ') +
           (sum.parts > 0 ? sum.sum.money_text() : QString::fromLatin1(PLACEHOLDER));
}

QString HoldingProfits::total_detail(const QString& currency, const QString& field) const {
    // The count is of stocks with a known profit: of three CNY holdings, one without a cost,
    // position_pl reports 2.
    return QStringLiteral("%1 · %2 只持仓")
        .arg(field_label(field))
        .arg(total(currency, field).parts);
}
