#pragma once

#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

#include "config/keys.h"
#include "config/settings.h"
#include "model/window_key.h"

class ConfigStore;
class FloatWindow;
class QuoteTableModel;

// Owns every floating window: opens and closes them, binds each to its cell of the quote table's
// model, whose text, detail line and staleness it shows as they change, passes them the style,
// records their open state and position, and hides or shows them together.
class FloatManager final : public QObject {
    Q_OBJECT

public:
    static constexpr int PREVIEW_ALPHA = 70;

    // The model must outlive the manager.
    FloatManager(ConfigStore& config, const QuoteTableModel& model, QObject* parent = nullptr);
    ~FloatManager() override;

    bool hidden() const;
    bool preview() const;
    bool is_open(const WindowKey& key) const;
    QList<WindowKey> open_keys() const;

    void set_preview(bool enabled);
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

    struct OpenWindow {
        WindowKey key;
        std::unique_ptr<FloatWindow> window;
        // The model's cell of the key, -1 while the table has none. While the cell opens no
        // window (a profit of a stock no longer held) or there is none, the window shows the
        // placeholder.
        int row = -1;
        int column = -1;
    };

    void _on_config_changed(Key key);
    // Opens, closes and moves windows to match their records.
    void _follow_window_records();
    void _apply_style();
    // Binds every window to its cell, once the model's rows or columns changed: a window whose
    // stock came or went shows its cell or the placeholder.
    void _bind_windows();
    void _bind(OpenWindow& open);
    QModelIndex _cell(const OpenWindow& open) const;
    void _index_rows();
    void _on_cells_changed(const QModelIndex& top_left, const QModelIndex& bottom_right,
                           const QList<int>& roles);
    // Writes what the window's cell holds: its text, its detail line, its staleness.
    void _show_cell(OpenWindow& open, bool text, bool detail, bool style);
    OpenWindow* _find(const WindowKey& key);
    const OpenWindow* _find(const WindowKey& key) const;
    void _show(FloatWindow& window);
    void _on_moved(const WindowKey& key, int x, int y);
    // Where a new window of this height goes when it has no place of its own.
    QPoint _default_position(int height) const;
    // Whether the window's cell is there and names it.
    bool _shows_cell(const OpenWindow& open) const;
    FloatStyle _effective_style(const OpenWindow& open) const;
    const QIcon& _window_icon();

    ConfigStore& _config;
    const QuoteTableModel& _model;
    // In the order of opening.
    std::vector<OpenWindow> _windows;
    // The keys of _windows, for is_open: the table asks it for every cell after every change,
    // which with thousands of windows must not be a walk over all of them.
    QSet<WindowKey> _open_index;
    // The model's rows that hold a cell of an open window: most rows have none, and most changes
    // concern no window.
    QSet<int> _rows_with_windows;
    // Made from the application's icon when the first window opens.
    QIcon _small_icon;
    // The boss key's state: every start shows the windows, whatever it was at the end of the
    // last run.
    bool _hidden = false;
    bool _preview = false;
};
