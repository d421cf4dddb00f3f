/*
 * Decides whether the program runs from its source tree or from an installation, and derives the
 * folders for its data and old configuration from that. The decision rests on where the executable
 * really lies, with symbolic links resolved, and is made anew at each call.
 */
#include "base/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString source_root() {
    return QDir::cleanPath(QStringLiteral(LANMOOR_SOURCE_DIR));
}

bool is_inside(const QString& path, const QString& folder) {
    const QString clean_path = QDir::cleanPath(path);
    const QString clean_folder = QDir::cleanPath(folder);
    // The added slash keeps a sibling with the same beginning out: "/opt/app2" is not inside
    // "/opt/app".
    return clean_path == clean_folder || clean_path.startsWith(clean_folder + QLatin1Char('/'));
}

}  // namespace

RunMode detect_run_mode(const QString& executable_dir, const QString& source_root) {
    // The second test recognises a build folder that lies outside the source tree.
    if (is_inside(executable_dir, source_root) ||
        QFileInfo::exists(QDir(executable_dir).filePath(QStringLiteral("CMakeCache.txt")))) {
        return RunMode::SourceTree;
    }
    return RunMode::Installed;
}

RunMode run_mode() {
    // Resolved like the executable's folder, or a link in either path would defeat the prefix
    // comparison. The result is empty when the source folder does not exist on this computer, and
    // the plain path is used then.
    QString root = QFileInfo(source_root()).canonicalFilePath();
    return detect_run_mode(executable_dir(), root.isEmpty() ? source_root() : root);
}

bool is_installed_build() {
    return run_mode() == RunMode::Installed;
}

QString executable_dir() {
    const QString file = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return QFileInfo(file).absolutePath();
}

QString data_base_dir() {
    if (run_mode() == RunMode::SourceTree) {
        return source_root();
    }
    const QString installed_data = QDir::cleanPath(
        QDir(executable_dir()).filePath(QStringLiteral(LANMOOR_DATA_RELATIVE_TO_BIN)));
    // Without the installed data folder, the data is looked for beside the executable.
    return QFileInfo(installed_data).isDir() ? installed_data : executable_dir();
}

QString resource_path(const QStringList& parts) {
    return QDir::cleanPath(data_base_dir() + QLatin1Char('/') + parts.join(QLatin1Char('/')));
}

QString legacy_config_dir() {
    return run_mode() == RunMode::SourceTree ? source_root() : executable_dir();
}
