#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// Keeps a window that was just shown at its place while the window manager places it, so that
// a passing report of another position neither moves it there nor is saved.
void settle_after_show(QWidget& window, QPoint place);

// Whether a window at `place` would stand on a screen that exists now: its title bar's middle
// is on one, where the user can take hold of it.
bool on_existing_screen(const QRect& place);
// Places a window about to show in the middle of the screen at `point`, or of the primary
// screen when none is there.
void centre_on_screen_at(QWidget& window, QPoint point);
