/*
 * Keeps the open floating windows in step with the quote model and the configuration. Each entry
 * of _windows owns a window and remembers the row and column of its cell, or -1 when the model has
 * none; model signals rebind the entries or copy changed text, detail and staleness into the
 * windows. _open_index holds the open keys and _rows_with_windows the bound rows, so both must
 * change whenever _windows does. open() and close() do that and then record the state in the
 * configuration, from which restore() opens the windows again. Hiding is separate: hidden windows
 * remain open and keep being updated.
 */
#include "ui/floating/float_manager.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <optional>

#include "config/store.h"
#include "market/quote.h"
#include "model/quote_table_model.h"
#include "ui/floating/float_window.h"
#include "ui/window_placement.h"

namespace {

// Distance between windows that open at the default position one after another.
constexpr int CASCADE_STEP = 22;
constexpr int CASCADE_GAP = 4;
// Serves twice in _default_position(): as the distance of the first column from the right edge and
// as the step from one column to the next.
constexpr int DEFAULT_LEFT_OF_RIGHT_EDGE = 180;
constexpr int DEFAULT_BELOW_TOP = 60;
constexpr int NO_SCREEN_ORIGIN = 100;
constexpr int WINDOW_ICON_SIZE = 32;

}  // namespace

FloatManager::FloatManager(ConfigStore& config, const QuoteTableModel& model, QObject* parent)
    : QObject(parent), _config(config), _model(model) {
    connect(&_config, &ConfigStore::changed, this, &FloatManager::_on_config_changed);
    connect(&model, &QAbstractItemModel::dataChanged, this, &FloatManager::_on_cells_changed);
    // Stocks and holdings come and go with their cells.
    for (const auto signal :
         {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
          &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved}) {
        connect(&model, signal, this, &FloatManager::_bind_windows);
    }
    connect(&model, &QAbstractItemModel::modelReset, this, &FloatManager::_bind_windows);
    connect(&model, &QAbstractItemModel::layoutChanged, this, &FloatManager::_bind_windows);
}

// Defined here because destroying the owned windows needs the complete FloatWindow. It does not go
// through close(), so the open records stay set for the next restore().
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

// Returns a copy, which lets close_all() and _follow_window_records() close windows while they
// loop over it.
QList<WindowKey> FloatManager::open_keys() const {
    QList<WindowKey> keys;
    keys.reserve(static_cast<qsizetype>(_windows.size()));
    for (const OpenWindow& open : _windows) {
        keys.append(open.key);
    }
    return keys;
}

// The result points into _windows, so do not keep it across open() or close(); null means the key
// has no window.
FloatManager::OpenWindow* FloatManager::_find(const WindowKey& key) {
    const auto found = std::find_if(_windows.begin(), _windows.end(),
                                    [&key](const OpenWindow& open) { return open.key == key; });
    return found == _windows.end() ? nullptr : &*found;
}

const FloatManager::OpenWindow* FloatManager::_find(const WindowKey& key) const {
    return const_cast<FloatManager*>(this)->_find(key);
}

void FloatManager::_show(FloatWindow& window) {
    // Read before show(), so that settle_after_show() is given the intended place even if the
    // window system puts the window elsewhere.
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
        // Without an application icon nothing is cached, and the next window to open asks again.
        if (!application_icon.isNull()) {
            _small_icon = QIcon(application_icon.pixmap(WINDOW_ICON_SIZE));
        }
    }
    return _small_icon;
}

QModelIndex FloatManager::_cell(const OpenWindow& open) const {
    return open.row < 0 ? QModelIndex() : _model.index(open.row, open.column);
}

bool FloatManager::_shows_cell(const OpenWindow& open) const {
    // A stored row can be out of date until _bind_windows() has run, and may then hold another
    // stock. Comparing the cell's key keeps that stock's figures out of this window.
    return open.row >= 0 && _model.window_key(_cell(open)) == open.key;
}

FloatStyle FloatManager::_effective_style(const OpenWindow& open) const {
    FloatStyle style = _config.style();
    if (_shows_cell(open) && _cell(open).data(QuoteTableModel::StaleRole).toBool()) {
        // Integer halving: 90 becomes 45 and 15 becomes 7. It has to come before the preview's
        // floor, or a stale window would drop below that floor.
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
    } else if (key == Key::windows && _config.applying_external_edit()) {
        // Only an outside edit is followed; the records this class writes itself already match its
        // windows.
        _follow_window_records();
    }
}

void FloatManager::_follow_window_records() {
    for (const WindowKey& key : open_keys()) {
        const WindowRecord record = _config.window_record(key_to_config(key));
        if (!record.open) {
            close(key);
        } else if (FloatWindow* window = _find(key)->window.get();
                   record.position && record.position != window->collapsed_pos() &&
                   QGuiApplication::screenAt(*record.position)) {
            // The comparison above uses the collapsed position, so an expanded detail does not
            // count as a move. Positions on no screen are ignored, since the window could not be
            // reached there.
            window->move(*record.position);
        }
    }
    // Opens the windows that the edit added; open() returns at once for those already there.
    restore();
}

void FloatManager::_apply_style() {
    for (const OpenWindow& open : _windows) {
        open.window->apply_style(_effective_style(open));
    }
}

void FloatManager::set_preview(bool enabled) {
    _preview = enabled;
    _apply_style();
}

void FloatManager::_bind_windows() {
    for (OpenWindow& open : _windows) {
        // A cell that only moved holds what the window shows already.
        const bool had_cell = open.row >= 0;
        _bind(open);
        // Refreshes only when a cell was gained or lost: going from row 4 to row 2 needs nothing,
        // while going from 4 to -1 brings the placeholder.
        if (had_cell != (open.row >= 0)) {
            _show_cell(open, true, true, true);
        }
    }
    _index_rows();
}

void FloatManager::_bind(OpenWindow& open) {
    const QModelIndex cell = _model.index_of(open.key);
    open.row = cell.isValid() ? cell.row() : -1;
    open.column = cell.isValid() ? cell.column() : -1;
}

void FloatManager::_index_rows() {
    _rows_with_windows.clear();
    for (const OpenWindow& open : _windows) {
        if (open.row >= 0) {
            _rows_with_windows.insert(open.row);
        }
    }
}

void FloatManager::_on_cells_changed(const QModelIndex& top_left, const QModelIndex& bottom_right,
                                     const QList<int>& roles) {
    // In dataChanged an empty role list means that all roles may have changed.
    const auto told = [&roles](int role) { return roles.isEmpty() || roles.contains(role); };
    const bool text = told(Qt::DisplayRole);
    const bool detail = told(QuoteTableModel::DetailRole);
    const bool style = told(QuoteTableModel::StaleRole);
    bool windows_told = false;
    // Looks for a row with a window first, so that changes to other stocks end here without going
    // through the windows.
    for (int row = top_left.row(); row <= bottom_right.row() && !windows_told; ++row) {
        windows_told = _rows_with_windows.contains(row);
    }
    if (!windows_told || (!text && !detail && !style)) {
        return;
    }
    // Hidden windows too, so that they are current when shown again.
    for (OpenWindow& open : _windows) {
        if (open.row >= top_left.row() && open.row <= bottom_right.row() &&
            open.column >= top_left.column() && open.column <= bottom_right.column()) {
            _show_cell(open, text, detail, style);
        }
    }
}

// The flags name the parts to refresh. A window without a valid cell gets the placeholder and an
// empty detail, so old figures do not linger.
void FloatManager::_show_cell(OpenWindow& open, bool text, bool detail, bool style) {
    if (style) {
        open.window->apply_style(_effective_style(open));
    }
    const bool shown = (text || detail) && _shows_cell(open);
    if (text) {
        open.window->set_text(shown ? _cell(open).data().toString()
                                    : QString::fromLatin1(PLACEHOLDER));
    }
    if (detail) {
        open.window->set_detail(shown ? _cell(open).data(QuoteTableModel::DetailRole).toString()
                                      : QString());
    }
}

void FloatManager::flash_stock(const QString& code) {
    if (_hidden) {
        return;
    }
    for (const OpenWindow& open : _windows) {
        if (open.key.code == code) {
            open.window->flash();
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
    OpenWindow opened{
        key, std::make_unique<FloatWindow>(
                 key, [this](const WindowKey& moved, int x, int y) { _on_moved(moved, x, y); },
                 [this](const WindowKey& closed) { close(closed); })};
    _bind(opened);
    FloatWindow* window = opened.window.get();
    window->setWindowIcon(_window_icon());
    // Filled before it is placed, because the default position depends on the window's height.
    _show_cell(opened, true, true, true);

    const QString key_text = key_to_config(key);
    const std::optional<QPoint> saved = _config.window_record(key_text).position;
    // A display that was removed leaves positions on no screen.
    if (saved && QGuiApplication::screenAt(*saved) != nullptr) {
        window->move(*saved);
    } else {
        // The new window is not in _windows yet, so the cascade counts only the earlier ones.
        window->move(_default_position(window->height()));
    }

    // While all windows are hidden, a new one is still created and recorded as open; restore_all()
    // shows it later.
    if (!_hidden) {
        _show(*window);
        if (flash && _config.get(settings::flash_new_window)) {
            window->flash();
        }
    }
    if (opened.row >= 0) {
        _rows_with_windows.insert(opened.row);
    }
    _windows.push_back(std::move(opened));
    _open_index.insert(key);

    _config.set_window_open(key_text, true);
    _config.request_save();
    emit changed();
}

// `key` must not refer to an entry of _windows, because it is still used after that entry is
// erased.
void FloatManager::close(const WindowKey& key) {
    const auto found = std::find_if(_windows.begin(), _windows.end(),
                                    [&key](const OpenWindow& open) { return open.key == key; });
    if (found == _windows.end()) {
        return;
    }
    std::unique_ptr<FloatWindow> window = std::move(found->window);
    const int row = found->row;
    _windows.erase(found);
    _open_index.remove(key);
    // Windows on other columns of the same stock share the row, so it leaves the set only with the
    // last of them.
    if (std::none_of(_windows.begin(), _windows.end(),
                     [row](const OpenWindow& open) { return open.row == row; })) {
        _rows_with_windows.remove(row);
    }

    // This may run inside the window's own right-press handler: delete it only later.
    window->hide();
    // Where the value stood, not where an expanded detail pushed the window.
    const QPoint place = window->collapsed_pos();
    window.release()->deleteLater();

    const QString key_text = key_to_config(key);
    // The window has left the list by now, so whoever reacts to these writes or to changed() finds
    // it closed.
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

// The open records are left alone, so windows hidden at exit open again at the next restore().
void FloatManager::hide_all() {
    for (const OpenWindow& open : _windows) {
        open.window->hide();
    }
    _hidden = true;
    emit hidden_changed(true);
}

void FloatManager::restore_all() {
    for (const OpenWindow& open : _windows) {
        _show(*open.window);
    }
    _hidden = false;
    emit hidden_changed(false);
}

bool FloatManager::toggle_visibility() {
    if (_hidden) {
        restore_all();
    } else {
        hide_all();
    }
    // The new state: true when the windows have just been hidden.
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

// Works out the next free slot by replaying the cascade over the open windows' heights; where they
// really stand does not matter. In an area of 1920 by 1040 at the origin the first slot is (1739,
// 60). A window 30 high moves the next one down by 34, to y = 94, and one 14 high by CASCADE_STEP,
// to y = 82.
QPoint FloatManager::_default_position(int height) const {
    // Each window leaves room for the one before it, however tall its font makes it.
    const auto step_after = [](const FloatWindow& window) {
        return std::max(CASCADE_STEP, window.height() + CASCADE_GAP);
    };
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        // With no screen to measure, the slots run diagonally: after two windows 30 high the next
        // is at (168, 168).
        int offset = 0;
        for (const OpenWindow& open : _windows) {
            offset += step_after(*open.window);
        }
        return {NO_SCREEN_ORIGIN + offset, NO_SCREEN_ORIGIN + offset};
    }
    const QRect area = primary->availableGeometry();
    const int top = area.top() + DEFAULT_BELOW_TOP;
    // A window that would leave the area starts a new column to the left, at the top.
    const auto fitted = [&](QPoint place, int window_height) {
        // bottom() is the last row inside the area, hence the -1: with bottom 1039, a window 30
        // high fits at y = 1010 but not at 1011. One already at the top stays there, however tall
        // it is.
        if (place.y() > top && place.y() + window_height - 1 > area.bottom()) {
            return QPoint(place.x() - DEFAULT_LEFT_OF_RIGHT_EDGE, top);
        }
        return place;
    };
    QPoint next(area.right() - DEFAULT_LEFT_OF_RIGHT_EDGE, top);
    for (const OpenWindow& open : _windows) {
        // Fit first, then step, as when that window was placed; otherwise the column breaks would
        // fall elsewhere and slots could overlap.
        next = fitted(next, open.window->height());
        next.ry() += step_after(*open.window);
    }
    return fitted(next, height);
}
