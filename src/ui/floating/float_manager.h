#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "config/keys.h"
#include "config/settings.h"
#include "market/quote.h"
#include "ui/floating/window_key.h"

class ConfigStore;
class FloatWindow;
class HoldingProfits;

// Owns every floating window: opens and closes them, feeds them quotes and style, records
// their open state and position, and hides or shows them together. Follows the stored style,
// display names and holdings as they change.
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

    void set_preview(bool enabled);
    void set_quotes(const QuoteSnapshot& quotes);
    // Dims the windows of the stocks in scope and ends their details with the marker that says
    // where the values stopped; none undims. Called again while stale, it follows a change of
    // the scope.
    void set_stale(std::optional<QString> marker);
    // Which stocks a stale marker concerns: those whose values are meant to be live. All of
    // them until set.
    void set_stale_scope(std::function<bool(const QString&)> in_scope);
    // Flashes the shown windows of one stock, as a newly opened one does.
    void flash_stock(const QString& code);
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

private:
    friend class FloatManagerTest;

    using OpenWindow = std::pair<WindowKey, std::unique_ptr<FloatWindow>>;

    void _on_config_changed(Key key);
    // Opens, closes and moves windows to match their records.
    void _follow_window_records();
    void _apply_style();
    // Writes every window's text and detail again.
    void _refresh_texts();
    FloatWindow* _find(const WindowKey& key) const;
    void _show(FloatWindow& window);
    void _on_moved(const WindowKey& key, int x, int y);
    // Where a new window of this height goes when it has no place of its own.
    QPoint _default_position(int height) const;
    FloatStyle _effective_style(const QString& code) const;
    // Whether the stale marker is up for this stock.
    bool _shows_stale(const QString& code) const;
    QString _text_for(const WindowKey& key, const HoldingProfits& profits) const;
    QString _detail_for(const WindowKey& key, const HoldingProfits& profits) const;
    const QIcon& _window_icon();

    ConfigStore& _config;
    // In the order of opening.
    std::vector<OpenWindow> _windows;
    // The keys of _windows, for is_open: the table asks it for every cell after every change,
    // which with thousands of windows must not be a walk over all of them.
    QSet<WindowKey> _open_index;
    QuoteSnapshot _quotes;
    // Made from the application's icon when the first window opens.
    QIcon _small_icon;
    bool _hidden;
    bool _preview = false;
    std::optional<QString> _stale_marker;
    std::function<bool(const QString&)> _stale_scope;
};
