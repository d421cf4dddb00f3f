#include "base/logging.h"

// Warning is the default level: info, the level these messages are written at, stays off.
Q_LOGGING_CATEGORY(log_config, "lanmoor.config", QtWarningMsg)
Q_LOGGING_CATEGORY(log_net, "lanmoor.net", QtWarningMsg)
Q_LOGGING_CATEGORY(log_hotkey, "lanmoor.hotkey", QtWarningMsg)
Q_LOGGING_CATEGORY(log_autostart, "lanmoor.autostart", QtWarningMsg)
