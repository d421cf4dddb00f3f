#include <QWidget>

#include "ui/native_window.h"

namespace native_window {

Qt::WindowFlags extra_flags() {
    // Keeps the keyboard focus with the user's application on show and on click.
    return Qt::WindowDoesNotAcceptFocus;
}

bool system_move(QWidget&, QPoint) {
    // A move by hand on pointer moves works with and without a window manager; a system move
    // started on the press itself can leave the window manager in move mode after a click.
    return false;
}

void apply_no_activate(QWidget&) {}

}  // namespace native_window
