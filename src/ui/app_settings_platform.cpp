// The program settings dialog as this platform builds it. Kept apart from the dialog so
// that the dialog itself does not depend on the start-at-login backend.
#include "core/autostart.h"
#include "ui/app_settings_dialog.h"

AppSettingsTexts platform_app_settings_texts() {
#ifdef Q_OS_WIN
    return windows_app_settings_texts();
#else
    return linux_app_settings_texts(autostart::entry_location());
#endif
}

AppSettingsDialog::AppSettingsDialog(bool autostart_enabled, bool start_minimized, QWidget* parent)
    : AppSettingsDialog(autostart_enabled, start_minimized, autostart::available(),
                        platform_app_settings_texts(), parent) {}
