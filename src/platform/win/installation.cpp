#include "platform/installation.h"

#include <QDir>
#include <QFileInfo>

#include "base/resources.h"

QString installation::portable_folder() {
    if (!is_installed_build()) {
        return {};
    }
    // The installer puts the program into bin\ and its uninstaller beside that folder.
    const QDir folder(executable_dir());
    if (QFileInfo::exists(folder.filePath(QStringLiteral("../Uninstall.exe")))) {
        return {};
    }
    return QDir::toNativeSeparators(folder.path());
}
