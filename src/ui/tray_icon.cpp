/*
 * Wraps the system tray icon and its menu, passes clicks and menu choices on as signals, and shows
 * balloons. A message goes out at once if the icon has a place on the screen; otherwise it waits
 * in _pending_message while a timer polls for that place. One message waits at a time, and both
 * paths end in _show_pending, which empties it.
 */
#include "ui/tray_icon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "base/version.h"

namespace {

constexpr int PLACE_POLL_MS = 50;

}  // namespace

TrayIcon::TrayIcon(const QIcon& icon, QObject* parent)
    : QObject(parent),
      _icon(new QSystemTrayIcon(icon, this)),
      _menu(std::make_unique<QMenu>()),
      _place_timer(new QTimer(this)) {
    _icon->setToolTip(QStringLiteral("Lanmoor（单击显示/隐藏）"));

    _menu->setObjectName(QStringLiteral("tray_menu"));
    connect(_menu->addAction(QStringLiteral("显示主窗口")), &QAction::triggered, this,
            &TrayIcon::show_main_requested);
    connect(_menu->addAction(QStringLiteral("显示所有悬浮窗")), &QAction::triggered, this,
            &TrayIcon::restore_all_requested);
    connect(_menu->addAction(QStringLiteral("隐藏所有悬浮窗")), &QAction::triggered, this,
            &TrayIcon::hide_all_requested);
    _menu->addSeparator();
    connect(_menu->addAction(QStringLiteral("悬浮窗设置…")), &QAction::triggered, this,
            &TrayIcon::float_settings_requested);
    connect(_menu->addAction(QStringLiteral("程序设置…")), &QAction::triggered, this,
            &TrayIcon::app_settings_requested);
    _menu->addSeparator();
    connect(_menu->addAction(QStringLiteral("退出")), &QAction::triggered, this,
            &TrayIcon::quit_requested);
    // setContextMenu takes no ownership. The menu is held by _menu, as a QMenu cannot be the child
    // of a QObject that is not a widget.
    _icon->setContextMenu(_menu.get());

    connect(_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Trigger is the plain click; double clicks and context menu requests come with
                // other reasons and are ignored.
                if (reason == QSystemTrayIcon::Trigger) {
                    emit clicked();
                }
            });

    _place_timer->setInterval(PLACE_POLL_MS);
    connect(_place_timer, &QTimer::timeout, this, [this] {
        _place_waited_ms += PLACE_POLL_MS;
        // The wait is bounded: once PLACE_WAIT_MS is reached the message is shown even without a
        // place.
        if (_placed() || _place_waited_ms >= PLACE_WAIT_MS) {
            _show_pending();
        }
    });

    // Asked once: without a tray now, the icon stays hidden for the whole run.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        _icon->show();
    }
}

TrayIcon::~TrayIcon() {
    // The menu goes first: the icon must not keep a pointer to it.
    _icon->setContextMenu(nullptr);
}

bool TrayIcon::visible() const {
    return _icon->isVisible();
}

void TrayIcon::hide() {
    // A message still waiting is dropped with the timer, not kept for later.
    _place_timer->stop();
    _pending_message.clear();
    _icon->hide();
}

void TrayIcon::notify(const QString& message, int msec) {
    if (!visible()) {
        return;
    }
    // A newer message replaces one still waiting, but the running wait is not restarted, so a
    // string of messages cannot keep putting the balloon off.
    _pending_message = message;
    _pending_msec = msec;
    if (_placed()) {
        _show_pending();
    } else if (!_place_timer->isActive()) {
        _place_waited_ms = 0;
        _place_timer->start();
    }
}

bool TrayIcon::_placed() const {
    // Until the tray host has taken the icon in, it has no place on the screen.
    const QRect place = _icon->geometry();
    // A rectangle whose corner is at (0, 0) counts as no place, even when its size is valid.
    return place.isValid() && !place.topLeft().isNull();
}

void TrayIcon::_show_pending() {
    _place_timer->stop();
    if (_pending_message.isEmpty() || !visible()) {
        return;
    }
    // The exchange empties the pending text as it hands it over, so a message is shown once.
    _icon->showMessage(QLatin1String(APP_NAME), std::exchange(_pending_message, QString()),
                       QSystemTrayIcon::Information, _pending_msec);
}
