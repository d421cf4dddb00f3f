#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// Qt's own texts (standard buttons, the colour dialog, the network errors in the status line)
// in the program's language, Simplified Chinese.
inline constexpr char QT_TRANSLATION_FILE[] = "qtbase_zh_CN";

// Where Qt's translation is looked for, in order: a "translations" folder beside the program
// (how the installed build ships it) and then Qt's own folder.
QStringList qt_translation_dirs();

// Installs the translation on the application; false when no folder holds it, and Qt's texts
// stay English.
bool install_qt_translation(QCoreApplication& application);
