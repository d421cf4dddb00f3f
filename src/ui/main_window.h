#pragma once

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "model/window_key.h"
#include "ui/removed_stock.h"

class ConfigStore;
class FloatManager;
class Notifier;
class PriceAlerts;
class QAction;
class QCloseEvent;
class QToolBar;
class QuoteMonitor;
class QuoteTable;
class QuoteTableModel;
class StockLookup;
class TrayIcon;
class UndoOffer;
class WatchList;

// The program's one regular window: the look-up, the quote table over the table's model, and
// the editing of the watch list, display names, price levels and holdings. Its toolbar asks for
// the rest, which the application's controllers do. Closing it hides it while the tray icon is
// shown; without one it asks to quit, so that the program is never left running out of reach.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(ConfigStore& config, WatchList& watch_list, QuoteTableModel& model,
               QuoteMonitor& monitor, FloatManager& manager, PriceAlerts& alerts,
               const TrayIcon& tray, Notifier& notifier, QWidget* parent = nullptr);

    // Hides the window and the panels open over it, which come back with it.
    void hide_with_dialogs();
    // Shows the window where it was, with the panels that were hidden with it, in front.
    void show_main();
    // Hidden, or shown in front: a click on the tray icon.
    void toggle_main();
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
    void hideEvent(QHideEvent* event) override;

private:
    void _build_toolbar();
    void _build_central();
    void _connect_signals();

    void _on_save_failed(const QString& reason);
    void _on_add_stock(const QString& code);
    void _remove_selected();
    void _put_back(const std::vector<RemovedStock>& removed);
    // The windows of stocks that an edit of the file took off the list close.
    void _close_windows_of(const QStringList& codes);
    // The alias when one is set, else the provider's name, else the code.
    QString _display_name(const QString& code) const;
    void _on_cell_double_clicked(const QModelIndex& index);

    void _on_table_menu(const QPoint& position);
    void _edit_alias(const QString& code);
    void _edit_alerts(const QString& code);
    void _edit_holding(const QString& code);

    void _on_hidden_changed(bool hidden);

    ConfigStore& _config;
    WatchList& _watch_list;
    QuoteTableModel& _model;
    QuoteMonitor& _monitor;
    FloatManager& _manager;
    PriceAlerts& _alerts;
    const TrayIcon& _tray;
    Notifier& _notifier;

    bool _tray_tip_shown = false;
    // A failed save is told by a balloon once per run, in the status bar every time.
    bool _save_failure_told = false;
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
};
