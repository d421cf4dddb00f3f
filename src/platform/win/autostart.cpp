/*
 * Turns start-at-login requests into operations on one registry value: the functions convert
 * between Qt strings and wide strings and pass the helpers' results on. Nothing is cached, so
 * is_enabled reads the registry at each call. write stores its command unchanged, so a path has to
 * go through quote_command first.
 */
#include <QDir>
#include <string>

#include "base/version.h"
#include "platform/autostart_backend.h"
#include "platform/win/win32/autostart_win32.h"

// The Run key value named after the program, holding the quoted executable path.
namespace autostart::backend {

namespace {

std::wstring value_name() {
    return QString::fromLatin1(APP_NAME).toStdWString();
}

}  // namespace

bool supported() {
    return true;
}

Mechanism mechanism() {
    return Mechanism::run_value;
}

QString quote_command(const QString& absolute_path) {
    return QString::fromStdWString(
        win32::quote_command(QDir::toNativeSeparators(absolute_path).toStdWString()));
}

bool is_enabled() {
    const auto value = win32::read_run_value(value_name());
    // A value that exists but holds only blanks counts as disabled.
    return value && !QString::fromStdWString(*value).trimmed().isEmpty();
}

bool write(const QString& command) {
    return win32::write_run_value(value_name(), command.toStdWString());
}

bool remove() {
    return win32::delete_run_value(value_name());
}

QString location() {
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}

}  // namespace autostart::backend
