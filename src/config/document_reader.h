#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "config/json_access.h"

// Limits on what is read as a document; anything beyond them counts as damaged.
inline constexpr qint64 CONFIG_MAX_BYTES = 16 * 1024 * 1024;
inline constexpr int CONFIG_MAX_DEPTH = 64;

// The document in a file, merged over the defaults and with its numbers within the program's
// ranges; none when the file cannot be one: not a regular file (a device or a pipe would
// never end or never answer), larger than CONFIG_MAX_BYTES, unreadable, with a byte-order
// mark, not UTF-8, not JSON, nested deeper than CONFIG_MAX_DEPTH, or no JSON object.
std::optional<Json> read_document(const QString& path);

// Moves a damaged file to `<path>.bad`, where no save replaces it; the reason when it is still
// in the way.
[[nodiscard]] std::optional<QString> move_damaged_file_aside(const QString& path);
