#pragma once

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <vector>

#include "config/keys.h"
#include "market/quote.h"
#include "ui/floating/window_key.h"
#include "ui/notifier.h"
#include "ui/quote_table.h"
#include "ui/removed_stock.h"

class ConfigStore;
class FloatManager;
class PriceAlerts;
class QAction;
class QCloseEvent;
class QTimer;
class QToolBar;
class QuoteFreshness;
class QuoteMonitor;
class StockLookup;
class TrayIcon;
class UndoOffer;

// The program's one regular window: the watch list, the live quote table and the editing of
// display names, price levels and holdings. While a stock is held the table adds its profits
// and, below the stocks, one row of totals per currency. Its toolbar and the tray's menu ask for
// the rest, which the application's controllers do. Closing it hides it while the tray icon is
// shown; without one it asks to quit, so that the program is never left running out of reach.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(ConfigStore& config, QuoteMonitor& monitor, FloatManager& manager,
               PriceAlerts& alerts, TrayIcon& tray, QWidget* parent = nullptr);

    // Tells the user in this window's status bar, a tray balloon or both.
    Notifier& notifier() { return _notifier; }
    // Hides the window and the panels open over it, which come back with it.
    void hide_with_dialogs();
    // Where the window stands (top-left of its frame) and its inside's size, shown or not.
    QRect place() const;
    // Puts the window at a place kept from an earlier run, before it is first shown.
    void set_place(const QRect& place);
    // A dialog about to show while this window is out of sight goes to the middle of the
    // screen where the window was, not where the pointer happens to be.
    void centre_while_hidden(QWidget& dialog) const;

signals:
    // The toolbar's button that hides or restores the floating windows, as the boss key does.
    void boss_key_requested();
    void float_settings_requested();
    void app_settings_requested();
    // The window was closed while no tray icon could bring it back.
    void quit_requested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _build_toolbar();
    void _build_central();
    void _connect_tray();
    void _connect_signals();

    void _sync_stocks();
    void _rebuild_table();
    void _show_unshown_quotes();
    void _on_quotes_updated(const QuoteSnapshot& quotes);
    void _write_stocks();
    void _on_save_failed(const QString& reason);
    void _on_config_changed(Key key);
    // Takes the watch list as the file now has it, closing the windows of stocks it dropped.
    void _follow_stored_stocks();

    void _on_add_stock(const QString& code);
    void _remove_selected();
    void _put_back(const std::vector<RemovedStock>& removed);
    // The alias when one is set, else the provider's name, else the code.
    QString _display_name(const QString& code) const;
    void _on_cell_double_clicked(int row, int column);

    void _on_table_menu(const QPoint& position);
    void _edit_alias(const QString& code);
    void _edit_alerts(const QString& code);
    void _edit_holding(const QString& code);
    bool _marks_stale(const QString& code) const;
    void _show_staleness();
    void _paint_stale_values();

    void _on_hidden_changed(bool hidden);
    void _toggle_main();
    void _show_main();

    ConfigStore& _config;
    QuoteMonitor& _monitor;
    FloatManager& _manager;
    PriceAlerts& _alerts;
    TrayIcon& _tray;
    Notifier _notifier;
    QuoteFreshness* _freshness = nullptr;

    QStringList _stocks;
    bool _tray_tip_shown = false;
    // A failed save is told by a balloon once per run, in the status bar every time.
    bool _save_failure_told = false;
    // The newest snapshot that arrived while the window was out of sight, for its next showing.
    std::optional<QuoteSnapshot> _unshown_quotes;
    // Where the window stood when it was last hidden: it comes back there.
    std::optional<QPoint> _place_when_hidden;
    // The panels that the boss key hid with the window, shown again with it.
    QList<QPointer<QWidget>> _dialogs_hidden_with_window;

    QToolBar* _toolbar = nullptr;
    QAction* _act_settings = nullptr;
    QAction* _act_app_settings = nullptr;
    QAction* _act_toggle_visibility = nullptr;
    QAction* _act_close_all = nullptr;
    QAction* _act_refresh = nullptr;
    QAction* _act_delete = nullptr;
    QAction* _act_undo = nullptr;
    UndoOffer* _undo_offer = nullptr;
    StockLookup* _lookup = nullptr;
    QuoteTable* _table = nullptr;
    QTimer* _open_marks_timer = new QTimer(this);
};
