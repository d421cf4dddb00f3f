/*
 * Moves what is stored about one stock out of the settings, the alerts and the window manager into
 * a value, and writes it back on undo. Taking reads each part before removing it; putting back
 * writes only the parts the stock had.
 */
#include "ui/removed_stock.h"

#include "config/store.h"
#include "market/holdings.h"
#include "market/price_alerts.h"
#include "market/quote.h"
#include "ui/floating/float_manager.h"

// The window records are removed after the loop has closed the windows, because closing writes a
// record and would bring one back.
RemovedStock RemovedStock::take(const QString& code, int row, ConfigStore& config,
                                FloatManager& manager, PriceAlerts& alerts) {
    RemovedStock removed;
    removed._code = code;
    removed._row = row;
    removed._alias = config.alias(code);
    removed._alerts = alerts.levels(code);
    removed._holding = config.holding(code);
    for (const QString& field_name : stock_window_fields()) {
        const WindowKey key{code, field_name};
        // Asked before the close, which would change the answer.
        const bool was_open = manager.is_open(key);
        // Closing writes the window's place to its record, which is what comes back.
        manager.close(key);
        WindowRecord record = config.window_record(key_to_config(key));
        record.open = was_open;
        // A window that was closed and has no stored place leaves nothing to bring back.
        if (was_open || record.position) {
            removed._windows.push_back({key, record});
        }
    }
    // The records go too, so a stock added again opens its windows afresh.
    config.remove_window_records(
        [&code](const QString& key_text) { return key_from_config(key_text).code == code; });
    config.remove_alias(code);
    config.remove_holding(code);
    alerts.forget(code);
    return removed;
}

void RemovedStock::put_back(ConfigStore& config, FloatManager& manager, PriceAlerts& alerts) const {
    if (_alias) {
        config.set_alias(_code, *_alias);
    }
    if (!_alerts.empty()) {
        alerts.set_levels(_code, _alerts);
    }
    if (_holding) {
        config.set_holding(_code, *_holding);
    }
    for (const Window& window : _windows) {
        const QString key_text = key_to_config(window.key);
        // A closed window gets its record back without being opened.
        if (!window.record.open) {
            config.set_window_open(key_text, false);
        }
        // Before the opening, which reads the place from the record.
        if (window.record.position) {
            config.set_window_position(key_text, *window.record.position);
        }
        if (window.record.open) {
            manager.open(window.key);
        }
    }
}
