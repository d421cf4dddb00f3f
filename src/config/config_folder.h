#pragma once

#include <QString>

inline constexpr char CONFIG_FILE_NAME[] = "config.json";

// The per-user configuration folder (created when missing); carries an older config.json
// over on the way.
QString config_dir();
// Copies config.json from the legacy folder into the target folder when the target has none.
void migrate_legacy(const QString& legacy_dir, const QString& target_dir);
