#include "app/boss_key_controller.h"

#include "config/store.h"
#include "platform/hotkey.h"
#include "ui/floating/float_manager.h"
#include "ui/main_window.h"
#include "ui/notifier.h"

BossKeyController::BossKeyController(GlobalHotkey& hotkey, FloatManager& manager,
                                     ConfigStore& config, MainWindow& window, QObject* parent)
    : QObject(parent),
      _hotkey(hotkey),
      _manager(manager),
      _config(config),
      _window(window),
      _notifier(window.notifier()) {
    connect(&hotkey, &GlobalHotkey::activated, this, &BossKeyController::_on_boss_key);
    connect(&window, &MainWindow::boss_key_requested, this, &BossKeyController::_on_boss_key);
    // The settings panel registers a key before it stores it; an edit of the file only stores it.
    connect(&config, &ConfigStore::changed, this, [this](Key key) {
        if (key == Key::hotkey && _config.applying_external_edit()) {
            _follow_edited_key();
        }
    });
}

bool BossKeyController::register_stored_key() {
    const QString text = _config.get(settings::hotkey);
    if (_hotkey.register_hotkey(text)) {
        return true;
    }
    _tell_refused(text, _refusal_reason());
    return false;
}

QString BossKeyController::_refusal_reason() const {
    const QString reason = _hotkey.last_error();
    return reason.isEmpty() ? QStringLiteral("可能被其它程序占用") : reason;
}

void BossKeyController::_tell_refused(const QString& text, const QString& reason) {
    _notifier.both(QStringLiteral("老板键 %1 未生效：%2。请在“悬浮窗设置”里更换").arg(text, reason),
                   8000, 6000);
}

void BossKeyController::_follow_edited_key() {
    const QString in_force = _hotkey.registered_text();
    const QString edited = _config.get(settings::hotkey);
    // Also the key in force written back below, whose change is announced too.
    if (_hotkey.registered() && parse_hotkey(edited) == parse_hotkey(in_force)) {
        return;
    }
    if (_hotkey.register_hotkey(edited)) {
        return;
    }
    // A refused registration leaves none in force: the old key is taken again, as the settings
    // panel does, and stays in the file, which the next start reads.
    const QString reason = _refusal_reason();
    if (in_force.isEmpty() || !_hotkey.register_hotkey(in_force)) {
        _tell_refused(edited, reason);
        return;
    }
    _config.set(settings::hotkey, in_force);
    _config.request_save();
    _notifier.both(
        QStringLiteral("老板键 %1 未生效：%2。继续使用 %3").arg(edited, reason, in_force), 8000,
        6000);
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
