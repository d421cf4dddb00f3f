#include <QCoreApplication>
#include <QEventLoop>
#include <cstdint>

#include "platform/native_window.h"
#include "platform/win/win32/float_window_win32.h"

namespace native_window {

void prepare_display_connection() {}

void settle_display_connection() {}

Qt::WindowFlags extra_flags() {
    // WS_EX_NOACTIVATE, set at every show, does what the flags would do here.
    return {};
}

bool system_move(WId window, QPoint global_pos) {
    win32::start_system_move(static_cast<std::uintptr_t>(window), global_pos.x(), global_pos.y());
    // The system's move loop tells the toolkit of each move through its queue, and the last
    // moves may still wait there: deliver them, so that pos() is where the window now stands.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

void apply_no_activate(WId window) {
    win32::apply_no_activate(static_cast<std::uintptr_t>(window));
}

bool window_manager_places_shown_windows() {
    // The position the window was given before the show holds.
    return false;
}

void keep_off_taskbar(WId) {
    // A tool window has no task-bar button on Windows.
}

}  // namespace native_window
