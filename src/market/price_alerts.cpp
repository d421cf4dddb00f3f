#include "market/price_alerts.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "config/store.h"
#include "market/quote.h"

namespace {

constexpr char ABOVE_KEY[] = "above";
constexpr char BELOW_KEY[] = "below";

// Prices and levels are given in cents; a float's last bit must not decide "at the level".
constexpr double PRICE_TOLERANCE = 1e-6;

std::optional<double> level_of(const Json& record, const char* key) {
    const Json& value = json_member(record, key);
    if (!value.is_number()) {
        return std::nullopt;
    }
    const double level = value.get<double>();
    return std::isfinite(level) ? std::optional<double>(level) : std::nullopt;
}

// A whole number of yuan is written as an integer, as a user would write it by hand.
Json level_json(double level) {
    const double rounded = std::round(level * 100) / 100;
    if (rounded == std::trunc(rounded) && std::abs(rounded) < 1e15) {
        return static_cast<std::int64_t>(rounded);
    }
    return rounded;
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
        .arg(name, cut_for_display(alert.price),
             alert.side == AlertSide::above ? QStringLiteral("高于") : QStringLiteral("低于"),
             QString::number(alert.level, 'f', 2));
}

PriceAlerts::PriceAlerts(ConfigStore& config) : _config(config) {}

AlertLevels PriceAlerts::levels(const QString& code) const {
    const Json& record = json_member(_config.object(Key::alerts), code.toStdString());
    return {level_of(record, ABOVE_KEY), level_of(record, BELOW_KEY)};
}

void PriceAlerts::set_levels(const QString& code, const AlertLevels& levels) {
    _arm(code);

    const std::string key = code.toStdString();
    const Json& stored = json_member(_config.object(Key::alerts), key);
    if (levels.empty() && stored.is_null()) {
        return;
    }
    Json& alerts = _config.object_to_change(Key::alerts);
    Json record = stored.is_object() ? stored : Json::object();
    const std::array<std::pair<const char*, std::optional<double>>, 2> sides = {{
        {ABOVE_KEY, levels.above},
        {BELOW_KEY, levels.below},
    }};
    for (const auto& [name, level] : sides) {
        if (level) {
            record[name] = level_json(*level);
        } else {
            record.erase(name);
        }
    }
    if (record.empty()) {
        alerts.erase(key);
    } else {
        alerts[key] = std::move(record);
    }
}

void PriceAlerts::forget(const QString& code) {
    _arm(code);
    if (_config.object(Key::alerts).contains(code.toStdString())) {
        _config.object_to_change(Key::alerts).erase(code.toStdString());
    }
}

void PriceAlerts::_arm(const QString& code) {
    _disarmed.erase({code, AlertSide::above});
    _disarmed.erase({code, AlertSide::below});
}

bool PriceAlerts::_fires(const QString& code, AlertSide side, bool reached) {
    const SideOfStock entry{code, side};
    if (!reached) {
        _disarmed.erase(entry);
        return false;
    }
    if (_disarmed.count(entry) > 0) {
        return false;
    }
    _disarmed.insert(entry);
    return true;
}

std::vector<FiredAlert> PriceAlerts::check(const QuoteSnapshot& quotes) {
    std::vector<FiredAlert> fired;
    // Most watch lists have no levels at all: every reply would look each stock up for nothing.
    if (_config.object(Key::alerts).empty()) {
        return fired;
    }
    for (const Quote& quote : quotes) {
        const AlertLevels stock_levels = levels(quote.code);
        if (stock_levels.empty()) {
            continue;
        }
        const std::optional<double> price = price_of(quote);
        if (!price) {
            continue;
        }
        if (stock_levels.above &&
            _fires(quote.code, AlertSide::above, *price >= *stock_levels.above - PRICE_TOLERANCE)) {
            fired.push_back({quote.code, AlertSide::above, *stock_levels.above, quote.price});
        }
        if (stock_levels.below &&
            _fires(quote.code, AlertSide::below, *price <= *stock_levels.below + PRICE_TOLERANCE)) {
            fired.push_back({quote.code, AlertSide::below, *stock_levels.below, quote.price});
        }
    }
    return fired;
}
