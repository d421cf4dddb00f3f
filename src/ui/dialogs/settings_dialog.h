#pragma once

#include <QDialog>
#include <QString>

#include "config/settings.h"

class QCheckBox;
class QFontComboBox;
class HotkeyEdit;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QVBoxLayout;
class WrappedLabel;

// The floating-window settings panel. It only reports changes; FloatSettingsController writes
// them to the configuration and passes the window commands to the floating-window manager.
// Building it emits nothing.
class SettingsDialog final : public QDialog {
    Q_OBJECT

public:
    static constexpr int HOTKEY_APPLY_DELAY_MS = 250;
    // Room for the longest refusal in the narrowest panel.
    static constexpr int HOTKEY_STATUS_LINES = 3;

    SettingsDialog(const FloatStyle& style, int interval, const QString& hotkey,
                   bool preview = false, bool hide_main = true, bool flash_new = true,
                   QWidget* parent = nullptr);

    // The status line under the recorder, green when ok, else red.
    void set_hotkey_status(bool ok, const QString& message);
    // Shows the key in force in the recorder without starting the debounce; a recording
    // given up with Esc shows it again.
    void set_hotkey_text(const QString& text);

signals:
    void style_changed(const FloatStyle& style);
    void interval_changed(int seconds);
    void hotkey_requested(QString text);
    void preview_toggled(bool enabled);
    void hide_main_toggled(bool enabled);
    void flash_toggled(bool enabled);
    void show_all_requested();
    void close_all_requested();

private:
    // The rows of the form, each built with its initial value and returned for its caption.
    QWidget* _build_font_box();
    QWidget* _build_size_box();
    QWidget* _build_color_button();
    QWidget* _build_alpha_row();
    QWidget* _build_interval_box(int interval);
    QWidget* _build_hotkey_edit(const QString& hotkey);
    // The rows under the form.
    void _add_hotkey_notes(QVBoxLayout& layout, const QString& hotkey);
    void _add_window_checks(QVBoxLayout& layout, bool hide_main, bool flash_new);
    void _add_visibility_rows(QVBoxLayout& layout, bool preview);
    void _connect_changes();

    void _update_alpha_label(int value);
    void _apply_color_button(const QString& color);
    void _pick_color();
    void _on_hotkey_timeout();

    FloatStyle _style;
    QFontComboBox* _font_box = nullptr;
    QSpinBox* _size_box = nullptr;
    QPushButton* _color_button = nullptr;
    QSlider* _alpha_slider = nullptr;
    QLabel* _alpha_label = nullptr;
    QSpinBox* _interval_box = nullptr;
    HotkeyEdit* _hotkey_edit = nullptr;
    WrappedLabel* _hotkey_status = nullptr;
    QCheckBox* _hide_main_check = nullptr;
    QCheckBox* _flash_check = nullptr;
    QCheckBox* _preview_check = nullptr;
    QPushButton* _show_all_button = nullptr;
    QPushButton* _close_all_button = nullptr;
    QTimer* _hotkey_timer = nullptr;
};
