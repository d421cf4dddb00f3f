/*
 * Sets the login entry aside on construction and restores it on destruction, so the object must
 * outlive whatever the test does to that entry.
 */
#include "support/kept_start_entry.h"

#ifdef Q_OS_WIN
#include "base/version.h"
#include "platform/win/win32/autostart_win32.h"

namespace {

std::wstring run_value_name() {
    return QString::fromLatin1(APP_NAME).toStdWString();
}

}  // namespace
#endif

KeptStartEntry::KeptStartEntry(const QString& config_home)
    : _config_home("XDG_CONFIG_HOME", config_home.toUtf8()) {
#ifdef Q_OS_WIN
    // The value must be read before it is deleted.
    _kept_run_value = win32::read_run_value(run_value_name());
    win32::delete_run_value(run_value_name());
#endif
}

KeptStartEntry::~KeptStartEntry() {
#ifdef Q_OS_WIN
    if (_kept_run_value) {
        win32::write_run_value(run_value_name(), *_kept_run_value);
    } else {
        // There was no entry before, so one the test wrote is removed.
        win32::delete_run_value(run_value_name());
    }
#endif
}
