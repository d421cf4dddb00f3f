#include "ui/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/native_window.h"

namespace {

// The part of a title bar, from the frame's top, that is enough to take hold of the window.
constexpr QSize TITLE_BAR_GRIP(100, 20);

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

bool fits_on_a_screen(const QRect& place, const QList<QRect>& areas) {
    const QRect grip(place.topLeft(), QSize(place.width(), TITLE_BAR_GRIP.height()));
    return std::any_of(areas.begin(), areas.end(), [&](const QRect& area) {
        const QRect reachable = area.intersected(grip);
        return place.width() <= area.width() && place.height() <= area.height() &&
               reachable.height() == grip.height() &&
               reachable.width() >= std::min(place.width(), TITLE_BAR_GRIP.width());
    });
}

bool fits_on_a_screen(const QRect& place) {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.append(screen->availableGeometry());
    }
    return fits_on_a_screen(place, areas);
}

QRect centred_on_primary_screen(QSize size) {
    QRect place(QPoint(), size);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        place.moveCenter(screen->availableGeometry().center());
    }
    return place;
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
