#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "base/decimal.h"
#include "config/settings.h"
#include "market/quote.h"

class ConfigStore;

// The profit fields of a held stock, after the display fields in the table; each also names a
// floating window of the stock and one of each currency's total.
inline const QStringList PROFIT_FIELDS = {"today_pl", "position_pl"};
// Every field a stock's floating windows can show: the display fields, then the profit ones.
QStringList stock_window_fields();
// The currencies of the markets, in the order in which totals are shown.
inline const QStringList CURRENCIES = {"CNY", "HKD", "USD"};

// The currency a code trades in: its market's, but for B shares and Hong Kong's RMB counters.
QString currency_of(const QString& code);
// The code under which a currency's totals name their floating windows: "total:CNY".
QString total_code(const QString& currency);
// The currency of such a code; none for a stock's code.
std::optional<QString> total_currency(const QString& code);

// Change times shares; none without a change that reads as a number or a price above zero.
std::optional<Decimal> today_profit(const Quote& quote, const Holding& holding);
// Price less cost, times shares; none without a cost or a price above zero.
std::optional<Decimal> position_profit(const Quote& quote, const Holding& holding);

// One profit field summed over the held stocks of one currency, from the parts as they are
// shown (in cents), so that the total is the sum of what the user reads.
struct ProfitTotal {
    Decimal sum;
    int parts = 0;
};

// The profits of the held stocks on the watch list, from one snapshot of quotes.
class HoldingProfits final {
public:
    HoldingProfits(const ConfigStore& config, const QuoteSnapshot& quotes);

    bool any() const { return !_held.isEmpty(); }
    bool holds(const QString& code) const { return _held.contains(code); }
    // The currencies held, in the order of CURRENCIES.
    QStringList currencies() const;
    // The shown profit of a stock: empty without a holding, PLACEHOLDER without the numbers.
    QString stock_text(const QString& code, const QString& field) const;
    ProfitTotal total(const QString& currency, const QString& field) const;
    // "CNY +1,234.00"; the currency and PLACEHOLDER while no part is known.
    QString total_text(const QString& currency, const QString& field) const;
    // What a total's window sums: "今日盈亏 · 3 只持仓".
    QString total_detail(const QString& currency, const QString& field) const;

private:
    std::optional<Decimal> _profit(const QString& code, const QString& field) const;

    const QuoteSnapshot& _quotes;
    // The watched stocks with a holding, read from the configuration once per snapshot.
    QHash<QString, Holding> _held;
};
