#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "config/settings.h"
#include "ui/floating/shaped_line.h"
#include "ui/floating/window_key.h"

class QScreen;
class QTimer;

// A frameless, always-on-top, nearly transparent window showing one value of one stock. The
// pointer resting on it expands a one-line detail under the value; it flashes when newly
// opened; it is dragged with the left button and closed with the right one. Opacities are
// whole percents.
class FloatWindow final : public QWidget {
    Q_OBJECT

public:
    // Empty margin on each side of the text block, in pixels.
    static constexpr int PADDING = 8;
    // How long the pointer must rest on the window before the detail line expands.
    static constexpr int DETAIL_DELAY_MS = 1000;
    static constexpr int FLASH_DURATION_MS = 3000;
    static constexpr int FLASH_INTERVAL_MS = 300;
    static constexpr int FLASH_PEAK_ALPHA = 85;

    using MovedCallback = std::function<void(const WindowKey& key, int x, int y)>;
    using CloseCallback = std::function<void(const WindowKey& key)>;

    FloatWindow(WindowKey key, MovedCallback on_moved, CloseCallback on_close);
    ~FloatWindow() override;

    const WindowKey& key() const { return _key; }
    const QString& text() const { return _text; }
    void set_text(const QString& text);
    const QString& detail() const { return _detail; }
    // Never expands the detail: only the pointer resting on the window does.
    void set_detail(const QString& text);
    // An empty family takes the application's font and an invalid colour the default one; the
    // size is kept at FONT_SIZE_MIN or more and the alpha within its range.
    void apply_style(const FloatStyle& style);

    void flash(int duration_ms = FLASH_DURATION_MS);
    void stop_flash();
    bool flashing() const;

    // The top-left with the detail collapsed: where the value stands, also while an expanded
    // detail has pushed the window to the left.
    QPoint collapsed_pos() const { return _base_pos.value_or(pos()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class FloatWindowTest;
    friend class FloatManagerTest;

    bool _showing_detail() const { return _detail_visible && !_detail.isEmpty(); }
    int _current_alpha() const;
    void _apply_alpha(int alpha);
    void _shape_text();
    void _resize_to_text();
    QScreen* _screen() const;
    int _detail_need_width() const;
    int _left_shift() const;
    void _show_detail();
    void _hide_detail();
    void _on_flash_tick();
    bool _native_drag(QPoint global_pos);
    void _restore_after_press();
    // The end of a press: its position reported, the resting opacity back.
    void _end_drag();
    void _apply_no_activate();
    void _report_position();

    WindowKey _key;
    MovedCallback _on_moved;
    CloseCallback _on_close;
    QString _text;
    QFont _font;
    // The text and, while it shows, the detail, shaped in the window's font.
    ShapedLine _shaped_text;
    ShapedLine _shaped_detail;
    QColor _base_color{200, 200, 200};
    int _alpha = 60;
    QColor _color{200, 200, 200, 160};
    bool _dragging = false;
    QPoint _drag_offset{0, 0};
    bool _moved_since_press = false;
    // The platform has no system move: this press drags the window by hand until the release.
    bool _dragging_by_hand = false;
    QTimer* _flash_timer = nullptr;
    int _flash_ticks = 0;
    bool _flash_on = false;
    QString _detail;
    bool _detail_visible = false;
    std::optional<QPoint> _base_pos;
    int _text_pad = PADDING;
    QTimer* _detail_timer = nullptr;
};
