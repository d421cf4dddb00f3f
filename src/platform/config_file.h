#pragma once

#include <QString>
#include <string>

// What the configuration file needs of the platform.

// The folder that holds the configuration folder when APPDATA is not set.
QString config_base_without_appdata();
// The document's text with the line ends this platform's editors expect.
QString with_native_line_ends(const std::string& text);
