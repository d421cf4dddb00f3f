/*
 * Picks and creates the per-user configuration folder, then copies a legacy config.json into it
 * before handing out the path. The migration is tried on each call and does nothing once the
 * target holds the file.
 */
#include "config/config_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "base/resources.h"
#include "base/version.h"
#include "platform/config_file.h"

namespace {

// An existing folder counts as success, since create_directories reports no error for it.
bool make_dir(const QString& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path.toStdU16String()), error);
    return !error && QFileInfo(path).isDir();
}

}  // namespace

QString config_dir() {
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty()) {
        base = config_base_without_appdata();
    }
    QString dir = QDir(base).filePath(APP_INTERNAL_NAME);
    if (!make_dir(dir)) {
        dir = QDir::home().filePath(QStringLiteral(".vessamo"));
        make_dir(dir);
    }
    migrate_legacy(legacy_config_dir(), dir);
    return dir;
}

void migrate_legacy(const QString& legacy_dir, const QString& target_dir) {
    const QFileInfo legacy(legacy_dir);
    if (!legacy.isDir()) {
        return;
    }
    // Canonical paths see through links, so a legacy folder that is really the target is
    // recognised and left alone.
    const QString legacy_resolved = legacy.canonicalFilePath();
    if (legacy_resolved.isEmpty() || legacy_resolved == QFileInfo(target_dir).canonicalFilePath()) {
        return;
    }
    const QString source = QDir(legacy_resolved).filePath(CONFIG_FILE_NAME);
    const QString target = QDir(target_dir).filePath(CONFIG_FILE_NAME);
    if (!QFileInfo::exists(source) || QFileInfo::exists(target) || !QFile::copy(source, target)) {
        return;
    }
    // A copy gets a new modification time; the source's is put back. setFileTime needs an open
    // file, and ReadWrite opens it without truncating.
    QFile copied(target);
    if (copied.open(QIODevice::ReadWrite)) {
        copied.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    }
}
