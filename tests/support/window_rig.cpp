/*
 * Builds the application's object graph for a window test, takes it down again, and gives tests
 * short ways to read and drive it. The constructor points the endpoints at the simulator, loads a
 * configuration from a temporary file, then makes each object after those it refers to. What a
 * test reads comes from the live window, its table and the tray, except for the saved document and
 * stocks, which come from the file on disk.
 */
#include "support/window_rig.h"

#include <QStatusBar>
#include <QSystemTrayIcon>

#include "app/application.h"
#include "market/monitor.h"
#include "market/quote_fetcher.h"
#include "market/suggestion_fetcher.h"
#include "model/quote_table_model.h"
#include "model/watch_list.h"
#include "platform/hotkey.h"
#include "support/fake_hotkey_backend.h"
#include "support/files.h"
#include "ui/floating/float_manager.h"
#include "ui/floating/float_window.h"
#include "ui/notifier.h"
#include "ui/quote_table.h"
#include "ui/tray_icon.h"

WindowRig::WindowRig(const Json& document) {
    QVERIFY(sim.listen());
    path = dir.filePath(QStringLiteral("config.json"));
    QVERIFY(write_json(path, document));
    // Set before the fetcher and the window are made, so that they find the simulator whenever
    // they read the variables.
    endpoint = std::make_unique<ScopedEnv>(QUOTE_ENDPOINT_ENV, sim.endpoint().toUtf8());
    second_endpoint =
        std::make_unique<ScopedEnv>(SECOND_QUOTE_ENDPOINT_ENV, sim.endpoint().toUtf8());
    suggest_endpoint = std::make_unique<ScopedEnv>(SUGGEST_ENDPOINT_ENV, sim.endpoint().toUtf8());
    second_suggest_endpoint =
        std::make_unique<ScopedEnv>(SECOND_SUGGEST_ENDPOINT_ENV, sim.endpoint().toUtf8());
    config = std::make_unique<ConfigStore>(path);
    config->load();
    fetcher = std::make_unique<QuoteFetcher>(nullptr, 2000);
    monitor = std::make_unique<QuoteMonitor>(fetcher.get(), 1, nullptr, &clock);
    watch_list = std::make_unique<WatchList>(*config);
    app::follow_watch_list(*watch_list, *monitor);
    model = std::make_unique<QuoteTableModel>(*config, *watch_list, *monitor);
    manager = std::make_unique<FloatManager>(*config, *model);
    auto backend = std::make_unique<FakeHotkeyBackend>();
    // Kept before the move below: the hotkey takes ownership, so this pointer is good only while
    // `hotkey` lives.
    fake_hotkey = backend.get();
    hotkey = std::make_unique<GlobalHotkey>(qApp, std::move(backend));
    tray = std::make_unique<TrayIcon>(QIcon());
    notifier = std::make_unique<Notifier>(*tray);
    alerts = std::make_unique<PriceAlerts>(*config);
    window = std::make_unique<MainWindow>(*config, *watch_list, *model, *monitor, *manager, *alerts,
                                          *tray, *notifier);
    alert_firing =
        std::make_unique<PriceAlertController>(*monitor, *alerts, *config, *manager, *notifier);
    boss_key = std::make_unique<BossKeyController>(*hotkey, *manager, *config, *window, *notifier);
    float_settings =
        std::make_unique<FloatSettingsController>(*config, *manager, *hotkey, *window, *notifier);
    app::connect_tray(*tray, *window, *manager, *float_settings);
    app::follow_stored_refresh_settings(*config, *monitor);
}

// Users go before what they use: the controllers first, then the window, then what the window was
// given. Members not reset here follow in reverse order of declaration, so `config` outlives the
// objects that hold a reference to it.
WindowRig::~WindowRig() {
    float_settings.reset();
    boss_key.reset();
    alert_firing.reset();
    window.reset();
    notifier.reset();
    tray.reset();
    hotkey.reset();
    manager.reset();
    model.reset();
    watch_list.reset();
}

QuoteTable* WindowRig::table() const {
    return find<QuoteTable>("quote_table");
}

QModelIndex WindowRig::cell(int row, int column) const {
    return table()->model()->index(row, column);
}

QBrush WindowRig::foreground(int row, int column) const {
    return cell(row, column).data(Qt::ForegroundRole).value<QBrush>();
}

QBrush WindowRig::background(int row, int column) const {
    // Asked of the table's marks, not of the model's role as the foreground is.
    return table()->marks().background(cell(row, column));
}

int WindowRig::rows() const {
    return table()->model()->rowCount();
}

int WindowRig::columns() const {
    return table()->model()->columnCount();
}

QStringList WindowRig::captions() const {
    QStringList captions;
    for (int column = 0; column < columns(); ++column) {
        captions << table()->model()->headerData(column, Qt::Horizontal).toString();
    }
    return captions;
}

QStringList WindowRig::row_texts(int row) const {
    QStringList texts;
    for (int column = 0; column < columns(); ++column) {
        texts << text(row, column);
    }
    return texts;
}

void WindowRig::double_click(int row, int column) {
    // The signal is emitted directly, so the cell need not be visible and no mouse event is
    // involved.
    emit table()->doubleClicked(cell(row, column));
}

QString WindowRig::status() const {
    return window->statusBar()->currentMessage();
}

QAction* WindowRig::toolbar_action(const QString& text) const {
    for (QAction* action : window->findChildren<QAction*>()) {
        // An action that opens a menu is passed over even when its text matches. The search covers
        // the whole window and ends at the first match.
        if (action->text() == text && !action->menu()) {
            return action;
        }
    }
    return nullptr;
}

Json WindowRig::saved_document() const {
    // A failed wait, or a file that holds no object, gives an empty object, so callers can look up
    // members without checking the type first.
    if (!wait_for_saves(*config)) {
        return Json::object();
    }
    const Json document = read_json(path);
    return document.is_object() ? document : Json::object();
}

QStringList WindowRig::saved_stocks() const {
    const Json document = saved_document();
    QStringList codes;
    for (const Json& code : json_member(document, "stocks")) {
        codes << QString::fromStdString(code.get<std::string>());
    }
    return codes;
}

QSystemTrayIcon* WindowRig::tray_icon() const {
    return tray->findChild<QSystemTrayIcon*>();
}

QAction* WindowRig::tray_entry(const QString& text) const {
    for (QAction* action : tray_icon()->contextMenu()->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

void WindowRig::reply(const QuoteSnapshot& quotes) {
    // Emitted by hand, so the monitor takes this as its fetcher's reply without a request going
    // out.
    emit fetcher->fetched(quotes);
    monitor->stop();
}

FloatWindow* WindowRig::floating(const WindowKey& key) const {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<FloatWindow*>(widget);
        // A closed window can stay among the top-level widgets until its deferred deletion runs;
        // asking the manager leaves it out.
        if (window && window->key() == key && manager->is_open(key)) {
            return window;
        }
    }
    return nullptr;
}

Quote make_quote(const QString& code, const QString& name, const QString& price) {
    Quote quote = quote_of(code, name, price);
    quote.prev_close = price;
    return quote;
}
