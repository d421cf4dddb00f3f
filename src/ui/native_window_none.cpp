#include "ui/native_window.h"

// Platforms with neither Win32 nor X11 calls at hand: the toolkit alone moves and shows the
// floating windows.
namespace native_window {

void prepare_display_connection() {}

void settle_display_connection() {}

Qt::WindowFlags extra_flags() {
    return {};
}

bool system_move(QWidget&, QPoint) {
    return false;
}

void apply_no_activate(QWidget&) {}

void settle_after_show(QWidget&, QPoint) {}

void keep_off_taskbar(QWidget&) {}

}  // namespace native_window
