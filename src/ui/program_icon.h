#pragma once

#include <QIcon>
#include <QImage>

// The program's icon: the shipped icon.png, or a drawn one when the file is missing or does
// not load. It is the main window's, the tray's and the application's icon.
QIcon program_icon();
QImage draw_fallback_icon();
