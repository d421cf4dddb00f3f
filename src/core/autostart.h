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
void sync(bool enabled);
// Where the entry is kept (the user's real autostart folder on Linux), for the settings' hint.
QString entry_location();

}  // namespace autostart
