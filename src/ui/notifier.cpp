/*
 * Passes messages straight through to the status bar and the tray; both() goes through the two
 * single calls, each with its own duration in milliseconds.
 */
#include "ui/notifier.h"

#include <QStatusBar>

#include "ui/tray_icon.h"

Notifier::Notifier(QStatusBar& status_bar, TrayIcon& tray) : _status_bar(status_bar), _tray(tray) {}

void Notifier::status(const QString& text, int msec) {
    _status_bar.showMessage(text, msec);
}

void Notifier::balloon(const QString& text, int msec) {
    _tray.notify(text, msec);
}

void Notifier::both(const QString& text, int status_msec, int balloon_msec) {
    status(text, status_msec);
    balloon(text, balloon_msec);
}
