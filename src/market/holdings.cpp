#include "market/holdings.h"

#include "config/store.h"
#include "market/codes.h"

QStringList stock_window_fields() {
    return FIELD_ORDER + PROFIT_FIELDS;
}

QString currency_of(const QString& code) {
    switch (market_of(code).value_or(Market::China)) {
        case Market::HongKong:
            return QStringLiteral("HKD");
        case Market::US:
            return QStringLiteral("USD");
        case Market::China:
            break;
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
    return CURRENCIES.contains(currency) ? std::optional<QString>(currency) : std::nullopt;
}

std::optional<Decimal> today_profit(const Quote& quote, const Holding& holding) {
    const std::optional<Decimal> change = Decimal::parse(quote.change);
    if (!change) {
        return std::nullopt;
    }
    return (*change * holding.shares).to_cents();
}

std::optional<Decimal> position_profit(const Quote& quote, const Holding& holding) {
    const std::optional<Decimal> price = Decimal::parse(quote.price);
    // A stock without a trade today can report a price of 0.
    if (!holding.cost || !price || *price <= Decimal()) {
        return std::nullopt;
    }
    return ((*price - *holding.cost) * holding.shares).to_cents();
}

HoldingProfits::HoldingProfits(const ConfigStore& config, const QuoteSnapshot& quotes)
    : _config(config), _quotes(quotes) {
    for (const QString& code : config.stocks()) {
        if (is_market_code(code) && !_held.contains(code) && config.holding(code)) {
            _held.append(code);
        }
    }
}

QStringList HoldingProfits::currencies() const {
    QStringList held;
    for (const QString& currency : CURRENCIES) {
        for (const QString& code : _held) {
            if (currency_of(code) == currency) {
                held.append(currency);
                break;
            }
        }
    }
    return held;
}

std::optional<Decimal> HoldingProfits::_profit(const QString& code, const QString& field) const {
    const Quote* quote = _quotes.find(code);
    const std::optional<Holding> holding = _config.holding(code);
    if (quote == nullptr || !holding) {
        return std::nullopt;
    }
    if (field == QLatin1String("today_pl")) {
        return today_profit(*quote, *holding);
    }
    if (field == QLatin1String("position_pl")) {
        return position_profit(*quote, *holding);
    }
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
    for (const QString& code : _held) {
        if (currency_of(code) != currency) {
            continue;
        }
        if (const std::optional<Decimal> profit = _profit(code, field)) {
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
    return QStringLiteral("%1 · %2 只持仓")
        .arg(field_label(field))
        .arg(total(currency, field).parts);
}
