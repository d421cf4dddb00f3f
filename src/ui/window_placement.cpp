#include "ui/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/native_window.h"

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
    if (native_window::window_manager_places_shown_windows()) {
        PlacementKeeper::of(window).keep(place);
    }
}

bool on_existing_screen(const QRect& place) {
    return QGuiApplication::screenAt(QPoint(place.center().x(), place.top())) != nullptr;
}

void centre_on_screen_at(QWidget& window, QPoint point) {
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    window.adjustSize();
    QRect frame(QPoint(), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    // A move before the first show also keeps the toolkit from centring it on its hidden parent.
    window.move(frame.topLeft());
}
