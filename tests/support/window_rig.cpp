#include "support/window_rig.h"

#include <QStatusBar>
#include <QSystemTrayIcon>

#include "app/application.h"
#include "market/monitor.h"
#include "market/quote_fetcher.h"
#include "market/suggestion_fetcher.h"
#include "platform/hotkey.h"
#include "support/fake_hotkey_backend.h"
#include "support/files.h"
#include "ui/floating/float_manager.h"
#include "ui/floating/float_window.h"
#include "ui/tray_icon.h"

WindowRig::WindowRig(const Json& document, QuoteOrder order) {
    QVERIFY(sim.listen());
    path = dir.filePath(QStringLiteral("config.json"));
    QVERIFY(write_json(path, document));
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
    manager = std::make_unique<FloatManager>(*config);
    auto backend = std::make_unique<FakeHotkeyBackend>();
    fake_hotkey = backend.get();
    hotkey = std::make_unique<GlobalHotkey>(qApp, std::move(backend));
    tray = std::make_unique<TrayIcon>(QIcon());
    alerts = std::make_unique<PriceAlerts>(*config);
    const auto feed_windows = [this] {
        QObject::connect(monitor.get(), &QuoteMonitor::quotes_updated, manager.get(),
                         &FloatManager::set_quotes);
    };
    if (order == QuoteOrder::WindowsFirst) {
        feed_windows();
    }
    window = std::make_unique<MainWindow>(*config, *monitor, *manager, *alerts, *tray);
    alert_firing = std::make_unique<PriceAlertController>(*monitor, *alerts, *config, *manager,
                                                          window->notifier());
    boss_key = std::make_unique<BossKeyController>(*hotkey, *manager, *config, *window);
    float_settings = std::make_unique<FloatSettingsController>(*config, *manager, *hotkey, *window);
    if (order == QuoteOrder::TableFirst) {
        feed_windows();
    }
    app::follow_stored_refresh_settings(*config, *monitor);
}

WindowRig::~WindowRig() {
    float_settings.reset();
    boss_key.reset();
    alert_firing.reset();
    window.reset();
    tray.reset();
    hotkey.reset();
    manager.reset();
}

QTableWidget* WindowRig::table() const {
    return find<QTableWidget>("quote_table");
}

QString WindowRig::status() const {
    return window->statusBar()->currentMessage();
}

QAction* WindowRig::toolbar_action(const QString& text) const {
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text && !action->menu()) {
            return action;
        }
    }
    return nullptr;
}

Json WindowRig::saved_document() const {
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
    emit fetcher->fetched(quotes);
    monitor->stop();
}

FloatWindow* WindowRig::floating(const WindowKey& key) const {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<FloatWindow*>(widget);
        if (window && window->key() == key && manager->is_open(key)) {
            return window;
        }
    }
    return nullptr;
}

QuoteSnapshot snapshot_of(std::initializer_list<Quote> quotes) {
    QuoteSnapshot snapshot;
    for (const Quote& quote : quotes) {
        snapshot.insert(quote);
    }
    return snapshot;
}

Quote make_quote(const QString& code, const QString& name, const QString& price) {
    Quote quote;
    quote.code = code;
    quote.name = name;
    quote.price = price;
    quote.prev_close = price;
    quote.change = QStringLiteral("0.50");
    quote.change_pct = QStringLiteral("1.25");
    return quote;
}
