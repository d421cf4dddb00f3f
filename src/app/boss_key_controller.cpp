#include "app/boss_key_controller.h"

#include "config/store.h"
#include "platform/hotkey.h"
#include "ui/floating/float_manager.h"
#include "ui/main_window.h"
#include "ui/notifier.h"

BossKeyController::BossKeyController(GlobalHotkey& hotkey, FloatManager& manager,
                                     ConfigStore& config, MainWindow& window, Notifier& notifier,
                                     QObject* parent)
    : QObject(parent),
      _hotkey(hotkey),
      _manager(manager),
      _config(config),
      _window(window),
      _notifier(notifier) {
    connect(&hotkey, &GlobalHotkey::activated, this, &BossKeyController::_on_boss_key);
    connect(&window, &MainWindow::boss_key_requested, this, &BossKeyController::_on_boss_key);
    // The settings panel registers a key before it stores it; an edit of the file only stores it.
    connect(&config, &ConfigStore::changed, this, [this](Key key) {
        if (key == Key::hotkey &&
            parse_hotkey(_config.get(settings::hotkey)) != _hotkey.combination()) {
            static_cast<void>(register_stored_key());
        }
    });
}

bool BossKeyController::register_stored_key() {
    const QString text = _config.get(settings::hotkey);
    if (_hotkey.register_hotkey(text)) {
        return true;
    }
    QString reason = _hotkey.last_error();
    if (reason.isEmpty()) {
        reason = QStringLiteral("可能被其它程序占用");
    }
    _notifier.both(QStringLiteral("老板键 %1 未生效：%2。请在“悬浮窗设置”里更换").arg(text, reason),
                   8000, 6000);
    return false;
}

void BossKeyController::_on_boss_key() {
    const auto count = _manager.open_keys().size();
    const bool hidden = _manager.toggle_visibility();
    if (hidden) {
        // A minimised window counts as visible and goes too.
        if (_config.get(settings::boss_key_hide_main) && _window.isVisible()) {
            _window.hide_with_dialogs();
        }
        // Only the status line: a balloon is the last thing wanted when hiding everything.
        _notifier.status(count > 0 ? QStringLiteral("已隐藏 %1 个悬浮窗").arg(count)
                                   : QStringLiteral("已隐藏（当前没有打开的悬浮窗）"));
        return;
    }
    const QString message = count > 0 ? QStringLiteral("已恢复 %1 个悬浮窗").arg(count)
                                      : QStringLiteral("已恢复（当前没有打开的悬浮窗）");
    _notifier.both(message);
}
