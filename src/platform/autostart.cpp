/*
 * Decides what is stored to start the program at login and leaves reading, writing and removing
 * the entry to the backend. The public functions supply the running executable's path and
 * available() to the variants ending in _for, which hold the logic. An empty command is how
 * command_for() reports that nothing may be stored, and enable_for() turns it into false.
 */
#include "platform/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "base/logging.h"
#include "base/resources.h"
#include "platform/autostart_backend.h"

namespace autostart {

QString command_for(const QString& executable_path, bool available) {
    if (!available || executable_path.isEmpty()) {
        return {};
    }
    const QFileInfo file(executable_path);
    const QString canonical = file.canonicalFilePath();
    // canonicalFilePath() resolves symbolic links but is empty for a file that does not exist; the
    // cleaned absolute path stands in then.
    return backend::quote_command(canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath())
                                                      : canonical);
}

bool enable_for(const QString& executable_path, bool available) {
    const QString command = command_for(executable_path, available);
    if (command.isEmpty()) {
        return false;
    }
    return backend::write(command);
}

bool sync_for(bool enabled, const QString& executable_path, bool available) {
    // Removal does not depend on `available`, so a build that may not write an entry can still ask
    // for its removal.
    const bool done = enabled ? enable_for(executable_path, available) : backend::remove();
    if (!done) {
        qCInfo(log_autostart) << "could not" << (enabled ? "write" : "remove")
                              << "the start-at-login entry" << backend::location()
                              << (available ? "" : "(not available in this build)");
    }
    return done;
}

bool available() {
    // Only the installed build may put its own path into the login sequence.
    return backend::supported() && is_installed_build();
}

QString executable_command() {
    return command_for(QCoreApplication::applicationFilePath(), available());
}

bool is_enabled() {
    return backend::is_enabled();
}

bool enable() {
    return enable_for(QCoreApplication::applicationFilePath(), available());
}

bool disable() {
    return backend::remove();
}

bool sync(bool enabled) {
    return sync_for(enabled, QCoreApplication::applicationFilePath(), available());
}

Mechanism mechanism() {
    return backend::mechanism();
}

QString entry_location() {
    return backend::location();
}

}  // namespace autostart
