#include <xcb/xcb.h>

#include <QGuiApplication>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/native_window.h"

namespace native_window {

namespace {

// Set by prepare_display_connection, not by the user.
bool shared_memory_turned_off_here = false;

}  // namespace

void prepare_display_connection() {
    // Every refresh repaints each floating window. Through X shared memory each repaint waits
    // for a round trip to the server, which also wakes the toolkit's event reader thread; a
    // window this small is sent in the image request itself for less than that round trip.
    // The user's own setting wins.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
        shared_memory_turned_off_here = true;
    }
}

void settle_display_connection() {
    // The platform plugin read it while the application object was made.
    if (shared_memory_turned_off_here) {
        qunsetenv("QT_XCB_NO_MITSHM");
        shared_memory_turned_off_here = false;
    }
}

Qt::WindowFlags extra_flags() {
    // Keeps the keyboard focus with the user's application on show and on click.
    return Qt::WindowDoesNotAcceptFocus;
}

bool system_move(WId, QPoint) {
    // A move by hand on pointer moves works with and without a window manager; a system move
    // started on the press itself can leave the window manager in move mode after a click.
    return false;
}

void apply_no_activate(WId) {}

bool window_manager_places_shown_windows() {
    return true;
}

namespace {

xcb_atom_t intern_atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

void keep_off_taskbar(WId window) {
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return;
    }
    // Asked once: a round trip per window adds up when thousands of windows open at start.
    static const xcb_atom_t state = intern_atom(connection, "_NET_WM_STATE");
    static const std::array<xcb_atom_t, 2> skip = {
        intern_atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
        intern_atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || skip[0] == XCB_ATOM_NONE || skip[1] == XCB_ATOM_NONE) {
        return;
    }
    // Before the window is mapped the state is the client's to set; the toolkit adds its own.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window), state,
                        XCB_ATOM_ATOM, 32, static_cast<uint32_t>(skip.size()), skip.data());
    xcb_flush(connection);
}

}  // namespace native_window
