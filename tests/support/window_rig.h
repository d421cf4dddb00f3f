#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QRect>
#include <QString>
#include <QTableWidget>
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
#include "quote_sim.h"
#include "support/fake_clock.h"
#include "support/modal.h"
#include "support/scoped_env.h"
#include "ui/floating/window_key.h"
#include "ui/main_window.h"

class FakeHotkeyBackend;
class FloatManager;
class FloatWindow;
class GlobalHotkey;
class QSystemTrayIcon;
class QuoteFetcher;
class QuoteMonitor;
class TrayIcon;

// The main window with everything it talks to and the controllers between them, wired as the
// application wires them, against the simulator on 127.0.0.1 (both sources' quotes and
// suggestions), a fake clock, a fake boss-key
// backend (no key registered) and a configuration in a temporary folder.
struct WindowRig {
    // Which of the two takes a reply first: the table, as in the program, or the floating
    // windows.
    enum class QuoteOrder { TableFirst, WindowsFirst };

    explicit WindowRig(const Json& document = Json::object(),
                       QuoteOrder order = QuoteOrder::TableFirst);
    ~WindowRig();

    template <typename T>
    T* find(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }
    QTableWidget* table() const;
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
        const QRect cell = table()->visualItemRect(table()->item(row, 0));
        emit table()->customContextMenuRequested(cell.center());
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
    std::unique_ptr<FloatManager> manager;
    std::unique_ptr<GlobalHotkey> hotkey;
    std::unique_ptr<TrayIcon> tray;
    std::unique_ptr<PriceAlerts> alerts;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PriceAlertController> alert_firing;
    std::unique_ptr<BossKeyController> boss_key;
    std::unique_ptr<FloatSettingsController> float_settings;
};

QuoteSnapshot snapshot_of(std::initializer_list<Quote> quotes);
// A quote with a change of 0.50 (+1.25%).
Quote make_quote(const QString& code, const QString& name, const QString& price);
