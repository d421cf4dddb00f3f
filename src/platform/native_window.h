#pragma once

#include <qwindowdefs.h>
#include <QPoint>
#include <Qt>

// What a floating window needs from the platform: moving it with the pointer, keeping it from
// being activated, and the window flags that go with that. Windows are named by their native
// handle, which exists once a window has been shown.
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
bool system_move(WId window, QPoint global_pos);

// Keeps the shown window from ever becoming the active one.
void apply_no_activate(WId window);

// Whether the window manager places a window anew when it is shown, and may report passing
// positions before it is on screen: the window must then be held at its place.
bool window_manager_places_shown_windows();

// Keeps the window out of the task bar and pager; called before every show, since a hidden
// window loses its window-manager state.
void keep_off_taskbar(WId window);

}  // namespace native_window
