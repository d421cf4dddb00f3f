#pragma once

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QMenu>
#include <QModelIndex>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <initializer_list>
#include <memory>

#include "app/boss_key_controller.h"
#include "app/float_settings_controller.h"
#include "app/price_alert_controller.h"
#include "config/store.h"
#include "market/price_alerts.h"
#include "market/quote.h"
#include "model/window_key.h"
#include "quote_sim.h"
#include "support/fake_clock.h"
#include "support/modal.h"
#include "support/quotes.h"
#include "support/scoped_env.h"
#include "ui/main_window.h"
#include "ui/quote_table.h"

class FakeHotkeyBackend;
class FloatManager;
class FloatWindow;
class GlobalHotkey;
class QSystemTrayIcon;
class Notifier;
class QuoteFetcher;
class QuoteMonitor;
class QuoteTableModel;
class TrayIcon;
class WatchList;

// The main window with everything it talks to and the controllers between them, wired as the
// application wires them, against the simulator on 127.0.0.1 (both sources' quotes and
// suggestions), a fake clock, a fake boss-key
// backend (no key registered) and a configuration in a temporary folder.
struct WindowRig {
    explicit WindowRig(const Json& document = Json::object());
    ~WindowRig();

    template <typename T>
    T* find(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }
    QuoteTable* table() const;
    // The table's cells as the view has them.
    QModelIndex cell(int row, int column) const;
    QString text(int row, int column) const { return cell(row, column).data().toString(); }
    QBrush foreground(int row, int column) const;
    // With the mark of an open floating window.
    QBrush background(int row, int column) const;
    int rows() const;
    int columns() const;
    QStringList captions() const;
    QStringList row_texts(int row) const;
    // A double click on a cell, as the view reports it.
    void double_click(int row, int column);
    QString status() const;
    QAction* toolbar_action(const QString& text) const;
    Json saved_document() const;
    // The watch list as saved.
    QStringList saved_stocks() const;
    QSystemTrayIcon* tray_icon() const;
    QAction* tray_entry(const QString& text) const;
    // A reply of the monitor's own request, with the schedule stopped after it so that the
    // simulator's prices never follow.
    void reply(const QuoteSnapshot& quotes);
    FloatWindow* floating(const WindowKey& key) const;

    // Opens the menu of a table row, picks an entry and answers the dialog it brings with
    // `answer`; returns how many dialogs were answered.
    template <typename Dialog>
    int use_row_menu(int row, const QString& entry, std::function<void(Dialog*)> answer) {
        ModalAnswer<QMenu> menu(
            [&entry](QMenu* open_menu) {
                for (QAction* action : open_menu->actions()) {
                    if (action->text() == entry) {
                        open_menu->setActiveAction(action);
                        QTest::keyClick(open_menu, Qt::Key_Return);
                    }
                }
            },
            &QApplication::activePopupWidget);
        // A failed check inside `answer` leaves the dialog open: closed here, so the test ends.
        ModalAnswer<Dialog> dialog([&answer](Dialog* open_dialog) {
            answer(open_dialog);
            if (open_dialog->isVisible()) {
                open_dialog->reject();
            }
        });
        const QRect cell_place = table()->visualRect(cell(row, 0));
        emit table()->customContextMenuRequested(cell_place.center());
        return dialog.seen();
    }

    QTemporaryDir dir;
    QString path;
    QuoteSimServer sim;
    // A Monday morning in the session unless a test moves it.
    FakeClock clock{china_date_time(QDate(2024, 1, 8), QTime(10, 0))};
    std::unique_ptr<ScopedEnv> endpoint;
    std::unique_ptr<ScopedEnv> second_endpoint;
    std::unique_ptr<ScopedEnv> suggest_endpoint;
    std::unique_ptr<ScopedEnv> second_suggest_endpoint;
    FakeHotkeyBackend* fake_hotkey = nullptr;
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<QuoteFetcher> fetcher;
    std::unique_ptr<QuoteMonitor> monitor;
    std::unique_ptr<WatchList> watch_list;
    std::unique_ptr<QuoteTableModel> model;
    std::unique_ptr<FloatManager> manager;
    std::unique_ptr<GlobalHotkey> hotkey;
    std::unique_ptr<TrayIcon> tray;
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<PriceAlerts> alerts;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PriceAlertController> alert_firing;
    std::unique_ptr<BossKeyController> boss_key;
    std::unique_ptr<FloatSettingsController> float_settings;
};

// quote_of with the previous close at the price.
Quote make_quote(const QString& code, const QString& name, const QString& price);
