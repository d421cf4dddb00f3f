#pragma once

#include <QString>

#include "platform/autostart.h"

// The platform half of start at login, and the shared logic with its inputs made explicit
// so that tests can pretend to be an installed executable somewhere else.
namespace autostart {

// What enable() would store for this executable, or empty when start at login is not
// available.
QString command_for(const QString& executable_path, bool available);
bool enable_for(const QString& executable_path, bool available);
[[nodiscard]] bool sync_for(bool enabled, const QString& executable_path, bool available);

namespace backend {

// This system has a start-at-login mechanism at all.
bool supported();
Mechanism mechanism();
// The stored form of an absolute executable path: quoted so that blanks stay one command.
QString quote_command(const QString& absolute_path);
bool is_enabled();
bool write(const QString& command);
// Removing an entry that does not exist succeeds.
bool remove();
// Where the entry is kept, as the user would look for it; empty without a mechanism.
QString location();

}  // namespace backend
}  // namespace autostart
