#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "config/settings.h"
#include "model/window_key.h"

class ConfigStore;
class FloatManager;
class PriceAlerts;

// Everything that goes with a stock when it leaves the watch list, kept so that the removal can
// be undone: its place in the list, its display name, its price levels, its holding and its
// floating windows. Whatever else comes to belong to a stock joins here.
class RemovedStock final {
public:
    // Closes the stock's windows and removes its display name, levels, holding and window
    // records, keeping what they held. The watch list itself is the caller's.
    static RemovedStock take(const QString& code, int row, ConfigStore& config,
                             FloatManager& manager, PriceAlerts& alerts);

    // Writes the records back and reopens the windows that were open, where they stood.
    void put_back(ConfigStore& config, FloatManager& manager, PriceAlerts& alerts) const;

    const QString& code() const { return _code; }
    int row() const { return _row; }

private:
    struct Window {
        WindowKey key;
        WindowRecord record;
    };

    QString _code;
    int _row = 0;
    std::optional<QString> _alias;
    AlertLevels _alerts;
    std::optional<Holding> _holding;
    std::vector<Window> _windows;
};
