/*
 * Builds the floating-window settings panel and turns the user's edits into signals, storing
 * nothing itself. The constructor fills the rows from its arguments, and _connect_changes() runs
 * only after that, so filling them reaches no listener. Font, size, colour and opacity share
 * _style: an edit changes one member and sends the whole struct by style_changed. The boss key
 * takes a longer way: a recorded combination starts a short timer, whose timeout emits
 * hotkey_requested, and the caller shows the outcome through set_hotkey_status() and
 * set_hotkey_text().
 */
#include "ui/dialogs/settings_dialog.h"

#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QtGlobal>

#include "ui/dialogs/hotkey_edit.h"
#include "ui/dialogs/wrapped_label.h"

namespace {

// Parsed the same way the hotkey text is written: Qt's portable form.
QKeySequence hotkey_sequence(const QString& text) {
    // _on_hotkey_timeout() writes this same form, so the two must change together. The native form
    // may use translated key names, which would not be read back here.
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

}  // namespace

// The row builders read _style, so it is copied before any of them runs. It stays the panel's own
// copy: a later change of the configured style does not reach an open panel.
SettingsDialog::SettingsDialog(const FloatStyle& style, int interval, const QString& hotkey,
                               bool preview, bool hide_main, bool flash_new, QWidget* parent)
    : QDialog(parent), _style(style) {
    setWindowTitle(QStringLiteral("悬浮窗设置"));
    setMinimumWidth(440);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("字体"), _build_font_box());
    form->addRow(QStringLiteral("字号"), _build_size_box());
    form->addRow(QStringLiteral("文字颜色"), _build_color_button());
    form->addRow(QStringLiteral("文字透明度"), _build_alpha_row());
    form->addRow(QStringLiteral("刷新间隔"), _build_interval_box(interval));
    form->addRow(QStringLiteral("老板键"), _build_hotkey_edit(hotkey));

    // This layout has no parent yet, so the helpers get it by reference and append their rows in
    // the order of the calls. Their widgets have the panel as parent already, and the order in
    // which they are created is also the tab order.
    auto* layout = new QVBoxLayout;
    layout->addLayout(form);
    _add_hotkey_notes(*layout, hotkey);
    _add_window_checks(*layout, hide_main, flash_new);
    _add_visibility_rows(*layout, preview);
    // Installed last: the form's captions become the panel's children only here, after its
    // other widgets, as screen readers have always met them.
    setLayout(layout);

    // No default button: Return in the font or size field must not click one.
    for (QPushButton* button : {_color_button, _show_all_button, _close_all_button}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Every initial value is in place: from here on, changes are the user's.
    _connect_changes();
}

QWidget* SettingsDialog::_build_font_box() {
    _font_box = new QFontComboBox(this);
    _font_box->setObjectName(QStringLiteral("font_box"));
    // The box may settle on another family when this one is not installed. _style keeps the name
    // it was given until the user chooses a font, because nothing is connected yet.
    _font_box->setCurrentFont(QFont(_style.font_family));
    return _font_box;
}

QWidget* SettingsDialog::_build_size_box() {
    _size_box = new QSpinBox(this);
    _size_box->setObjectName(QStringLiteral("size_box"));
    _size_box->setRange(FONT_SIZE_MIN, FONT_SIZE_MAX);
    _size_box->setSingleStep(1);
    _size_box->setSuffix(QStringLiteral(" pt"));
    // The spin box clamps a size outside the range, while _style.font_size keeps the given value
    // until this box is changed.
    _size_box->setValue(_style.font_size);
    return _size_box;
}

QWidget* SettingsDialog::_build_color_button() {
    _color_button = new QPushButton(this);
    _color_button->setObjectName(QStringLiteral("color_button"));
    _color_button->setFixedHeight(26);
    _apply_color_button(_style.color);
    return _color_button;
}

QWidget* SettingsDialog::_build_alpha_row() {
    _alpha_slider = new QSlider(Qt::Horizontal, this);
    _alpha_slider->setObjectName(QStringLiteral("alpha_slider"));
    _alpha_slider->setRange(ALPHA_MIN, ALPHA_MAX);
    _alpha_slider->setValue(_style.alpha);
    _alpha_label = new QLabel(this);
    _alpha_label->setObjectName(QStringLiteral("alpha_label"));
    _alpha_label->setMinimumWidth(150);
    // Taken from the slider and not from _style.alpha, so that the percentage agrees with the
    // handle even when the slider has clamped the value.
    _update_alpha_label(_alpha_slider->value());
    auto* alpha_holder = new QWidget(this);
    auto* alpha_row = new QHBoxLayout(alpha_holder);
    alpha_row->setContentsMargins(0, 0, 0, 0);
    alpha_row->addWidget(_alpha_slider, 1);
    alpha_row->addWidget(_alpha_label);
    return alpha_holder;
}

QWidget* SettingsDialog::_build_interval_box(int interval) {
    _interval_box = new QSpinBox(this);
    _interval_box->setObjectName(QStringLiteral("interval_box"));
    _interval_box->setRange(INTERVAL_MIN_SEC, 60);
    _interval_box->setSingleStep(1);
    _interval_box->setSuffix(QStringLiteral(" 秒"));
    // Both ends are held: a smaller interval is raised to INTERVAL_MIN_SEC, and 90 would show as
    // 60 because of the range above. No interval_changed tells the caller of such a correction.
    _interval_box->setValue(qMax(interval, INTERVAL_MIN_SEC));
    _interval_box->setToolTip(
        QStringLiteral("仅在工作日 9:15-11:30、13:00-15:00 的交易时段内按此间隔刷新。\n"
                       "非交易时段与节假日休市时不反复查询，程序启动时只查一次。"));
    return _interval_box;
}

QWidget* SettingsDialog::_build_hotkey_edit(const QString& hotkey) {
    _hotkey_edit = new HotkeyEdit(this);
    _hotkey_edit->setObjectName(QStringLiteral("hotkey_edit"));
    _hotkey_edit->set_current(hotkey_sequence(hotkey));
    _hotkey_edit->setToolTip(QStringLiteral("打开面板后光标已经在这里，直接按组合键就会生效"));

    _hotkey_timer = new QTimer(this);
    // One request for a burst of keys: every recorded combination starts the full delay again, so
    // two taken 100 ms apart give a single request, 250 ms after the second.
    _hotkey_timer->setSingleShot(true);
    _hotkey_timer->setInterval(HOTKEY_APPLY_DELAY_MS);
    return _hotkey_edit;
}

void SettingsDialog::_add_hotkey_notes(QVBoxLayout& layout, const QString& hotkey) {
    auto* hotkey_hint = new QLabel(
        QStringLiteral(
            "光标已停在上面这一格：直接按组合键就会生效（需带 Ctrl / Alt / Shift / Win）"),
        this);
    hotkey_hint->setStyleSheet(QStringLiteral("color: #888;"));

    // A refusal's reason is long: it wraps instead of being cut at the edge.
    _hotkey_status = new WrappedLabel(HOTKEY_STATUS_LINES, this);
    _hotkey_status->setObjectName(QStringLiteral("hotkey_status"));
    _hotkey_status->setText(QStringLiteral("当前离线热键：%1").arg(hotkey));

    layout.addWidget(hotkey_hint);
    layout.addWidget(_hotkey_status);
}

void SettingsDialog::_add_window_checks(QVBoxLayout& layout, bool hide_main, bool flash_new) {
    _hide_main_check =
        new QCheckBox(QStringLiteral("按老板键时，主窗体若开着也一起隐藏（收进托盘）"), this);
    _hide_main_check->setObjectName(QStringLiteral("hide_main_check"));
    _hide_main_check->setToolTip(QStringLiteral("恢复悬浮窗时不会改变主窗体状态"));
    _hide_main_check->setChecked(hide_main);

    _flash_check = new QCheckBox(QStringLiteral("新建悬浮窗时闪烁 3 秒提示位置"), this);
    _flash_check->setObjectName(QStringLiteral("flash_check"));
    _flash_check->setChecked(flash_new);

    layout.addWidget(_hide_main_check);
    layout.addWidget(_flash_check);
}

void SettingsDialog::_add_visibility_rows(QVBoxLayout& layout, bool preview) {
    auto* tip = new QLabel(QStringLiteral("提示：透明度越低越隐蔽；设为 0% 时窗口仍会响应鼠标，\n"
                                          "可用“显示所有悬浮窗”或临时提升可见度找回。"),
                           this);
    tip->setStyleSheet(QStringLiteral("color: #888;"));

    _preview_check = new QCheckBox(QStringLiteral("临时提升可见度（找回几乎看不见的窗口）"), this);
    _preview_check->setObjectName(QStringLiteral("preview_check"));
    _preview_check->setChecked(preview);

    _show_all_button = new QPushButton(QStringLiteral("显示所有悬浮窗"), this);
    _show_all_button->setObjectName(QStringLiteral("show_all_button"));
    _close_all_button = new QPushButton(QStringLiteral("关闭所有悬浮窗"), this);
    _close_all_button->setObjectName(QStringLiteral("close_all_button"));
    auto* button_row = new QHBoxLayout;
    button_row->addWidget(_show_all_button);
    button_row->addWidget(_close_all_button);

    layout.addWidget(tip);
    layout.addWidget(_preview_check);
    layout.addLayout(button_row);
}

// To be called once, after all the rows exist: it uses their widgets, and a second call would
// report each change twice.
void SettingsDialog::_connect_changes() {
    connect(_color_button, &QPushButton::clicked, this, &SettingsDialog::_pick_color);
    connect(_alpha_slider, &QSlider::valueChanged, this, [this](int value) {
        _style.alpha = value;
        _update_alpha_label(value);
        // The slider reports its value while the handle is being dragged, so listeners get a full
        // style at each step and not only on release.
        emit style_changed(_style);
    });
    connect(_interval_box, &QSpinBox::valueChanged, this, &SettingsDialog::interval_changed);
    // qOverload<> picks the start() without an argument, which keeps the interval already set and
    // restarts a timer that is running.
    connect(_hotkey_edit, &HotkeyEdit::recorded, _hotkey_timer, qOverload<>(&QTimer::start));
    connect(_hotkey_timer, &QTimer::timeout, this, &SettingsDialog::_on_hotkey_timeout);
    connect(_preview_check, &QCheckBox::toggled, this, &SettingsDialog::preview_toggled);
    connect(_hide_main_check, &QCheckBox::toggled, this, &SettingsDialog::hide_main_toggled);
    connect(_flash_check, &QCheckBox::toggled, this, &SettingsDialog::flash_toggled);
    connect(_show_all_button, &QPushButton::clicked, this, &SettingsDialog::show_all_requested);
    connect(_close_all_button, &QPushButton::clicked, this, &SettingsDialog::close_all_requested);
    // Last: the font box settles on a family of its own while it is filled.
    connect(_font_box, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        _style.font_family = font.family();
        emit style_changed(_style);
    });
    connect(_size_box, &QSpinBox::valueChanged, this, [this](int value) {
        _style.font_size = value;
        emit style_changed(_style);
    });
}

void SettingsDialog::set_hotkey_status(bool ok, const QString& message) {
    _hotkey_status->setText(message);
    _hotkey_status->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(ok ? QStringLiteral("#2ea043") : QStringLiteral("#d1242f")));
}

// set_current() blocks the recorder's signals, and recorded is emitted only from a key press, so
// showing a key here cannot lead to a new request for it.
void SettingsDialog::set_hotkey_text(const QString& text) {
    _hotkey_edit->set_current(hotkey_sequence(text));
}

// Zero and the range from 1 to 20 get a remark, higher values only the number: 20 reads "20%（极隐蔽）"
// and 21 reads "21%".
void SettingsDialog::_update_alpha_label(int value) {
    QString text = QStringLiteral("%1%").arg(value);
    if (value == 0) {
        text += QStringLiteral("（完全不可见）");
    } else if (value >= 1 && value <= 20) {
        text += QStringLiteral("（极隐蔽）");
    }
    _alpha_label->setText(text);
}

void SettingsDialog::_apply_color_button(const QString& color) {
    _color_button->setText(color);
    _color_button->setStyleSheet(
        QStringLiteral("background-color: %1; color: #fff; border: 1px solid #888;").arg(color));
}

void SettingsDialog::_pick_color() {
    QColor initial(_style.color);
    // A colour text that QColor cannot read gives the picker no starting colour, so the default
    // style's is used. _style.color itself changes only when the user picks one.
    if (!initial.isValid()) {
        initial = QColor(default_float_style().color);
    }
    const QColor chosen = QColorDialog::getColor(initial, this, QStringLiteral("选择文字颜色"));
    // A cancelled picker returns an invalid colour: the style stays as it was and nothing is
    // emitted.
    if (!chosen.isValid()) {
        return;
    }
    // name() gives #rrggbb without an alpha part, so opacity stays with the slider alone.
    const QString name = chosen.name();
    _style.color = name;
    _apply_color_button(name);
    emit style_changed(_style);
}

// Reads the recorder when the delay ends, not the combination that started it. Esc within the
// delay puts the key in force back, and then that one is requested. An empty field requests
// nothing, so hotkey_requested never carries an empty text.
void SettingsDialog::_on_hotkey_timeout() {
    const QString text = _hotkey_edit->keySequence().toString(QKeySequence::PortableText);
    if (!text.isEmpty()) {
        emit hotkey_requested(text);
    }
}

#include "moc_settings_dialog.cpp"
