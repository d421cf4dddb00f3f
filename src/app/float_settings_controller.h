#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "config/settings.h"

class ConfigStore;
class FloatManager;
class GlobalHotkey;
class MainWindow;
class Notifier;
class SettingsDialog;

// The floating-window settings panel, asked for from the main window's toolbar or the tray:
// opens it, one at a time, and writes each change to the configuration, which the floating
// windows and the refresh follow; the boss key it registers itself, since a key taken by
// another program must not be stored.
class FloatSettingsController final : public QObject {
    Q_OBJECT

public:
    FloatSettingsController(ConfigStore& config, FloatManager& manager, GlobalHotkey& hotkey,
                            MainWindow& window, Notifier& notifier, QObject* parent = nullptr);

    void open();

private:
    void _on_style_changed(const FloatStyle& style);
    void _on_interval_changed(int seconds);
    void _on_hotkey_requested(const QString& text);
    // The status line of the panel for the key in force.
    void _show_hotkey_status();
    void _on_hide_main_toggled(bool enabled);
    void _on_flash_toggled(bool enabled);

    ConfigStore& _config;
    FloatManager& _manager;
    GlobalHotkey& _hotkey;
    MainWindow& _window;
    Notifier& _notifier;
    // A child of the main window, so that the boss key hides it with the window.
    QPointer<SettingsDialog> _settings_dialog;
};
