#include "market/price_alerts.h"

#include <cmath>

#include "config/store.h"
#include "market/name_text.h"
#include "market/quote.h"

namespace {

// Prices and levels are given in cents; a float's last bit must not decide "at the level".
constexpr double PRICE_TOLERANCE = 1e-6;

// Two decimals for prices in cents, three for those of funds.
QString level_text(double level) {
    QString text = QString::number(level, 'f', 3);
    return text.endsWith(u'0') ? text.chopped(1) : text;
}

// The provider's price as a number; none for a text that is not a positive price (a stock
// without trades can report 0).
std::optional<double> price_of(const Quote& quote) {
    bool ok = false;
    const double price = quote.price.trimmed().toDouble(&ok);
    return ok && std::isfinite(price) && price > 0 ? std::optional<double>(price) : std::nullopt;
}

}  // namespace

QString alert_text(const QString& name, const FiredAlert& alert) {
    return QStringLiteral("%1 现价 %2，%3 %4")
        .arg(isolated(name), cut_for_display(alert.price),
             alert.side == AlertSide::above ? QStringLiteral("高于") : QStringLiteral("低于"),
             level_text(alert.level));
}

QString alerts_message(const QStringList& texts) {
    if (texts.size() == 1) {
        return texts.first();
    }
    QStringList lines = texts.mid(0, MAX_ALERT_LINES);
    if (texts.size() > MAX_ALERT_LINES) {
        lines.append(QStringLiteral("…"));
    }
    return QStringLiteral("%1 条价格提醒：\n").arg(texts.size()) + lines.join(u'\n');
}

PriceAlerts::PriceAlerts(ConfigStore& config) : _config(config) {}

AlertLevels PriceAlerts::levels(const QString& code) const {
    return _config.alert_levels(code);
}

void PriceAlerts::set_levels(const QString& code, const AlertLevels& levels) {
    _arm(code);
    _config.set_alert_levels(code, levels);
}

void PriceAlerts::forget(const QString& code) {
    _arm(code);
    _config.remove_alerts(code);
}

void PriceAlerts::_arm(const QString& code) {
    _disarmed.erase({code, AlertSide::above});
    _disarmed.erase({code, AlertSide::below});
}

bool PriceAlerts::_fires(const QString& code, AlertSide side, bool reached, bool back_across) {
    const SideOfStock entry{code, side};
    if (back_across) {
        _disarmed.erase(entry);
    }
    if (!reached || _disarmed.count(entry) > 0) {
        return false;
    }
    _disarmed.insert(entry);
    return true;
}

std::vector<FiredAlert> PriceAlerts::check(const QuoteSnapshot& quotes) {
    std::vector<FiredAlert> fired;
    // Most watch lists have no levels at all: every reply would look each stock up for nothing.
    if (!_config.has_alerts()) {
        return fired;
    }
    const QStringList watched = _config.stocks();
    for (const Quote& quote : quotes) {
        if (!watched.contains(quote.code)) {
            continue;
        }
        const AlertLevels stock_levels = levels(quote.code);
        if (stock_levels.empty()) {
            continue;
        }
        const std::optional<double> price = price_of(quote);
        if (!price) {
            continue;
        }
        if (const std::optional<double> above = stock_levels.above;
            above && _fires(quote.code, AlertSide::above, *price >= *above - PRICE_TOLERANCE,
                            *price < *above * (1 - REARM_MARGIN))) {
            fired.push_back({quote.code, AlertSide::above, *above, quote.price});
        }
        if (const std::optional<double> below = stock_levels.below;
            below && _fires(quote.code, AlertSide::below, *price <= *below + PRICE_TOLERANCE,
                            *price > *below * (1 + REARM_MARGIN))) {
            fired.push_back({quote.code, AlertSide::below, *below, quote.price});
        }
    }
    return fired;
}
