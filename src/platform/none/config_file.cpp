/*
 * Uses the home folder itself as the base and keeps line ends unchanged.
 */
#include "platform/config_file.h"

#include <QDir>

QString config_base_without_appdata() {
    return QDir::homePath();
}

QString with_native_line_ends(const std::string& text) {
    return QString::fromStdString(text);
}
