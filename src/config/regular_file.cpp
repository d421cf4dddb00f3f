/*
 * Checks the file's type before opening it, because opening a pipe can already block, and gives no
 * partial bytes after a read error.
 */
#include "config/regular_file.h"

#include <QFile>
#include <QFileInfo>

std::optional<QByteArray> read_regular_file(const QString& path, qint64 limit) {
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.read(limit);
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}
