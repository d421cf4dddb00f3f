#pragma once

#include <QString>
#include <set>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "market/quote.h"

class ConfigStore;

enum class AlertSide { above, below };

// One level that the price has just reached.
struct FiredAlert {
    QString code;
    AlertSide side;
    double level;
    QString price;  // the provider's text

    friend bool operator==(const FiredAlert&, const FiredAlert&) = default;
};

// "{name} 现价 {price}，高于 {level}" (or 低于), the level with two decimals.
QString alert_text(const QString& name, const FiredAlert& alert);

// Price levels per stock, kept in the configuration, and which of them may fire. A level fires
// once when the price reaches it and is armed again when the price is back on the other side.
// Arming lives in memory only: after a start every level is armed. Changes of levels stay in
// memory; the caller saves.
class PriceAlerts final {
public:
    explicit PriceAlerts(ConfigStore& config);

    // The stored levels; a value that is not a number reads as unset.
    AlertLevels levels(const QString& code) const;
    // Replaces the stock's levels and arms both, so a level the price is already beyond fires
    // on the next reply. No level removes the stock's record; unknown members inside it stay.
    void set_levels(const QString& code, const AlertLevels& levels);
    void forget(const QString& code);

    // The levels reached by the quotes of a successful reply, in snapshot order.
    std::vector<FiredAlert> check(const QuoteSnapshot& quotes);

private:
    using SideOfStock = std::pair<QString, AlertSide>;

    void _arm(const QString& code);
    // Whether the side fires now; disarms it when it does and re-arms it once the price is
    // back on the other side.
    bool _fires(const QString& code, AlertSide side, bool reached);

    ConfigStore& _config;
    std::set<SideOfStock> _disarmed;
};
