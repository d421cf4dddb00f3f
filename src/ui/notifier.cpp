/*
 * Sends messages out as a signal, through the tray icon, or both.
 */
#include "ui/notifier.h"

#include "ui/tray_icon.h"

// The tray is held by reference and must outlive this object.
Notifier::Notifier(TrayIcon& tray, QObject* parent) : QObject(parent), _tray(tray) {}

// With no receiver connected, the text is dropped.
void Notifier::status(const QString& text, int msec) {
    emit status_shown(text, msec);
}

void Notifier::balloon(const QString& text, int msec) {
    _tray.notify(text, msec);
}

void Notifier::both(const QString& text, int status_msec, int balloon_msec) {
    status(text, status_msec);
    balloon(text, balloon_msec);
}
