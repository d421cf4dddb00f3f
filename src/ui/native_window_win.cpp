#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>
#include <cstdint>

#include "ui/native_window.h"
#include "ui/win32/float_window_win32.h"

namespace native_window {

void prepare_display_connection() {}

void settle_display_connection() {}

Qt::WindowFlags extra_flags() {
    // WS_EX_NOACTIVATE, set at every show, does what the flags would do here.
    return {};
}

bool system_move(QWidget& window, QPoint global_pos) {
    win32::start_system_move(static_cast<std::uintptr_t>(window.winId()), global_pos.x(),
                             global_pos.y());
    // The system's move loop tells the toolkit of each move through its queue, and the last
    // moves may still wait there: deliver them, so that pos() is where the window now stands.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

void apply_no_activate(QWidget& window) {
    win32::apply_no_activate(static_cast<std::uintptr_t>(window.winId()));
}

void settle_after_show(QWidget&, QPoint) {
    // The position the window was given before the show holds.
}

void keep_off_taskbar(QWidget&) {
    // A tool window has no task-bar button on Windows.
}

}  // namespace native_window
