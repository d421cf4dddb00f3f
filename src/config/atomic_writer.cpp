#include "config/atomic_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "config/file_error_text.h"
#include "platform/disk_sync.h"

namespace {

QString temporary_path_for(const QString& path) {
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".json.tmp"));
}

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

}  // namespace

std::optional<QString> write_file_atomically(const QString& path, const QByteArray& bytes) {
    const QString temporary = temporary_path_for(path);
    QFile file(temporary);
    if (std::optional<QString> error = open_new_file(file)) {
        return error;
    }
    const bool written =
        file.write(bytes) == bytes.size() && file.flush() && flush_file_to_disk(file);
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
