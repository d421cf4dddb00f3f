/*
 * Writes the bytes to a temporary file, forces them to the disk and renames it over the target. A
 * failure after the opening removes the temporary file and returns a text; no value means success.
 */
#include "config/atomic_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "config/file_error_text.h"
#include "platform/disk_sync.h"

namespace {

// Only the last suffix is replaced. Staying in the target's folder keeps the rename within one
// file system.
QString temporary_path_for(const QString& path) {
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".json.tmp"));
}

}  // namespace

std::optional<QString> write_file_atomically(const QString& path, const QByteArray& bytes) {
    const QString temporary = temporary_path_for(path);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return file_error_text(file.error());
    }
    const bool written =
        file.write(bytes) == bytes.size() && file.flush() && flush_file_to_disk(file);
    // Read before close(), which clears the error when it succeeds. WriteError stands in when the
    // disk flush failed without QFile noticing.
    const QFileDevice::FileError write_error =
        file.error() != QFileDevice::NoError ? file.error() : QFileDevice::WriteError;
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        QFile::remove(temporary);
        return file_error_text(write_error);
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), error);
    if (error) {
        QFile::remove(temporary);
        return file_error_text(error);
    }
    // The rename changes the folder's own entries, so the folder is flushed after it.
    flush_folder_to_disk(QFileInfo(path).absolutePath());
    return std::nullopt;
}
