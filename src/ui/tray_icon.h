#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QTimer;

// The program's icon in the notification area: its menu, its click and its balloons. It only
// reports what the user asked for; the main window and the application act on it.
class TrayIcon final : public QObject {
    Q_OBJECT

public:
    // Longest wait for the tray host to give the icon its place before a balloon is shown.
    static constexpr int PLACE_WAIT_MS = 2000;

    // Shown at once when the system has a tray now; otherwise never in this run.
    explicit TrayIcon(const QIcon& icon, QObject* parent = nullptr);
    ~TrayIcon() override;

    bool visible() const;
    void hide();
    // A balloon titled with the program name; nothing while the icon is not shown. Until the
    // tray host has placed the icon the balloon waits, so it never points at nothing.
    void notify(const QString& message, int msec = 2500);

signals:
    // A single click: a double click starts with one too, and acting on both would undo it.
    void clicked();
    void show_main_requested();
    void restore_all_requested();
    void hide_all_requested();
    void float_settings_requested();
    void app_settings_requested();
    void quit_requested();

private:
    bool _placed() const;
    void _show_pending();

    QSystemTrayIcon* _icon = nullptr;
    std::unique_ptr<QMenu> _menu;
    QTimer* _place_timer = nullptr;
    int _place_waited_ms = 0;
    QString _pending_message;
    int _pending_msec = 0;
};
