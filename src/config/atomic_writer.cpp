#include "config/atomic_writer.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <functional>
#include <system_error>

#include "config/file_error_text.h"
#include "platform/disk_sync.h"

namespace {

// The temporary name is the program's own: anything standing there but a folder is removed, and
// the file made anew, so that a pipe (which would stall the open) or a link (which would send
// the bytes to its target) is never opened.
std::optional<QString> open_new_file(QFile& file) {
    const QFileInfo existing(file.fileName());
    if ((existing.exists() || existing.isSymLink()) && !existing.isDir()) {
        std::error_code error;
        std::filesystem::remove(std::filesystem::path(file.fileName().toStdU16String()), error);
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return file_error_text(file.error());
    }
    return std::nullopt;
}

// Fills the temporary file beside `path` with `write`, puts it on the disk and renames it over
// `path`; the reason when any of it failed, with no temporary file left.
std::optional<QString> replace_through_temporary(const QString& path,
                                                 const std::function<bool(QFile&)>& write) {
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (std::optional<QString> error = open_new_file(file)) {
        return error;
    }
    const bool written = write(file) && file.flush() && flush_file_to_disk(file);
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
    flush_folder_to_disk(QFileInfo(path).absolutePath());
    return std::nullopt;
}

}  // namespace

std::optional<QString> write_file_atomically(const QString& path, const QByteArray& bytes) {
    return replace_through_temporary(
        path, [&bytes](QFile& file) { return file.write(bytes) == bytes.size(); });
}

std::optional<QString> copy_file_atomically(const QString& source, const QString& path) {
    QFile input(source);
    if (!QFileInfo(source).isFile() || !input.open(QIODevice::ReadOnly)) {
        return file_error_text(QFileDevice::ReadError);
    }
    // In parts: a damaged file may be of any size.
    constexpr qint64 PART_BYTES = 1024 * 1024;
    const std::optional<QString> error = replace_through_temporary(path, [&input](QFile& file) {
        for (QByteArray part = input.read(PART_BYTES); !part.isEmpty();
             part = input.read(PART_BYTES)) {
            if (file.write(part) != part.size()) {
                return false;
            }
        }
        return input.error() == QFileDevice::NoError;
    });
    return error && input.error() != QFileDevice::NoError ? file_error_text(QFileDevice::ReadError)
                                                          : error;
}
