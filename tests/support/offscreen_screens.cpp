#include "support/offscreen_screens.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

void use_offscreen_screens(const QList<QRect>& screens) {
    static QTemporaryDir dir;
    QJsonArray list;
    int index = 0;
    for (const QRect& screen : screens) {
        list.append(QJsonObject{
            {"name", QStringLiteral("screen%1").arg(index++)},
            {"x", screen.x()},
            {"y", screen.y()},
            {"width", screen.width()},
            {"height", screen.height()},
            {"logicalDpi", 96},
            {"logicalBaseDpi", 96},
            {"dpr", 1},
        });
    }
    const QJsonObject description{{"screens", list}, {"windowFrameMargins", false}};
    const QString path = QDir(dir.path()).filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(description).toJson());
    }
    // The platform's arguments are split at colons, and a Windows path has one after its drive
    // letter: the file is named relative to the temporary folder, made the working folder.
    QDir::setCurrent(QDir::tempPath());
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") +
                                   QDir::temp().relativeFilePath(path).toUtf8());
}
