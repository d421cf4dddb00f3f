// The program settings dialog as this platform builds it. Kept apart from the dialog so
// that the dialog itself does not depend on the start-at-login backend.
#include "platform/autostart.h"
#include "platform/installation.h"
#include "ui/dialogs/app_settings_dialog.h"

AppSettingsTexts platform_app_settings_texts() {
    if (autostart::mechanism() == autostart::Mechanism::run_value) {
        return windows_app_settings_texts(installation::portable_folder());
    }
    return linux_app_settings_texts(autostart::entry_location());
}

AppSettingsDialog::AppSettingsDialog(bool autostart_enabled, bool start_minimized, QWidget* parent)
    : AppSettingsDialog(autostart_enabled, start_minimized, autostart::available(),
                        platform_app_settings_texts(), parent) {}
