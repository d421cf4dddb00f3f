#pragma once

#include <QList>
#include <QObject>

#include "core/quote.h"
#include "ui/window_key.h"

class ConfigStore;
class FloatWindow;

// Owns every floating window: opens and closes them, feeds them quotes and style, records
// their open state and position, and hides or shows them together.
class FloatManager final : public QObject {
    Q_OBJECT

public:
    static constexpr int PREVIEW_ALPHA = 70;

    explicit FloatManager(ConfigStore& config, QObject* parent = nullptr);
    ~FloatManager() override;

    bool hidden() const;
    bool preview() const;
    bool is_open(const WindowKey& key) const;
    QList<WindowKey> open_keys() const;

    void apply_style();
    void set_preview(bool enabled);
    void set_quotes(const QuoteSnapshot& quotes);
    bool toggle(const WindowKey& key);
    void open(const WindowKey& key, bool flash = false);
    void close(const WindowKey& key);
    void close_all();
    void hide_all();
    void restore_all();
    bool toggle_visibility();
    void restore();

signals:
    void changed();
    void hidden_changed(bool hidden);
};
