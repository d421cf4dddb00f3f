#pragma once

#include <QObject>
#include <QString>

class TrayIcon;

// One voice to the user: a message goes to the main window's status bar, to a tray balloon, or
// to both, from one call. Balloons show only while the tray icon does; the status bar is the
// main window's, which shows what `status_shown` brings.
class Notifier final : public QObject {
    Q_OBJECT

public:
    // How long the word on something the user just did stays in the status bar.
    static constexpr int ACTION_MS = 3000;
    // A status-bar message that stays until the next one: the program's state.
    static constexpr int UNTIL_NEXT_MESSAGE = 0;
    static constexpr int BALLOON_MS = 2500;

    explicit Notifier(TrayIcon& tray, QObject* parent = nullptr);

    void status(const QString& text, int msec = ACTION_MS);
    void balloon(const QString& text, int msec = BALLOON_MS);
    void both(const QString& text, int status_msec = ACTION_MS, int balloon_msec = BALLOON_MS);

signals:
    // For the status bar: the text, and how long it stays (UNTIL_NEXT_MESSAGE: until the next).
    void status_shown(const QString& text, int msec);

private:
    TrayIcon& _tray;
};
