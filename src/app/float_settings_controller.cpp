/*
 * Opens the floating-window settings panel and carries its signals to the rest of the program.
 * Style, interval and the two switches are written to the configuration and a save is requested;
 * preview, show all and close all go straight to the float manager. A new boss key is registered
 * first and stored only when that succeeds, otherwise the stored key is registered again. One
 * panel is created on demand and used again while it exists.
 */
#include "app/float_settings_controller.h"

#include "config/store.h"
#include "platform/hotkey.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/floating/float_manager.h"
#include "ui/main_window.h"
#include "ui/notifier.h"

FloatSettingsController::FloatSettingsController(ConfigStore& config, FloatManager& manager,
                                                 GlobalHotkey& hotkey, MainWindow& window,
                                                 Notifier& notifier, QObject* parent)
    : QObject(parent),
      _config(config),
      _manager(manager),
      _hotkey(hotkey),
      _window(window),
      _notifier(notifier) {
    connect(&window, &MainWindow::float_settings_requested, this, &FloatSettingsController::open);
}

void FloatSettingsController::open() {
    // The pointer is null before the first opening and again if the panel is deleted. The
    // connections belong inside this branch: made on every opening, they would pile up and one
    // change would be handled several times.
    if (!_settings_dialog) {
        _settings_dialog = new SettingsDialog(_config.style(), _config.get(settings::interval),
                                              _config.get(settings::hotkey), _manager.preview(),
                                              _config.get(settings::boss_key_hide_main),
                                              _config.get(settings::flash_new_window), &_window);
        connect(_settings_dialog, &SettingsDialog::style_changed, this,
                &FloatSettingsController::_on_style_changed);
        connect(_settings_dialog, &SettingsDialog::interval_changed, this,
                &FloatSettingsController::_on_interval_changed);
        connect(_settings_dialog, &SettingsDialog::hotkey_requested, this,
                &FloatSettingsController::_on_hotkey_requested);
        connect(_settings_dialog, &SettingsDialog::preview_toggled, &_manager,
                &FloatManager::set_preview);
        connect(_settings_dialog, &SettingsDialog::hide_main_toggled, this,
                &FloatSettingsController::_on_hide_main_toggled);
        connect(_settings_dialog, &SettingsDialog::flash_toggled, this,
                &FloatSettingsController::_on_flash_toggled);
        connect(_settings_dialog, &SettingsDialog::show_all_requested, &_manager,
                &FloatManager::restore_all);
        connect(_settings_dialog, &SettingsDialog::close_all_requested, &_manager,
                &FloatManager::close_all);
    }
    // Done on every opening, since an edit of the configuration file may have changed the key or
    // its registration while a reused panel was closed.
    _settings_dialog->set_hotkey_text(_config.get(settings::hotkey));
    _show_hotkey_status();
    // The recorder does not take the focus: an Esc right away closes the panel instead of
    // being recorded.
    _settings_dialog->show();
    // Showing a panel that is already visible does not bring it forward; raising and activating it
    // does, when it is asked for again from behind other windows.
    _settings_dialog->raise();
    _settings_dialog->activateWindow();
}

// Needs an existing panel, which both callers make sure of. The key's name comes from the
// configuration, while whether it works comes from the hotkey object, so a stored key that was
// refused shows as not in force.
void FloatSettingsController::_show_hotkey_status() {
    const QString hotkey_text = _config.get(settings::hotkey);
    if (_hotkey.registered()) {
        _settings_dialog->set_hotkey_status(
            true, QStringLiteral("当前离线热键：%1（已生效）").arg(hotkey_text));
    } else {
        const QString reason = _hotkey.last_error();
        _settings_dialog->set_hotkey_status(
            false, QStringLiteral("当前热键未生效：%1")
                       .arg(reason.isEmpty() ? QStringLiteral("未知原因") : reason));
    }
}

void FloatSettingsController::_on_style_changed(const FloatStyle& style) {
    _config.set_style(style);
    _config.request_save();
}

void FloatSettingsController::_on_interval_changed(int seconds) {
    _config.set(settings::interval, seconds);
    _config.request_save();
}

void FloatSettingsController::_on_hotkey_requested(const QString& text) {
    // Each path below writes to the panel, so there is nothing to do once it is gone.
    if (!_settings_dialog) {
        return;
    }
    // Returns before any registration, so the key in force stays untouched.
    if (text.isEmpty()) {
        _settings_dialog->set_hotkey_status(false, QStringLiteral("请先按下要使用的组合键"));
        return;
    }
    // The key in force recorded again is no new key: nothing to register or announce.
    const auto combination = parse_hotkey(text);
    // Parsed combinations are compared, not texts, so another spelling of the same keys still
    // matches. A stored key that is not in force fails the first test, so recording it again tries
    // the registration anew. A text that does not parse skips this shortcut too.
    if (_hotkey.registered() && combination &&
        combination == parse_hotkey(_config.get(settings::hotkey))) {
        _show_hotkey_status();
        return;
    }
    // Registration comes before storing, so a refused text never reaches the configuration and the
    // fallback below can still read the old key from it.
    if (_hotkey.register_hotkey(text)) {
        _config.set(settings::hotkey, text);
        _config.request_save();
        _settings_dialog->set_hotkey_text(text);
        _settings_dialog->set_hotkey_status(
            true, QStringLiteral("老板键已更新：%1（立即生效）").arg(text));
        _notifier.balloon(QStringLiteral("老板键已设为 %1").arg(text));
        return;
    }
    // Taken before the old key is registered again, which would overwrite it.
    QString reason = _hotkey.last_error();
    if (reason.isEmpty()) {
        reason = QStringLiteral("未知原因");
    }
    // With Ctrl+F1 stored and Ctrl+F2 refused, this registers Ctrl+F1 again. The result is dropped
    // on purpose: the status below reports why the requested key failed, not how this attempt
    // went.
    static_cast<void>(_hotkey.register_hotkey(_config.get(settings::hotkey)));
    // The field shows the key in force, not the one just refused.
    _settings_dialog->set_hotkey_text(_config.get(settings::hotkey));
    _settings_dialog->set_hotkey_status(false, QStringLiteral("设置失败：%1").arg(reason));
}

// The boss key handler reads this setting at each press, so a change counts from the next press
// without further notice.
void FloatSettingsController::_on_hide_main_toggled(bool enabled) {
    _config.set(settings::boss_key_hide_main, enabled);
    _config.request_save();
    _notifier.status(enabled ? QStringLiteral("老板键隐藏时会把主窗体一起收进托盘")
                             : QStringLiteral("老板键只隐藏悬浮窗，主窗体不动"),
                     3000);
}

void FloatSettingsController::_on_flash_toggled(bool enabled) {
    _config.set(settings::flash_new_window, enabled);
    _config.request_save();
    _notifier.status(enabled ? QStringLiteral("新建悬浮窗将闪烁 3 秒提示位置")
                             : QStringLiteral("新建悬浮窗不再闪烁"),
                     3000);
}
