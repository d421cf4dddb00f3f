#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "config/json_access.h"

// Limits on what is read as a document; anything beyond them counts as damaged.
inline constexpr qint64 CONFIG_MAX_BYTES = 16 * 1024 * 1024;
inline constexpr int CONFIG_MAX_DEPTH = 64;

// How many copies of damaged files are kept: config.json.bad, the newest, then
// config.json.bad.1 and on to the oldest.
inline constexpr int KEPT_DAMAGED_COPIES = 5;

// The bytes of the file, up to one beyond CONFIG_MAX_BYTES; none when it is not a regular file
// (a device or a pipe would never end or never answer) or cannot be read.
std::optional<QByteArray> read_document_bytes(const QString& path);
// The document in a file's bytes, merged over the defaults and with its numbers within the
// program's ranges; none when they cannot be one: larger than CONFIG_MAX_BYTES, with a
// byte-order mark, not UTF-8, not JSON, nested deeper than CONFIG_MAX_DEPTH, or no JSON object.
std::optional<Json> document_from_bytes(const QByteArray& bytes);
// A document as it is written, read as a file holding it would read.
Json document_over_defaults(const Json& written);

// Keeps a copy of a damaged file as `<path>.bad`, where no save replaces it; the copies of
// earlier ones move on, the oldest of KEPT_DAMAGED_COPIES giving way. The reason when no copy
// could be kept.
[[nodiscard]] std::optional<QString> keep_damaged_copy(const QString& path);
