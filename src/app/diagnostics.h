#pragma once

#include <QStringList>

// LANMOOR_DIAGNOSTICS=1 makes the program print, once its event loop runs, how it sees its
// installation: run mode, a portable copy's folder, data folder, icon, start at
// login, the TLS backend. Package tests read these lines.
inline constexpr char DIAGNOSTICS_ENV[] = "LANMOOR_DIAGNOSTICS";

QStringList diagnostics_report();
// Prints the report on standard error once the event loop runs, when the variable is set.
void schedule_diagnostics();
