#include "ui/main_window.h"

#include <QAction>
#include <QBackingStore>
#include <QCloseEvent>
#include <QDialog>
#include <QHideEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "base/version.h"
#include "config/store.h"
#include "market/aliases.h"
#include "market/codes.h"
#include "market/holdings.h"
#include "market/monitor.h"
#include "market/name_text.h"
#include "market/price_alerts.h"
#include "market/quote_freshness.h"
#include "platform/free_memory.h"
#include "ui/dialogs/alias_dialog.h"
#include "ui/dialogs/holding_dialog.h"
#include "ui/dialogs/price_alert_dialog.h"
#include "ui/floating/float_manager.h"
#include "ui/floating/window_key.h"
#include "ui/program_icon.h"
#include "ui/stock_lookup.h"
#include "ui/tray_icon.h"
#include "ui/undo_offer.h"
#include "ui/window_placement.h"

namespace {

constexpr int SAVE_FAILURE_MESSAGE_MS = 8000;
constexpr int CONFIG_MESSAGE_MS = 8000;

// Entries that are no market code (a hand-edited file) are neither requested nor shown.
QStringList market_codes_only(const QStringList& entries) {
    QStringList codes;
    for (const QString& entry : entries) {
        if (is_market_code(entry)) {
            codes.append(entry);
        }
    }
    return codes;
}

}  // namespace

MainWindow::MainWindow(ConfigStore& config, QuoteMonitor& monitor, FloatManager& manager,
                       PriceAlerts& alerts, TrayIcon& tray, QWidget* parent)
    : QMainWindow(parent),
      _config(config),
      _monitor(monitor),
      _manager(manager),
      _alerts(alerts),
      _tray(tray),
      _notifier(*statusBar(), tray),
      _freshness(new QuoteFreshness(monitor, this)),
      _stocks(market_codes_only(config.stocks())) {
    setWindowTitle(
        QStringLiteral("%1 %2").arg(QLatin1String(APP_NAME), QLatin1String(APP_VERSION)));
    setWindowIcon(program_icon());
    resize(780, 440);

    _build_toolbar();
    _build_central();
    // The message is painted, not a label: its accessible name lets screen readers read it.
    connect(statusBar(), &QStatusBar::messageChanged, statusBar(), &QWidget::setAccessibleName);
    _notifier.status(QStringLiteral("就绪"), Notifier::UNTIL_NEXT_MESSAGE);

    _connect_tray();
    _connect_signals();
    _sync_stocks();
}

// ---- construction ----

void MainWindow::_build_toolbar() {
    _toolbar = new QToolBar(QStringLiteral("主工具栏"), this);
    _toolbar->setObjectName(QStringLiteral("main_toolbar"));
    _toolbar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, _toolbar);

    _act_settings = _toolbar->addAction(QStringLiteral("悬浮窗设置"));
    _act_app_settings = _toolbar->addAction(QStringLiteral("程序设置"));
    _act_toggle_visibility = _toolbar->addAction(
        _manager.hidden() ? QStringLiteral("显示所有悬浮窗") : QStringLiteral("隐藏所有悬浮窗"));
    _act_close_all = _toolbar->addAction(QStringLiteral("关闭所有悬浮窗"));
    _act_refresh = _toolbar->addAction(QStringLiteral("立即刷新"));
    _act_delete = _toolbar->addAction(QStringLiteral("删除自选"));
    _act_delete->setShortcut(QKeySequence::Delete);
    // Also on the window, so that Delete works wherever the focus is inside it.
    addAction(_act_delete);

    _undo_offer = new UndoOffer(this);
    // Beside the messages, not among them: a refresh's message must not cover the offer.
    statusBar()->addPermanentWidget(_undo_offer);
    _act_undo = new QAction(QStringLiteral("撤销"), this);
    _act_undo->setShortcut(QKeySequence::Undo);
    _act_undo->setEnabled(false);
    addAction(_act_undo);
}

void MainWindow::_build_central() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    _lookup = new StockLookup([this](const QString& code) { return _stocks.contains(code); },
                              [this] { return _config.get(settings::quote_source); }, central);
    layout->addWidget(_lookup);

    _table = new QuoteTable(_config, _manager, central);
    layout->addWidget(_table, 1);

    auto* hint =
        new QLabel(QStringLiteral("双击任意数据单元格：无则新建对应悬浮窗，有则关闭该悬浮窗；"
                                  "悬浮窗可左键拖动、右键关闭。单击托盘图标可显示/隐藏本窗口。"),
                   central);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setStyleSheet(QStringLiteral("color: #888;"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    setCentralWidget(central);
}

void MainWindow::_connect_tray() {
    connect(&_tray, &TrayIcon::clicked, this, &MainWindow::_toggle_main);
    connect(&_tray, &TrayIcon::show_main_requested, this, &MainWindow::_show_main);
    // Unlike the boss key these show no message and never touch the main window.
    connect(&_tray, &TrayIcon::restore_all_requested, &_manager, &FloatManager::restore_all);
    connect(&_tray, &TrayIcon::hide_all_requested, &_manager, &FloatManager::hide_all);
    connect(&_tray, &TrayIcon::float_settings_requested, this,
            &MainWindow::float_settings_requested);
    connect(&_tray, &TrayIcon::app_settings_requested, this, &MainWindow::app_settings_requested);
}

void MainWindow::_connect_signals() {
    connect(_lookup, &StockLookup::add_requested, this, &MainWindow::_on_add_stock);
    connect(&_monitor, &QuoteMonitor::quotes_updated, this, &MainWindow::_on_quotes_updated);
    connect(&_monitor, &QuoteMonitor::status_changed, this,
            [this](const QString& text) { _notifier.status(text, Notifier::UNTIL_NEXT_MESSAGE); });
    // Once per turn of the event loop: thousands of windows reopened at start would otherwise
    // repaint every mark thousands of times.
    _open_marks_timer->setSingleShot(true);
    _open_marks_timer->setInterval(0);
    connect(_open_marks_timer, &QTimer::timeout, _table, &QuoteTable::update_open_marks);
    connect(&_manager, &FloatManager::changed, _open_marks_timer, qOverload<>(&QTimer::start));
    connect(&_manager, &FloatManager::hidden_changed, this, &MainWindow::_on_hidden_changed);
    connect(&_config, &ConfigStore::save_failed, this, &MainWindow::_on_save_failed);
    connect(_table, &QTableWidget::cellDoubleClicked, this, &MainWindow::_on_cell_double_clicked);
    connect(_table, &QTableWidget::customContextMenuRequested, this, &MainWindow::_on_table_menu);
    // The marker concerns the stocks whose market is meant to be live (a US stock is not stale
    // in the mainland's session) and every stock while the values are those of an earlier run.
    // It follows the markets as they open and close.
    _manager.set_stale_scope([this](const QString& code) { return _marks_stale(code); });
    connect(_freshness, &QuoteFreshness::stale_changed, this, &MainWindow::_show_staleness);
    connect(&_monitor, &QuoteMonitor::heartbeat, this, [this] {
        if (_freshness->stale_since()) {
            _show_staleness();
        }
    });
    connect(_act_settings, &QAction::triggered, this, &MainWindow::float_settings_requested);
    connect(_act_app_settings, &QAction::triggered, this, &MainWindow::app_settings_requested);
    connect(_act_toggle_visibility, &QAction::triggered, this, &MainWindow::boss_key_requested);
    connect(_act_close_all, &QAction::triggered, &_manager, &FloatManager::close_all);
    connect(_act_refresh, &QAction::triggered, &_monitor, &QuoteMonitor::refresh_now);
    connect(_act_delete, &QAction::triggered, this, &MainWindow::_remove_selected);
    connect(_act_undo, &QAction::triggered, _undo_offer,
            [this] { static_cast<void>(_undo_offer->take()); });
    connect(_undo_offer, &UndoOffer::offered_changed, _act_undo, &QAction::setEnabled);
    connect(&_config, &ConfigStore::changed, this, &MainWindow::_on_config_changed);
    connect(&_config, &ConfigStore::external_edit_unreadable, this, [this] {
        _notifier.both(
            QStringLiteral("配置文件的外部修改无法读取，已另存为 config.json.bad，并写回当前设置"),
            CONFIG_MESSAGE_MS, CONFIG_MESSAGE_MS);
    });
}

void MainWindow::_on_config_changed(Key key) {
    if (key == Key::holdings) {
        // The profit columns and the totals come and go with the holdings.
        _rebuild_table();
    } else if (key == Key::aliases) {
        // A new display name shows at once, not at the next refresh.
        _on_quotes_updated(_monitor.quotes());
    } else if (key == Key::stocks) {
        _follow_stored_stocks();
    }
}

void MainWindow::_follow_stored_stocks() {
    // The window's own writes leave the list as it is here; an edit of the file does not.
    const QStringList stored = market_codes_only(_config.stocks());
    if (stored == _stocks) {
        return;
    }
    for (const QString& code : _stocks) {
        if (!stored.contains(code)) {
            for (const QString& field_name : stock_window_fields()) {
                _manager.close({code, field_name});
            }
        }
    }
    _stocks = stored;
    _sync_stocks();
}

// ---- watch list and table ----

void MainWindow::_sync_stocks() {
    _monitor.set_codes(_stocks);
    _rebuild_table();
}

void MainWindow::_rebuild_table() {
    _table->show_stocks(_stocks, _monitor.quotes());
    _paint_stale_values();
}

void MainWindow::_on_quotes_updated(const QuoteSnapshot& quotes) {
    // In the tray or minimised all day, rewriting a table nobody sees would be most of the work
    // of a refresh: the newest snapshot waits for the next showing instead.
    if (!isVisible() || isMinimized()) {
        _unshown_quotes = quotes;
        return;
    }
    _unshown_quotes.reset();
    _table->show_quotes(quotes);
}

void MainWindow::_write_stocks() {
    // Entries that are no market code were never listed here: they stay in the file, after
    // the codes.
    _config.set_stocks(_stocks, [](const QString& entry) { return is_market_code(entry); });
}

void MainWindow::_on_save_failed(const QString& reason) {
    const QString message = QStringLiteral("设置未能保存：%1").arg(reason);
    _notifier.status(message, SAVE_FAILURE_MESSAGE_MS);
    if (!_save_failure_told) {
        _save_failure_told = true;
        _notifier.balloon(message, SAVE_FAILURE_MESSAGE_MS);
    }
}

void MainWindow::_on_add_stock(const QString& code) {
    if (_stocks.contains(code)) {
        return;
    }
    _stocks.append(code);
    _write_stocks();
    _config.request_save();
    _sync_stocks();
    _lookup->offer_taken();
    _notifier.status(QStringLiteral("已加入自选：%1").arg(strip_prefix(code)));
}

void MainWindow::_remove_selected() {
    QList<int> rows;
    for (const QModelIndex& index : _table->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row())) {
            rows.append(index.row());
        }
    }
    if (rows.isEmpty()) {
        _notifier.status(QStringLiteral("请先选中要删除的自选股"));
        return;
    }
    std::sort(rows.begin(), rows.end(), std::greater<>());

    std::vector<RemovedStock> removed;
    QStringList names;
    for (const int row : rows) {
        if (row < 0 || row >= _stocks.size()) {
            continue;
        }
        const QString code = _stocks.at(row);
        names.prepend(_display_name(code));
        removed.push_back(RemovedStock::take(code, row, _config, _manager, _alerts));
        _stocks.removeAt(row);
    }

    _write_stocks();
    _config.request_save();
    _sync_stocks();
    // Left selected, the next row would go with the next Delete, without a word.
    _table->clearSelection();
    _table->setCurrentIndex(QModelIndex());
    _undo_offer->offer(QStringLiteral("已删除 %1").arg(names.join(QStringLiteral("、"))),
                       [this, removed = std::move(removed)] { _put_back(removed); });
}

void MainWindow::_put_back(const std::vector<RemovedStock>& removed) {
    // From the highest row down they were taken: from the lowest up each finds its place.
    for (auto stock = removed.rbegin(); stock != removed.rend(); ++stock) {
        // Added again meanwhile: what it has now stays.
        if (_stocks.contains(stock->code())) {
            continue;
        }
        _stocks.insert(std::min<qsizetype>(stock->row(), _stocks.size()), stock->code());
        stock->put_back(_config, _manager, _alerts);
    }
    _write_stocks();
    _config.request_save();
    _sync_stocks();
    _notifier.status(QStringLiteral("已撤销删除"));
}

QString MainWindow::_display_name(const QString& code) const {
    const StockAliases aliases(_config);
    const Quote* quote = _monitor.quotes().find(code);
    return quote ? aliases.display_name(code, quote->name)
                 : aliases.alias(code).value_or(strip_prefix(code));
}

void MainWindow::_on_cell_double_clicked(int row, int column) {
    const std::optional<WindowKey> key = _table->window_key_at(row, column);
    if (!key) {
        return;
    }
    const bool opened = _manager.toggle(*key);
    const std::optional<QString> currency = total_currency(key->code);
    const QString subject =
        currency ? QStringLiteral("%1 %2").arg(QString::fromUtf8(TOTAL_CAPTION), *currency)
                 : strip_prefix(key->code);
    _notifier.status(QStringLiteral("%1悬浮窗：%2 %3")
                         .arg(opened ? QStringLiteral("已开启") : QStringLiteral("已关闭"), subject,
                              field_label(key->field)));
}

// ---- display names, price alerts and stale values ----

void MainWindow::_on_table_menu(const QPoint& position) {
    const int row = _table->rowAt(position.y());
    if (row < 0 || row >= _stocks.size()) {
        return;
    }
    const QString code = _stocks.at(row);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("row_menu"));
    connect(menu.addAction(QStringLiteral("设置别名…")), &QAction::triggered, this,
            [this, code] { _edit_alias(code); });
    connect(menu.addAction(QStringLiteral("价格提醒…")), &QAction::triggered, this,
            [this, code] { _edit_alerts(code); });
    connect(menu.addAction(QStringLiteral("设置持仓…")), &QAction::triggered, this,
            [this, code] { _edit_holding(code); });
    menu.exec(_table->viewport()->mapToGlobal(position));
}

void MainWindow::_edit_alias(const QString& code) {
    StockAliases aliases(_config);
    const Quote* quote = _monitor.quotes().find(code);
    AliasDialog dialog(quote ? cut_for_display(quote->name) : QString::fromLatin1(PLACEHOLDER),
                       strip_prefix(code), aliases.alias(code).value_or(QString()), this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const std::optional<QString> alias = aliases.set(code, dialog.textValue());
    _config.request_save();
    _notifier.status(
        alias ? QStringLiteral("已将 %1 显示为「%2」").arg(strip_prefix(code), isolated(*alias))
              : QStringLiteral("已恢复 %1 的原名").arg(strip_prefix(code)));
}

void MainWindow::_edit_alerts(const QString& code) {
    const Quote* quote = _monitor.quotes().find(code);
    const QString name = quote ? StockAliases(_config).display_name(code, quote->name)
                               : QString::fromLatin1(PLACEHOLDER);
    std::optional<double> price;
    bool ok = false;
    if (const double value = quote ? quote->price.toDouble(&ok) : 0; ok && value > 0) {
        price = value;
    }
    const AlertLevels before = _alerts.levels(code);
    PriceAlertDialog dialog(QStringLiteral("%1（%2）").arg(isolated(name), strip_prefix(code)),
                            before, price, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const AlertLevels levels = dialog.levels();
    if (levels == before) {
        return;
    }
    _alerts.set_levels(code, levels);
    _config.request_save();
    _notifier.status(levels.empty()
                         ? QStringLiteral("已取消 %1 的价格提醒").arg(strip_prefix(code))
                         : QStringLiteral("已设置 %1 的价格提醒").arg(strip_prefix(code)));
}

void MainWindow::_edit_holding(const QString& code) {
    const std::optional<Holding> before = _config.holding(code);
    HoldingDialog dialog(
        QStringLiteral("%1（%2）").arg(isolated(_display_name(code)), strip_prefix(code)), before,
        this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const Holding holding = dialog.holding();
    if (holding.shares == 0 && !before) {
        return;
    }
    _config.set_holding(code, holding);
    _config.request_save();
    _notifier.status(holding.shares == 0
                         ? QStringLiteral("已清除 %1 的持仓").arg(strip_prefix(code))
                         : QStringLiteral("已设置 %1 的持仓").arg(strip_prefix(code)));
}

bool MainWindow::_marks_stale(const QString& code) const {
    if (const std::optional<QString> currency = total_currency(code)) {
        // A total is stale when one of the prices it sums is.
        return std::any_of(_stocks.begin(), _stocks.end(), [&](const QString& stock) {
            return currency_of(stock) == *currency && _config.holding(stock) && _marks_stale(stock);
        });
    }
    return _freshness->showing_cached() || _monitor.is_live(code);
}

void MainWindow::_show_staleness() {
    _manager.set_stale(_freshness->stale_marker());
    _paint_stale_values();
}

void MainWindow::_paint_stale_values() {
    _table->paint_stale_values(_freshness->stale_marker(),
                               [this](const QString& code) { return _marks_stale(code); });
}

// ---- tray and lifecycle ----

void MainWindow::hide_with_dialogs() {
    // The settings panels are windows of their own: left on screen they would give the
    // program away.
    for (QDialog* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        if (dialog->isVisible()) {
            _dialogs_hidden_with_window.append(dialog);
            dialog->hide();
        }
    }
    hide();
}

QRect MainWindow::place() const {
    const QPoint corner = isVisible() ? pos() : _place_when_hidden.value_or(pos());
    return {corner, size()};
}

void MainWindow::set_place(const QRect& place) {
    resize(place.size());
    move(place.topLeft());
    _place_when_hidden = place.topLeft();
    settle_after_show(*this, place.topLeft());
}

void MainWindow::centre_while_hidden(QWidget& dialog) const {
    if (!isVisible() || isMinimized()) {
        centre_on_screen_at(dialog, place().center());
    }
}

void MainWindow::_on_hidden_changed(bool hidden) {
    _act_toggle_visibility->setText(hidden ? QStringLiteral("显示所有悬浮窗")
                                           : QStringLiteral("隐藏所有悬浮窗"));
}

void MainWindow::_toggle_main() {
    if (isVisible() && !isMinimized()) {
        hide();
    } else {
        _show_main();
    }
}

void MainWindow::_show_main() {
    const bool was_hidden = !isVisible();
    showNormal();
    // The window manager places a window shown again anew: it goes back where it was.
    if (was_hidden && _place_when_hidden) {
        settle_after_show(*this, *_place_when_hidden);
    }
    raise();
    activateWindow();
    // After the window, so that they stand in front of it as before.
    for (const QPointer<QWidget>& dialog : std::exchange(_dialogs_hidden_with_window, {})) {
        if (dialog) {
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        }
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    _show_unshown_quotes();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        _show_unshown_quotes();
    }
}

void MainWindow::_show_unshown_quotes() {
    if (_unshown_quotes && isVisible() && !isMinimized()) {
        const QuoteSnapshot quotes = *std::exchange(_unshown_quotes, std::nullopt);
        _on_quotes_updated(quotes);
    }
}

void MainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (!event->spontaneous()) {
        _place_when_hidden = pos();
        // A window closed into the tray can stay there all day: the toolkit would keep its
        // pixels meanwhile. A backing store of another size is painted anew in full on the
        // next show. What the window's start and its closing freed goes back to the system.
        QTimer::singleShot(0, this, [this] {
            if (!isVisible() && backingStore() != nullptr) {
                backingStore()->resize(QSize(1, 1));
                return_freed_memory_to_system();
            }
        });
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (_tray.visible()) {
        event->ignore();
        hide();
        if (!_tray_tip_shown) {
            _tray_tip_shown = true;
            _notifier.balloon(QStringLiteral("程序仍在后台运行，单击托盘图标可重新打开。"), 3000);
        }
        return;
    }
    // Without a tray icon nothing could bring the window back: a hidden copy would hold the
    // lock and refuse every new start.
    event->accept();
    emit quit_requested();
}
