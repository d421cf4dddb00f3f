#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Replaces the file with `bytes` through a temporary file beside it (config.json.tmp for
// config.json), which is on the disk before the one rename: after a power cut the file is the
// old or the new one, never an empty one. The reason when it could not; the file then keeps
// its previous content and no temporary file is left.
[[nodiscard]] std::optional<QString> write_file_atomically(const QString& path,
                                                           const QByteArray& bytes);
// The same with the bytes of the regular file `source`.
[[nodiscard]] std::optional<QString> copy_file_atomically(const QString& source,
                                                          const QString& path);
