/*
 * Takes the settings folder from Qt's standard paths and leaves text unchanged, line ends
 * included.
 */
#include "platform/config_file.h"

#include <QStandardPaths>

QString config_base_without_appdata() {
    // XDG_CONFIG_HOME, else ~/.config
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString with_native_line_ends(const std::string& text) {
    return QString::fromStdString(text);
}
