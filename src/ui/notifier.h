#pragma once

#include <QString>

class QStatusBar;
class TrayIcon;

// One voice to the user: a message goes to the main window's status bar, to a tray balloon, or
// to both, from one call. Balloons show only while the tray icon does.
class Notifier final {
public:
    static constexpr int BALLOON_MS = 2500;

    Notifier(QStatusBar& status_bar, TrayIcon& tray);

    // In the status bar for `msec`; 0 keeps it until the next message.
    void status(const QString& text, int msec = 0);
    void balloon(const QString& text, int msec = BALLOON_MS);
    void both(const QString& text, int status_msec, int balloon_msec);

private:
    QStatusBar& _status_bar;
    TrayIcon& _tray;
};
