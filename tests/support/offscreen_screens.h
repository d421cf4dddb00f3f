#pragma once

#include <QList>
#include <QRect>

// Points the offscreen platform at a description of these screens, the first one primary.
// Call before the application object exists; the description file lives until the process ends.
void use_offscreen_screens(const QList<QRect>& screens);
