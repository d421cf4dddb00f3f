#pragma once

#include <QLoggingCategory>

// What goes wrong where the user never looks: a save that failed, a start-at-login entry that
// could not be written, a key grab the system refused, a reply that could not be used. Off
// unless asked for, e.g. QT_LOGGING_RULES="lanmoor.*=true"; messages are written at info level.
Q_DECLARE_LOGGING_CATEGORY(log_config)
Q_DECLARE_LOGGING_CATEGORY(log_net)
Q_DECLARE_LOGGING_CATEGORY(log_hotkey)
Q_DECLARE_LOGGING_CATEGORY(log_autostart)
