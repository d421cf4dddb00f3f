#pragma once

#include <QString>
#include <QStringList>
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

// "{name} 现价 {price}，高于 {level}" (or 低于), the level with up to three decimals.
QString alert_text(const QString& name, const FiredAlert& alert);
// All alerts of one reply in one message: a single one as it is, several as
// "{n} 条价格提醒：" and one line each, at most MAX_ALERT_LINES and then "…".
inline constexpr int MAX_ALERT_LINES = 5;
QString alerts_message(const QStringList& texts);

// Price levels per stock, kept in the configuration, and which of them may fire. A level fires
// once when the price reaches it and is armed again only when the price is back on the other
// side by REARM_MARGIN of the level, so a price that wavers at the level does not fire all day.
// Arming lives in memory only: after a start every level is armed. Changes of levels stay in
// memory; the caller saves.
class PriceAlerts final {
public:
    static constexpr double REARM_MARGIN = 0.003;

    explicit PriceAlerts(ConfigStore& config);

    // The stored levels; a value that is not a number reads as unset.
    AlertLevels levels(const QString& code) const;
    // Replaces the stock's levels and arms both, so a level the price is already beyond fires
    // on the next reply. No level removes the stock's record; unknown members inside it stay.
    void set_levels(const QString& code, const AlertLevels& levels);
    void forget(const QString& code);

    // The levels of watched stocks reached by the quotes of a successful reply, in snapshot
    // order; levels left for a stock off the watch list stay quiet.
    std::vector<FiredAlert> check(const QuoteSnapshot& quotes);

private:
    using SideOfStock = std::pair<QString, AlertSide>;

    void _arm(const QString& code);
    // Whether the side fires now; disarms it when it does and re-arms it once the price is
    // back across the level by the margin.
    bool _fires(const QString& code, AlertSide side, bool reached, bool back_across);

    ConfigStore& _config;
    std::set<SideOfStock> _disarmed;
};
