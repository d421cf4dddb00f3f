#include "platform/native_window.h"

// Platforms with neither Win32 nor X11 calls at hand: the toolkit alone moves and shows the
// floating windows.
namespace native_window {

void prepare_display_connection() {}

void settle_display_connection() {}

Qt::WindowFlags extra_flags() {
    return {};
}

bool system_move(WId, QPoint) {
    return false;
}

void apply_no_activate(WId) {}

bool window_manager_places_shown_windows() {
    return false;
}

void keep_off_taskbar(WId) {}

}  // namespace native_window
