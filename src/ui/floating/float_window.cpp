#include "ui/floating/float_window.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "platform/native_window.h"

namespace {

// The lowest opacity while the pointer is over the window: it tells the user the window can
// be clicked and dragged.
constexpr int HOVER_ALPHA = FloatWindow::FLASH_PEAK_ALPHA;
constexpr int PRESS_ALPHA = 100;

int clamp_alpha(int alpha) {
    return std::clamp(alpha, ALPHA_MIN, ALPHA_MAX);
}

}  // namespace

FloatWindow::FloatWindow(WindowKey key, MovedCallback on_moved, CloseCallback on_close)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                           native_window::extra_flags()),
      _key(std::move(key)),
      _on_moved(std::move(on_moved)),
      _on_close(std::move(on_close)) {
    // Everything not painted stays fully transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QString());

    _detail_timer = new QTimer(this);
    _detail_timer->setSingleShot(true);
    _detail_timer->setInterval(DETAIL_DELAY_MS);
    connect(_detail_timer, &QTimer::timeout, this, &FloatWindow::_show_detail);
    _shape_text();
}

FloatWindow::~FloatWindow() = default;

void FloatWindow::set_text(const QString& text) {
    // A refresh with the same value every few seconds must cost neither layout nor paint.
    if (text == _text) {
        return;
    }
    _text = text;
    // Read out by screen readers, and by the whole-program tests.
    setAccessibleName(text);
    _shape_text();
    _resize_to_text();
    update();
}

void FloatWindow::set_detail(const QString& text) {
    if (text == _detail) {
        return;
    }
    _detail = text;
    // A collapsed detail takes no room: every refresh changes it, most of the time unseen.
    if (_detail_visible) {
        _resize_to_text();
        update();
    }
}

void FloatWindow::apply_style(const FloatStyle& style) {
    QFont font = style.font_family.isEmpty() ? QFont() : QFont(style.font_family);
    font.setPointSize(std::max(FONT_SIZE_MIN, style.font_size));
    _font = font;
    setFont(_font);
    _shape_text();

    QColor color(style.color);
    if (!color.isValid()) {
        color = QColor(default_float_style().color);
    }
    _base_color = color;
    _alpha = clamp_alpha(style.alpha);

    // Now bright enough to be found, the window ends its flash as flash() would not have begun
    // it: a flash and an undimming that come together end alike in either order.
    if (flashing() && _alpha >= FLASH_PEAK_ALPHA) {
        stop_flash();
    }
    // A running flash keeps its phase.
    _apply_alpha(_current_alpha());
    _resize_to_text();
    update();
}

int FloatWindow::_current_alpha() const {
    return flashing() && _flash_on ? FLASH_PEAK_ALPHA : _alpha;
}

void FloatWindow::_apply_alpha(int alpha) {
    // Only the pen carries the opacity; an alpha of the colour text itself is replaced.
    QColor color = _base_color;
    color.setAlphaF(static_cast<float>(clamp_alpha(alpha)) / 100.0f);
    _color = color;
    update();
}

void FloatWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fully transparent pixels let clicks through on Windows: an invisible fill makes the
    // whole rectangle catch the pointer.
    // Written, not blended: the buffer was just cleared, so the result is the same for less.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), QColor(0, 0, 0, 1));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (_text.isEmpty()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(_font);
    painter.setPen(_color);

    // Each text fills its line exactly, so it sits on the line's baseline; the lines were
    // shaped when they changed, not again for every paint.
    const QFontMetrics metrics(_font);
    const int baseline = PADDING + metrics.ascent();
    _shaped_text.draw(painter, QPoint(_text_pad, baseline));
    if (_showing_detail()) {
        _shaped_detail.draw(painter, QPoint(PADDING, baseline + metrics.height()));
    }
}

void FloatWindow::_shape_text() {
    // An empty window keeps the width of a space.
    _shaped_text = ShapedLine(_text.isEmpty() ? QStringLiteral(" ") : _text, _font);
}

void FloatWindow::_resize_to_text() {
    const int line = QFontMetrics(_font).height();
    const int main_width = _shaped_text.width();
    const QPoint base = _base_pos.value_or(pos());

    int content_width = main_width;
    int shift = 0;
    int rows = 1;
    _text_pad = PADDING;
    if (_showing_detail()) {
        // Shaped only while it shows: most refreshes change a detail nobody sees.
        _shaped_detail = ShapedLine(_detail, _font);
        content_width = std::max(main_width, _shaped_detail.width());
        shift = _left_shift();
        _text_pad = shift + PADDING;
        rows = 2;
    }
    resize(std::max(1, content_width + 2 * PADDING), std::max(1, line * rows + 2 * PADDING));

    const QPoint target(base.x() - shift, base.y());
    if (pos() != target) {
        move(target);
    }
}

QScreen* FloatWindow::_screen() const {
    // Looked up by position: a platform may report a window's new screen only once it is shown.
    if (QScreen* at_base = QGuiApplication::screenAt(_base_pos.value_or(pos()))) {
        return at_base;
    }
    if (const QWindow* window = windowHandle(); window != nullptr && window->screen() != nullptr) {
        return window->screen();
    }
    return QGuiApplication::primaryScreen();
}

int FloatWindow::_detail_need_width() const {
    return _shaped_detail.width() + 2 * PADDING;
}

int FloatWindow::_left_shift() const {
    if (!_showing_detail()) {
        return 0;
    }
    const QScreen* screen = _screen();
    if (screen == nullptr) {
        return 0;
    }
    const QRect area = screen->availableGeometry();
    const int base_x = _base_pos ? _base_pos->x() : x();
    const int room_right = area.right() + 1 - base_x;
    const int overflow = std::max(0, _detail_need_width() - room_right);
    const int room_left = base_x - area.left();
    // Never past the area's left edge; a detail wider than that runs off the right edge.
    return std::min(overflow, std::max(0, room_left));
}

void FloatWindow::_show_detail() {
    if (_detail.isEmpty() || _detail_visible) {
        return;
    }
    _base_pos = pos();
    _detail_visible = true;
    _resize_to_text();
    update();
}

void FloatWindow::_hide_detail() {
    if (!_detail_visible) {
        return;
    }
    _detail_visible = false;
    _resize_to_text();
    _base_pos.reset();
    update();
}

bool FloatWindow::flashing() const {
    return _flash_timer != nullptr && _flash_timer->isActive();
}

void FloatWindow::flash(int duration_ms) {
    // Bright enough to be found already.
    if (_alpha >= FLASH_PEAK_ALPHA) {
        return;
    }
    if (_flash_timer == nullptr) {
        _flash_timer = new QTimer(this);
        connect(_flash_timer, &QTimer::timeout, this, &FloatWindow::_on_flash_tick);
    }
    _flash_ticks = std::max(1, duration_ms / FLASH_INTERVAL_MS);
    _flash_on = true;
    _apply_alpha(FLASH_PEAK_ALPHA);
    _flash_timer->start(FLASH_INTERVAL_MS);
}

void FloatWindow::_on_flash_tick() {
    --_flash_ticks;
    if (_flash_ticks <= 0) {
        stop_flash();
        return;
    }
    _flash_on = !_flash_on;
    _apply_alpha(_flash_on ? FLASH_PEAK_ALPHA : _alpha);
}

void FloatWindow::stop_flash() {
    if (_flash_timer != nullptr) {
        _flash_timer->stop();
    }
    _flash_on = false;
    _apply_alpha(_alpha);
}

void FloatWindow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (_dragging) {
        return;
    }
    _apply_alpha(std::max(_current_alpha(), HOVER_ALPHA));
    if (!_detail.isEmpty()) {
        _detail_timer->start();
    }
}

void FloatWindow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    _detail_timer->stop();
    _hide_detail();
    if (!_dragging) {
        _apply_alpha(_current_alpha());
    }
}

void FloatWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The manager hides this window and deletes it later, so closing from here is safe.
        _on_close(_key);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _dragging = true;
    _moved_since_press = false;
    _dragging_by_hand = false;
    _detail_timer->stop();
    _hide_detail();
    const QPoint global_pos = event->globalPosition().toPoint();
    _drag_offset = global_pos - frameGeometry().topLeft();
    // Show the press before the system move takes over the thread.
    _apply_alpha(PRESS_ALPHA);
    repaint();
    if (_native_drag(global_pos)) {
        _dragging = false;
        // Also after a click without movement: the manager records the position either way.
        _report_position();
        _restore_after_press();
    } else {
        _dragging_by_hand = true;
    }
    event->accept();
}

void FloatWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragging || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    move(event->globalPosition().toPoint() - _drag_offset);
    _moved_since_press = true;
    event->accept();
}

void FloatWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    _end_drag();
    event->accept();
}

void FloatWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden in the middle of a drag (the boss key), the window never sees the release: it
    // would come back at the press opacity and ignore the pointer until the next press.
    if (_dragging) {
        _end_drag();
    }
}

void FloatWindow::_end_drag() {
    _dragging = false;
    if (_dragging_by_hand) {
        _dragging_by_hand = false;
        // Once per press, moved or not, as after a system move.
        _report_position();
        _restore_after_press();
    } else if (_moved_since_press) {
        _report_position();
    }
}

void FloatWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (_dragging) {
        _moved_since_press = true;
    }
}

void FloatWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // At every show: a window shown again after a hide may have lost the style.
    _apply_no_activate();
    native_window::keep_off_taskbar(winId());
}

bool FloatWindow::_native_drag(QPoint global_pos) {
    return native_window::system_move(winId(), global_pos);
}

void FloatWindow::_restore_after_press() {
    // The resting opacity, not the hover highlight, although the pointer is still over it.
    _apply_alpha(_current_alpha());
}

void FloatWindow::_apply_no_activate() {
    native_window::apply_no_activate(winId());
}

void FloatWindow::_report_position() {
    const QPoint top_left = pos();
    _on_moved(_key, top_left.x(), top_left.y());
}
