#pragma once

#include <QString>

// Start at login: the Run key value "Lanmoor" on Windows, an XDG autostart entry on Linux.
// The configuration is the master copy; sync() brings the system in line with it.
namespace autostart {

bool available();
QString executable_command();
bool is_enabled();
bool enable();
bool disable();
// False when the system could not be brought in line (or start at login is not available).
[[nodiscard]] bool sync(bool enabled);
// How this platform starts programs at login, which the settings dialog explains.
enum class Mechanism { run_value, autostart_entry, none };
Mechanism mechanism();
// Where the entry is kept (the user's real autostart folder on Linux), for the settings' hint.
QString entry_location();

}  // namespace autostart
