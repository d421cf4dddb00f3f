#pragma once

#include <QPoint>

class QWidget;

// Keeps a window that was just shown at its place while the window manager places it, so that
// a passing report of another position neither moves it there nor is saved.
void settle_after_show(QWidget& window, QPoint place);
