#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ui/native_window.h"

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

bool system_move(QWidget&, QPoint) {
    // A move by hand on pointer moves works with and without a window manager; a system move
    // started on the press itself can leave the window manager in move mode after a click.
    return false;
}

void apply_no_activate(QWidget&) {}

namespace {

// Holds a window at its place while the window manager places it after a show. Under an X11
// window manager the toolkit can report the window where the manager's still unplaced frame
// stands (0,0) before the window is mapped; the next size change, sent with that position,
// would then put the window there for good, and a position saved later would be wrong.
class PlacementKeeper final : public QObject {
public:
    explicit PlacementKeeper(QWidget& window) : QObject(&window), _window(window) {
        window.installEventFilter(this);
    }

    static PlacementKeeper& of(QWidget& window) {
        for (QObject* child : window.children()) {
            if (auto* keeper = dynamic_cast<PlacementKeeper*>(child)) {
                return *keeper;
            }
        }
        return *new PlacementKeeper(window);
    }

    void keep(QPoint place) { _place = place; }

    bool eventFilter(QObject*, QEvent* event) override {
        QWindow* handle = _window.windowHandle();
        // Once mapped, a reported position is where the window really stands.
        if (event->type() != QEvent::Move || !event->spontaneous() || handle == nullptr ||
            handle->isExposed() || _window.pos() == _place) {
            return false;
        }
        // The whole geometry: the report can carry an old size too, and a move alone would
        // send that size along. Then the widget's own idea, which the report changed.
        handle->setGeometry(QRect(_place, _window.size()));
        _window.move(_place);
        // The report is superseded by the move back.
        return true;
    }

private:
    QWidget& _window;
    QPoint _place;
};

}  // namespace

void settle_after_show(QWidget& window, QPoint place) {
    PlacementKeeper::of(window).keep(place);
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

void keep_off_taskbar(QWidget& window) {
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
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window.winId()),
                        state, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(skip.size()), skip.data());
    xcb_flush(connection);
}

}  // namespace native_window
