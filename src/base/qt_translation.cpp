/*
 * Finds Qt's own translation file in the first folder that can supply it and installs it on the
 * application.
 */
#include "base/qt_translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

QStringList qt_translation_dirs() {
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool install_qt_translation(QCoreApplication& application) {
    auto translator = std::make_unique<QTranslator>();
    for (const QString& dir : qt_translation_dirs()) {
        if (translator->load(QLatin1String(QT_TRANSLATION_FILE), dir)) {
            // The application keeps it for the rest of the run.
            translator->setParent(&application);
            // The parent now owns the translator, so the unique_ptr lets go of it; when no folder
            // has the file, the unique_ptr deletes it instead.
            return QCoreApplication::installTranslator(translator.release());
        }
    }
    return false;
}
