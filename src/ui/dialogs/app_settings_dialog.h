#pragma once

#include <QDialog>
#include <QString>

#include "config/settings.h"

class QCheckBox;
class QComboBox;

// The texts of the program settings dialog that depend on how start at login is done on
// this platform: the Run key on Windows, an XDG autostart entry elsewhere.
struct AppSettingsTexts {
    QString autostart_box;
    QString hint_where;
    QString hint_moved;
    // Empty unless the program is a portable copy: then it names the folder it runs from.
    QString portable_line;
    QString unavailable_tooltip;
    QString unavailable_line;
};

// portable_folder: the folder of a portable copy, empty for an installed one.
AppSettingsTexts windows_app_settings_texts(const QString& portable_folder);
// entry_path: where the autostart entry is kept, named in the hint.
AppSettingsTexts linux_app_settings_texts(const QString& entry_path);
AppSettingsTexts platform_app_settings_texts();

// Start at login, start hidden and the quote source. Reports them by settings_changed on OK
// only.
class AppSettingsDialog final : public QDialog {
    Q_OBJECT

public:
    // Availability of start at login and the texts of this platform. (No default flags: a
    // default-constructible dialog would tie every user of it to the platform backend.)
    AppSettingsDialog(bool autostart_enabled, bool start_minimized, QWidget* parent = nullptr);
    AppSettingsDialog(bool autostart_enabled, bool start_minimized, bool autostart_available,
                      const AppSettingsTexts& texts, QWidget* parent = nullptr);

    // The quote source shown as chosen; automatic until set.
    void set_quote_source(QuoteSourceChoice choice);

signals:
    void settings_changed(const ProgramSettings& program);

private:
    void _accept();

    QCheckBox* _autostart_check = nullptr;
    QCheckBox* _minimized_check = nullptr;
    QComboBox* _source_box = nullptr;
};
