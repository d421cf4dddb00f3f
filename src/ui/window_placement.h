#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Keeps a window that was just shown at its place while the window manager places it, so that
// a passing report of another position neither moves it there nor is saved.
void settle_after_show(QWidget& window, QPoint place);

// Whether a window kept at `place` (its frame's top-left and its inside's size) can be shown
// there again: it fits on one of the screens' available `areas` and enough of its title bar
// lies on that area to take hold of it.
bool fits_on_a_screen(const QRect& place, const QList<QRect>& areas);
// The same on the screens there are now.
bool fits_on_a_screen(const QRect& place);
// A window of `size` in the middle of the primary screen's available area.
QRect centred_on_primary_screen(QSize size);
// Places a window about to show in the middle of the screen at `point`, or of the primary
// screen when none is there.
void centre_on_screen_at(QWidget& window, QPoint point);
