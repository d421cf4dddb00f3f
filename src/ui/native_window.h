#pragma once

#include <QPoint>
#include <Qt>

class QWidget;

// What a floating window needs from the platform: moving it with the pointer, keeping it from
// being activated, and the window flags that go with that.
namespace native_window {

// Settings of the connection to the display; must run before the application object exists.
void prepare_display_connection();
// Takes those settings out of the environment again once the application object has made the
// connection, so that programs started from this one (a link opened from the update notice)
// do not inherit them.
void settle_display_connection();

// Flags to add to the floating window's own ones.
Qt::WindowFlags extra_flags();

// Runs the system's own window move from a left press at global_pos and returns when the button
// is up, with the window's pos() where the move left it. False when the platform has none: the
// window's pointer handlers then drag it by hand.
bool system_move(QWidget& window, QPoint global_pos);

// Keeps the shown window from ever becoming the active one.
void apply_no_activate(QWidget& window);

// Keeps a window that was just shown at its place while the window manager places it, so that
// a passing report of another position neither moves it there nor is saved.
void settle_after_show(QWidget& window, QPoint place);

// Keeps the window out of the task bar and pager; called before every show, since a hidden
// window loses its window-manager state.
void keep_off_taskbar(QWidget& window);

}  // namespace native_window
