#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// The first `limit` bytes of a regular file, or of the one a link leads to; none for anything
// else, which would stall the program or never end (a named pipe waits for a writer, a device
// gives bytes for ever), and for a file that cannot be read.
std::optional<QByteArray> read_regular_file(const QString& path, qint64 limit);
