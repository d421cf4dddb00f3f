#include "ui/floating/float_manager.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "config/store.h"
#include "market/aliases.h"
#include "market/holdings.h"
#include "market/name_text.h"
#include "ui/floating/float_window.h"
#include "ui/window_placement.h"

namespace {

// Distance between windows that open at the default position one after another.
constexpr int CASCADE_STEP = 22;
constexpr int CASCADE_GAP = 4;
constexpr int DEFAULT_LEFT_OF_RIGHT_EDGE = 180;
constexpr int DEFAULT_BELOW_TOP = 60;
constexpr int NO_SCREEN_ORIGIN = 100;
constexpr int WINDOW_ICON_SIZE = 32;

// The fields of the detail line, the change percent before the change.
const QStringList DETAIL_FIELDS = {"name", "code", "price", "change_pct", "change"};
constexpr char DETAIL_SEPARATOR[] = "  ";

}  // namespace

FloatManager::FloatManager(ConfigStore& config, QObject* parent)
    : QObject(parent), _config(config), _hidden(config.get(settings::hidden)) {
    connect(&_config, &ConfigStore::changed, this, &FloatManager::_on_config_changed);
}

FloatManager::~FloatManager() = default;

bool FloatManager::hidden() const {
    return _hidden;
}

bool FloatManager::preview() const {
    return _preview;
}

bool FloatManager::is_open(const WindowKey& key) const {
    return _open_index.contains(key);
}

QList<WindowKey> FloatManager::open_keys() const {
    QList<WindowKey> keys;
    keys.reserve(static_cast<qsizetype>(_windows.size()));
    for (const auto& [key, window] : _windows) {
        keys.append(key);
    }
    return keys;
}

FloatWindow* FloatManager::_find(const WindowKey& key) const {
    const auto found = std::find_if(_windows.begin(), _windows.end(),
                                    [&key](const OpenWindow& entry) { return entry.first == key; });
    return found == _windows.end() ? nullptr : found->second.get();
}

void FloatManager::_show(FloatWindow& window) {
    const QPoint place = window.pos();
    window.show();
    settle_after_show(window, place);
}

const QIcon& FloatManager::_window_icon() {
    // Every window hands its icon to the window system when it is made. The application's
    // full-size icon would be converted and sent again for each floating window, at start for
    // all of them, though none is on the taskbar to show it.
    if (_small_icon.isNull()) {
        const QIcon application_icon = QGuiApplication::windowIcon();
        if (!application_icon.isNull()) {
            _small_icon = QIcon(application_icon.pixmap(WINDOW_ICON_SIZE));
        }
    }
    return _small_icon;
}

bool FloatManager::_shows_stale(const QString& code) const {
    return _stale_marker && (!_stale_scope || _stale_scope(code));
}

FloatStyle FloatManager::_effective_style(const QString& code) const {
    FloatStyle style = _config.style();
    if (_shows_stale(code)) {
        style.alpha /= 2;
    }
    // The preview's floor still holds, so the user can find the windows while adjusting them.
    if (_preview) {
        style.alpha = std::max(style.alpha, PREVIEW_ALPHA);
    }
    return style;
}

void FloatManager::_on_config_changed(Key key) {
    // Whether a new window flashes is read as it opens.
    if (key == Key::style) {
        _apply_style();
    } else if (key == Key::aliases || key == Key::holdings || key == Key::stocks) {
        // Profits follow the holdings, and a total the stocks it sums.
        _refresh_texts();
    } else if (key == Key::windows && _config.applying_external_edit()) {
        _follow_window_records();
    }
}

void FloatManager::_follow_window_records() {
    for (const WindowKey& key : open_keys()) {
        const WindowRecord record = _config.window_record(key_to_config(key));
        if (!record.open) {
            close(key);
        } else if (FloatWindow* window = _find(key); record.position &&
                                                     record.position != window->collapsed_pos() &&
                                                     QGuiApplication::screenAt(*record.position)) {
            window->move(*record.position);
        }
    }
    restore();
}

void FloatManager::_apply_style() {
    for (const auto& [key, window] : _windows) {
        window->apply_style(_effective_style(key.code));
    }
}

void FloatManager::set_preview(bool enabled) {
    _preview = enabled;
    _apply_style();
}

QString FloatManager::_text_for(const WindowKey& key, const HoldingProfits& profits) const {
    if (const std::optional<QString> currency = total_currency(key.code)) {
        return profits.total_text(*currency, key.field);
    }
    if (PROFIT_FIELDS.contains(key.field)) {
        const QString text = profits.stock_text(key.code, key.field);
        return text.isEmpty() ? QString::fromLatin1(PLACEHOLDER) : text;
    }
    const Quote* quote = _quotes.find(key.code);
    if (quote == nullptr) {
        return QString::fromLatin1(PLACEHOLDER);
    }
    return StockAliases(_config).field(*quote, key.field);
}

QString FloatManager::_detail_for(const WindowKey& key, const HoldingProfits& profits) const {
    if (const std::optional<QString> currency = total_currency(key.code)) {
        QString detail = profits.total_detail(*currency, key.field);
        if (_shows_stale(key.code)) {
            detail += QStringLiteral(" · ") + *_stale_marker;
        }
        return detail;
    }
    const QString& code = key.code;
    const Quote* quote = _quotes.find(code);
    if (quote == nullptr) {
        return {};
    }
    const StockAliases aliases(_config);
    QStringList parts;
    for (const QString& field_name : DETAIL_FIELDS) {
        const QString text = aliases.field(*quote, field_name);
        if (!text.isEmpty()) {
            // The name kept apart, so that it cannot move the numbers after it.
            parts.append(field_name == QLatin1String("name") ? isolated(text) : text);
        }
    }
    QString detail = parts.join(QLatin1String(DETAIL_SEPARATOR));
    if (_shows_stale(code)) {
        detail += QStringLiteral(" · ") + *_stale_marker;
    }
    return detail;
}

void FloatManager::set_quotes(const QuoteSnapshot& quotes) {
    _quotes = quotes;
    _refresh_texts();
}

void FloatManager::_refresh_texts() {
    // Hidden windows too, so that they are current when shown again. The windows of one stock
    // share its detail line: built once per stock (a total's says what it sums).
    const HoldingProfits profits(_config, _quotes);
    QHash<QString, QString> details;
    for (const auto& [key, window] : _windows) {
        window->set_text(_text_for(key, profits));
        const QString detail_key = total_currency(key.code) ? key_to_config(key) : key.code;
        auto detail = details.constFind(detail_key);
        if (detail == details.cend()) {
            detail = details.insert(detail_key, _detail_for(key, profits));
        }
        window->set_detail(*detail);
    }
}

void FloatManager::set_stale(std::optional<QString> marker) {
    // While stale, the stocks in scope may have changed since the last call.
    const bool restyle = marker.has_value() || _stale_marker.has_value();
    _stale_marker = std::move(marker);
    if (restyle) {
        _apply_style();
    }
    _refresh_texts();
}

void FloatManager::set_stale_scope(std::function<bool(const QString&)> in_scope) {
    _stale_scope = std::move(in_scope);
}

void FloatManager::flash_stock(const QString& code) {
    if (_hidden) {
        return;
    }
    for (const auto& [key, window] : _windows) {
        if (key.code == code) {
            window->flash();
        }
    }
}

bool FloatManager::toggle(const WindowKey& key) {
    if (is_open(key)) {
        close(key);
        return false;
    }
    open(key, true);
    return true;
}

void FloatManager::open(const WindowKey& key, bool flash) {
    if (is_open(key)) {
        return;
    }
    auto window = std::make_unique<FloatWindow>(
        key, [this](const WindowKey& moved, int x, int y) { _on_moved(moved, x, y); },
        [this](const WindowKey& closed) { close(closed); });
    window->setWindowIcon(_window_icon());
    window->apply_style(_effective_style(key.code));
    const HoldingProfits profits(_config, _quotes);
    window->set_text(_text_for(key, profits));
    window->set_detail(_detail_for(key, profits));

    const QString key_text = key_to_config(key);
    const std::optional<QPoint> saved = _config.window_record(key_text).position;
    // A display that was removed leaves positions on no screen.
    if (saved && QGuiApplication::screenAt(*saved) != nullptr) {
        window->move(*saved);
    } else {
        window->move(_default_position(window->height()));
    }

    if (!_hidden) {
        _show(*window);
        if (flash && _config.get(settings::flash_new_window)) {
            window->flash();
        }
    }
    _windows.emplace_back(key, std::move(window));
    _open_index.insert(key);

    _config.set_window_open(key_text, true);
    _config.request_save();
    emit changed();
}

void FloatManager::close(const WindowKey& key) {
    const auto found = std::find_if(_windows.begin(), _windows.end(),
                                    [&key](const OpenWindow& entry) { return entry.first == key; });
    if (found == _windows.end()) {
        return;
    }
    std::unique_ptr<FloatWindow> window = std::move(found->second);
    _windows.erase(found);
    _open_index.remove(key);

    // This may run inside the window's own right-press handler: delete it only later.
    window->hide();
    // Where the value stood, not where an expanded detail pushed the window.
    const QPoint place = window->collapsed_pos();
    window.release()->deleteLater();

    const QString key_text = key_to_config(key);
    _config.set_window_open(key_text, false);
    _config.set_window_position(key_text, place);
    _config.request_save();
    emit changed();
}

void FloatManager::close_all() {
    for (const WindowKey& key : open_keys()) {
        close(key);
    }
}

void FloatManager::hide_all() {
    for (const auto& [key, window] : _windows) {
        window->hide();
    }
    _hidden = true;
    _config.set(settings::hidden, true);
    _config.request_save();
    emit hidden_changed(true);
}

void FloatManager::restore_all() {
    for (const auto& [key, window] : _windows) {
        _show(*window);
    }
    _hidden = false;
    _config.set(settings::hidden, false);
    _config.request_save();
    emit hidden_changed(false);
}

bool FloatManager::toggle_visibility() {
    if (_hidden) {
        restore_all();
    } else {
        hide_all();
    }
    return _hidden;
}

void FloatManager::restore() {
    // Opening writes into the map being read.
    for (const QString& key_text : _config.open_window_keys()) {
        // A hand-made key names no window: it stays in the file as it is.
        if (is_window_key_text(key_text)) {
            open(key_from_config(key_text), false);
        }
    }
}

void FloatManager::_on_moved(const WindowKey& key, int x, int y) {
    _config.set_window_position(key_to_config(key), QPoint(x, y));
    _config.request_save();
}

QPoint FloatManager::_default_position(int height) const {
    // Each window leaves room for the one before it, however tall its font makes it.
    const auto step_after = [](const FloatWindow& window) {
        return std::max(CASCADE_STEP, window.height() + CASCADE_GAP);
    };
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        int offset = 0;
        for (const auto& [key, window] : _windows) {
            offset += step_after(*window);
        }
        return {NO_SCREEN_ORIGIN + offset, NO_SCREEN_ORIGIN + offset};
    }
    const QRect area = primary->availableGeometry();
    const int top = area.top() + DEFAULT_BELOW_TOP;
    // A window that would leave the area starts a new column to the left, at the top.
    const auto fitted = [&](QPoint place, int window_height) {
        if (place.y() > top && place.y() + window_height - 1 > area.bottom()) {
            return QPoint(place.x() - DEFAULT_LEFT_OF_RIGHT_EDGE, top);
        }
        return place;
    };
    QPoint next(area.right() - DEFAULT_LEFT_OF_RIGHT_EDGE, top);
    for (const auto& [key, window] : _windows) {
        next = fitted(next, window->height());
        next.ry() += step_after(*window);
    }
    return fitted(next, height);
}
