/*
 * Exercises the floating window's settings panel: its layout, the signal each control sends, the
 * recording of the boss key, and the wrapping of its status line. Tests build a SettingsDialog
 * from a style, an interval, a hotkey and flags, reach the controls by object name, and watch the
 * signals with spies. Changes to the style are reported at once with the whole FloatStyle, while
 * recorded keys pass through a single-shot debounce timer before hotkey_requested is sent. Tests
 * that press keys in the recorder need the panel shown and active first, which focused_recorder
 * takes care of.
 */
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <memory>

#include "support/modal.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/wrapped_label.h"

namespace {

// The fields are family, point size, colour and opacity in percent. Several tests compare against
// these numbers, so changing them here changes what those tests have to expect.
FloatStyle default_style() {
    return {"Noto Sans", 10, "#8C8C8C", 60};
}

FloatStyle style_with_alpha(int alpha) {
    FloatStyle style = default_style();
    style.alpha = alpha;
    return style;
}

// Finds a named child or ends the whole run with qFatal, so callers can use the result without a
// null check. QVERIFY is no use here, since on failure it returns without a value.
template <typename T>
T* child(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        qFatal("no child %s", name);
    }
    return found;
}

// Gives the text the form shows beside a field. It relies on the form being the first item in the
// layout of the field's parent, and returns an empty string when there is no form or no label.
// labelForField takes a non-const pointer, hence the cast.
QString row_label(const QWidget& field) {
    auto* form = qobject_cast<QFormLayout*>(field.parentWidget()->layout()->itemAt(0)->layout());
    auto* label =
        form ? qobject_cast<QLabel*>(form->labelForField(const_cast<QWidget*>(&field))) : nullptr;
    return label ? label->text() : QString();
}

// Every signal of the panel, to show that nothing was emitted.
struct AllSignals {
    // The spies connect here, so only signals sent after this object is built are counted. The
    // panel has to outlive the use of the spies.
    explicit AllSignals(SettingsDialog& dialog)
        : style(&dialog, &SettingsDialog::style_changed),
          interval(&dialog, &SettingsDialog::interval_changed),
          hotkey(&dialog, &SettingsDialog::hotkey_requested),
          preview(&dialog, &SettingsDialog::preview_toggled),
          hide_main(&dialog, &SettingsDialog::hide_main_toggled),
          flash(&dialog, &SettingsDialog::flash_toggled),
          show_all(&dialog, &SettingsDialog::show_all_requested),
          close_all(&dialog, &SettingsDialog::close_all_requested) {}
    int total() const {
        return int(style.size() + interval.size() + hotkey.size() + preview.size() +
                   hide_main.size() + flash.size() + show_all.size() + close_all.size());
    }
    QSignalSpy style, interval, hotkey, preview, hide_main, flash, show_all, close_all;
};

// The panel on screen with the recorder clicked into, as a user starts a recording.
QWidget* focused_recorder(SettingsDialog& dialog) {
    dialog.show();
    // A widget gets the keyboard focus only in an active window, so the order is show, wait for
    // activation, then set the focus. The mouse reason stands in for the click.
    if (!QTest::qWaitForWindowActive(&dialog)) {
        qFatal("the panel did not become active");
    }
    auto* recorder = child<QWidget>(dialog, "hotkey_edit");
    recorder->setFocus(Qt::MouseFocusReason);
    if (!QTest::qWaitFor([recorder] { return recorder->hasFocus(); })) {
        qFatal("the recorder did not take the focus");
    }
    return recorder;
}

// Portable text keeps the comparison independent of the system's language and its own key symbols.
QString recorded(const SettingsDialog& dialog) {
    return child<QKeySequenceEdit>(dialog, "hotkey_edit")
        ->keySequence()
        .toString(QKeySequence::PortableText);
}

// Needs at least one recorded signal, because constLast may not be called on an empty list. Tests
// check the count first where it could be zero.
FloatStyle last_style(const QSignalSpy& spy) {
    return spy.constLast().at(0).value<FloatStyle>();
}

}  // namespace

// Qt Test runs the private slots as tests, in order of declaration. A slot ending in _data fills
// the table for the slot of the same name, which then runs once per row.
class TestSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    void layout_and_initial_values() {
        // The three flags are preview, hide main window and flash, in that order. false, true,
        // false therefore leaves only the middle box ticked.
        SettingsDialog dialog(default_style(), 4, "Alt+`", false, true, false);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("悬浮窗设置"));
        QCOMPARE(dialog.minimumWidth(), 440);

        auto* size = child<QSpinBox>(dialog, "size_box");
        QCOMPARE(row_label(*size), QStringLiteral("字号"));
        QCOMPARE(size->minimum(), 6);
        QCOMPARE(size->maximum(), 32);
        QCOMPARE(size->suffix(), QStringLiteral(" pt"));
        QCOMPARE(size->value(), 10);

        QCOMPARE(row_label(*child<QFontComboBox>(dialog, "font_box")), QStringLiteral("字体"));
        auto* color = child<QPushButton>(dialog, "color_button");
        QCOMPARE(row_label(*color), QStringLiteral("文字颜色"));
        QCOMPARE(color->text(), QStringLiteral("#8C8C8C"));
        QCOMPARE(color->styleSheet(),
                 QStringLiteral("background-color: #8C8C8C; color: #fff; border: 1px solid #888;"));
        // Equal minimum and maximum mean the button's height is fixed at 26.
        QCOMPARE(color->minimumHeight(), 26);
        QCOMPARE(color->maximumHeight(), 26);

        auto* slider = child<QSlider>(dialog, "alpha_slider");
        // The slider sits in a container together with its row's other content, and that container
        // is the form's field. Asking for the label of the slider itself would find none.
        QCOMPARE(row_label(*slider->parentWidget()), QStringLiteral("文字透明度"));
        QCOMPARE(slider->parentWidget()->layout()->contentsMargins(), QMargins());
        QCOMPARE(slider->orientation(), Qt::Horizontal);
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 100);
        QCOMPARE(slider->value(), 60);
        auto* alpha_label = child<QLabel>(dialog, "alpha_label");
        QCOMPARE(alpha_label->text(), QStringLiteral("60%"));
        QCOMPARE(alpha_label->minimumWidth(), 150);

        auto* interval = child<QSpinBox>(dialog, "interval_box");
        QCOMPARE(row_label(*interval), QStringLiteral("刷新间隔"));
        QCOMPARE(interval->minimum(), 1);
        QCOMPARE(interval->maximum(), 60);
        QCOMPARE(interval->suffix(), QStringLiteral(" 秒"));
        QCOMPARE(interval->value(), 4);
        QCOMPARE(interval->toolTip(),
                 QStringLiteral("仅在工作日 9:15-11:30、13:00-15:00 的交易时段内按此间隔刷新。\n"
                                "非交易时段与节假日休市时不反复查询，程序启动时只查一次。"));

        auto* recorder = child<QKeySequenceEdit>(dialog, "hotkey_edit");
        QCOMPARE(row_label(*recorder), QStringLiteral("老板键"));
        QCOMPARE(recorder->keySequence().toString(QKeySequence::PortableText),
                 QStringLiteral("Alt+`"));
        QCOMPARE(recorder->toolTip(),
                 QStringLiteral("打开面板后光标已经在这里，直接按组合键就会生效"));
        QCOMPARE(child<QLabel>(dialog, "hotkey_status")->text(),
                 QStringLiteral("当前离线热键：Alt+`"));

        auto* hide_main = child<QCheckBox>(dialog, "hide_main_check");
        QCOMPARE(hide_main->text(),
                 QStringLiteral("按老板键时，主窗体若开着也一起隐藏（收进托盘）"));
        QCOMPARE(hide_main->toolTip(), QStringLiteral("恢复悬浮窗时不会改变主窗体状态"));
        QVERIFY(hide_main->isChecked());
        auto* flash = child<QCheckBox>(dialog, "flash_check");
        QCOMPARE(flash->text(), QStringLiteral("新建悬浮窗时闪烁 3 秒提示位置"));
        QVERIFY(!flash->isChecked());
        auto* preview = child<QCheckBox>(dialog, "preview_check");
        QCOMPARE(preview->text(), QStringLiteral("临时提升可见度（找回几乎看不见的窗口）"));
        QVERIFY(!preview->isChecked());
        QCOMPARE(child<QPushButton>(dialog, "show_all_button")->text(),
                 QStringLiteral("显示所有悬浮窗"));
        QCOMPARE(child<QPushButton>(dialog, "close_all_button")->text(),
                 QStringLiteral("关闭所有悬浮窗"));

        // Collects every label in the grey hint style and compares the full list in order. A
        // further grey label, or a hotkey status that starts out grey, would make this fail.
        QStringList grey_texts;
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->styleSheet() == QStringLiteral("color: #888;")) {
                grey_texts.append(label->text());
            }
        }
        QCOMPARE(
            grey_texts,
            (QStringList{
                QStringLiteral(
                    "光标已停在上面这一格：直接按组合键就会生效（需带 Ctrl / Alt / Shift / Win）"),
                QStringLiteral("提示：透明度越低越隐蔽；设为 0% 时窗口仍会响应鼠标，\n"
                               "可用“显示所有悬浮窗”或临时提升可见度找回。")}));
    }

    void check_boxes_follow_the_flags() {
        // Each flag is the opposite of the one in layout_and_initial_values, so a box stuck in one
        // state fails in one of the two tests.
        SettingsDialog dialog(default_style(), 4, "Alt+`", true, false, true);
        QVERIFY(child<QCheckBox>(dialog, "preview_check")->isChecked());
        QVERIFY(!child<QCheckBox>(dialog, "hide_main_check")->isChecked());
        QVERIFY(child<QCheckBox>(dialog, "flash_check")->isChecked());
    }

    void the_default_style_shows_its_values() {
        // Uses the program's own default style instead of the copy at the top, and leaves out the
        // flags, so their default arguments apply.
        SettingsDialog dialog(default_float_style(), 4, "Alt+`");
        QCOMPARE(child<QSpinBox>(dialog, "size_box")->value(), 10);
        QCOMPARE(child<QSlider>(dialog, "alpha_slider")->value(), 60);
        QCOMPARE(child<QPushButton>(dialog, "color_button")->text(), QStringLiteral("#8C8C8C"));
    }

    // Building, showing and idling past the debounce: no signal, so no setting changes.
    void building_emits_nothing() {
        // Size 99, opacity 150 and interval 0 all lie outside the controls' ranges and the font
        // does not exist. The controls must adjust what they show, and that adjustment must not be
        // reported as a change by the user.
        SettingsDialog dialog({"No Such Font Family", 99, "#123456", 150}, 0, "Ctrl+Shift+F12");
        AllSignals spies(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.set_hotkey_text("Alt+1");
        // Waits longer than the debounce, so a timer started by building the panel or by
        // set_hotkey_text would have fired and been counted.
        QTest::qWait(SettingsDialog::HOTKEY_APPLY_DELAY_MS + 100);
        QCOMPARE(spies.total(), 0);
    }

    // The nearest allowed value is shown; the configured one stays until that control changes.
    void out_of_range_values_are_shown_clamped_but_kept() {
        // Size 40 shows as 32, opacity 150 as 100 and interval 100 as 60. Below the range, -5
        // shows as 1.
        SettingsDialog dialog({"Noto Sans", 40, "#123456", 150}, 100, "Alt+`");
        QCOMPARE(child<QSpinBox>(dialog, "size_box")->value(), 32);
        QCOMPARE(child<QSlider>(dialog, "alpha_slider")->value(), 100);
        QCOMPARE(child<QSpinBox>(dialog, "interval_box")->value(), 60);
        SettingsDialog low(default_style(), -5, "Alt+`");
        QCOMPARE(child<QSpinBox>(low, "interval_box")->value(), 1);

        QSignalSpy style(&dialog, &SettingsDialog::style_changed);
        auto* font_box = child<QFontComboBox>(dialog, "font_box");
        // Picks a font other than the current one, since choosing the same row again would send no
        // change. This needs at least two fonts on the system.
        font_box->setCurrentIndex(font_box->currentIndex() == 0 ? 1 : 0);
        QCOMPARE(style.size(), 1);
        const FloatStyle sent = last_style(style);
        // The signal carries the stored style with only the font replaced. Had it been read back
        // from the controls, it would hold 32 and 100 and the configured values would be lost.
        QCOMPARE(sent.font_size, 40);
        QCOMPARE(sent.alpha, 150);
        QCOMPARE(sent.font_family, font_box->currentFont().family());
    }

    // The rows sit on the edges of the three ranges: 0 has its own wording, 1 to 20 share a
    // suffix, and from 21 on the number stands alone.
    void alpha_label_suffix_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QStringLiteral("0%（完全不可见）");
        QTest::newRow("1") << 1 << QStringLiteral("1%（极隐蔽）");
        QTest::newRow("20") << 20 << QStringLiteral("20%（极隐蔽）");
        QTest::newRow("21") << 21 << QStringLiteral("21%");
        QTest::newRow("100") << 100 << QStringLiteral("100%");
    }
    void alpha_label_suffix() {
        QFETCH(int, value);
        QFETCH(QString, text);
        // The label is written on two paths, when the panel is built and when the slider moves,
        // and both have to give the same text.
        SettingsDialog built(style_with_alpha(value), 4, "Alt+`");
        QCOMPARE(child<QLabel>(built, "alpha_label")->text(), text);

        SettingsDialog changed(default_style(), 4, "Alt+`");
        QSignalSpy style(&changed, &SettingsDialog::style_changed);
        // No row may use 60, the value the slider starts with: setting an unchanged value sends no
        // signal, and the count of one below would fail.
        child<QSlider>(changed, "alpha_slider")->setValue(value);
        QCOMPARE(child<QLabel>(changed, "alpha_label")->text(), text);
        QCOMPARE(style.size(), 1);
        QCOMPARE(last_style(style).alpha, value);
    }

    void each_control_reports_its_change() {
        SettingsDialog dialog(default_style(), 4, "Alt+`");
        AllSignals spies(dialog);

        child<QSpinBox>(dialog, "size_box")->setValue(14);
        QCOMPARE(spies.style.size(), 1);
        // The expected style is carried on from step to step. After the size becomes 14 and the
        // opacity 5, the second signal must hold both, which shows that earlier changes are kept.
        FloatStyle expected = default_style();
        expected.font_size = 14;
        QVERIFY(last_style(spies.style) == expected);

        child<QSlider>(dialog, "alpha_slider")->setValue(5);
        expected.alpha = 5;
        QVERIFY(last_style(spies.style) == expected);

        // Typing "12" over "4" goes through 1 and then 12: both are reported.
        auto* interval = child<QSpinBox>(dialog, "interval_box");
        interval->selectAll();
        QTest::keyClicks(interval, "12");
        QCOMPARE(spies.interval.size(), 2);
        QCOMPARE(spies.interval.at(0).at(0).toInt(), 1);
        QCOMPARE(spies.interval.at(1).at(0).toInt(), 12);

        // A click flips each box from its default: preview starts off and turns on, the other two
        // start on and turn off.
        child<QCheckBox>(dialog, "preview_check")->click();
        child<QCheckBox>(dialog, "hide_main_check")->click();
        child<QCheckBox>(dialog, "flash_check")->click();
        QCOMPARE(spies.preview.constLast().at(0).toBool(), true);
        QCOMPARE(spies.hide_main.constLast().at(0).toBool(), false);
        QCOMPARE(spies.flash.constLast().at(0).toBool(), false);

        child<QPushButton>(dialog, "show_all_button")->click();
        child<QPushButton>(dialog, "close_all_button")->click();
        QCOMPARE(spies.show_all.size(), 1);
        QCOMPARE(spies.close_all.size(), 1);
        // Still two, one for the size and one for the opacity: the interval, the boxes and the
        // buttons must not report a style, nor may any of these controls request a hotkey.
        QCOMPARE(spies.style.size(), 2);
        QCOMPARE(spies.hotkey.size(), 0);
    }

    void chosen_colour_is_stored_in_lower_case() {
        SettingsDialog dialog(default_style(), 4, "Alt+`");
        QSignalSpy style(&dialog, &SettingsDialog::style_changed);
        QString title;
        QColor initial;
        // The answer is queued before the click, because the click does not return until the modal
        // picker closes. The zero timer fires inside the picker's own event loop, while the picker
        // is the active modal widget.
        QTimer::singleShot(0, this, [&] {
            auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            QVERIFY(picker);
            title = picker->windowTitle();
            initial = picker->currentColor();
            picker->setCurrentColor(QColor("#ABCDEF"));
            picker->accept();
        });
        child<QPushButton>(dialog, "color_button")->click();
        QCOMPARE(title, QStringLiteral("选择文字颜色"));
        QCOMPARE(initial, QColor("#8C8C8C"));
        QCOMPARE(style.size(), 1);
        // The start value keeps the capitals it was configured with, but a colour from the picker
        // is written as #abcdef even though #ABCDEF was set. Signal, button text and style sheet
        // must agree on that spelling.
        QCOMPARE(last_style(style).color, QStringLiteral("#abcdef"));
        auto* button = child<QPushButton>(dialog, "color_button");
        QCOMPARE(button->text(), QStringLiteral("#abcdef"));
        QCOMPARE(button->styleSheet(),
                 QStringLiteral("background-color: #abcdef; color: #fff; border: 1px solid #888;"));
    }

    void cancelled_colour_changes_nothing() {
        FloatStyle unreadable = default_style();
        // QColor cannot read this text, so the picker has to open on the fallback #8C8C8C.
        // Cancelling leaves the unreadable text in place instead of replacing it with the
        // fallback.
        unreadable.color = "not a colour";
        SettingsDialog dialog(unreadable, 4, "Alt+`");
        QSignalSpy style(&dialog, &SettingsDialog::style_changed);
        QColor initial;
        QTimer::singleShot(0, this, [&] {
            auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            QVERIFY(picker);
            initial = picker->currentColor();
            picker->reject();
        });
        child<QPushButton>(dialog, "color_button")->click();
        QCOMPARE(initial, QColor("#8C8C8C"));
        QCOMPARE(style.size(), 0);
        QCOMPARE(child<QPushButton>(dialog, "color_button")->text(),
                 QStringLiteral("not a colour"));
    }

    // A burst of recorded keys gives one request, for the last of them, after the quiet time.
    void recorded_keys_are_debounced() {
        SettingsDialog dialog(default_style(), 4, "Alt+`");
        QSignalSpy requested(&dialog, &SettingsDialog::hotkey_requested);
        QWidget* recorder = focused_recorder(dialog);
        // Looked up without a name, so the debounce timer has to be the first QTimer found below
        // the panel.
        auto* timer = dialog.findChild<QTimer*>();
        QVERIFY(timer);
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), SettingsDialog::HOTKEY_APPLY_DELAY_MS);

        // The three clicks are sent without waiting between them, so they fall within one quiet
        // time. Ctrl+1 and Ctrl+2 are replaced before the timer runs out, and only Ctrl+Alt+3 is
        // requested.
        QTest::keyClick(recorder, Qt::Key_1, Qt::ControlModifier);
        QTest::keyClick(recorder, Qt::Key_2, Qt::ControlModifier);
        QTest::keyClick(recorder, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(timer->isActive());
        QCOMPARE(requested.size(), 0);
        // Runs the event loop until the request arrives. The limit of 2000 ms has to stay above
        // HOTKEY_APPLY_DELAY_MS.
        QVERIFY(requested.wait(2000));
        QCOMPARE(requested.size(), 1);
        // One combination per recording, never "Ctrl+1, Ctrl+2, …".
        QCOMPARE(requested.at(0).at(0).toString(), QStringLiteral("Ctrl+Alt+3"));
        QCOMPARE(recorded(dialog), QStringLiteral("Ctrl+Alt+3"));
    }

    // Main-row and keypad keys share the same key code and differ only in KeypadModifier. The
    // requested text must keep them apart: Ctrl+1 against Ctrl+Num+1.
    void recorded_combinations_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("requested");
        QTest::newRow("letter") << int(Qt::Key_K)
                                << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)
                                << "Ctrl+Alt+K";
        QTest::newRow("main-row digit")
            << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::ControlModifier) << "Ctrl+1";
        // The toolkit's recorder drops the keypad flag; the boss key must not.
        QTest::newRow("keypad digit")
            << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier)
            << "Ctrl+Num+1";
        // In the expected text the last plus is the key itself; the ones before it are separators.
        QTest::newRow("keypad plus")
            << int(Qt::Key_Plus) << Qt::KeyboardModifiers(Qt::AltModifier | Qt::KeypadModifier)
            << "Alt+Num++";
    }
    void recorded_combinations() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, requested);
        SettingsDialog dialog(default_style(), 4, "Alt+`");
        QSignalSpy spy(&dialog, &SettingsDialog::hotkey_requested);
        // Each row gets a fresh panel, so no earlier recording or running timer affects it.
        QTest::keyClick(focused_recorder(dialog), Qt::Key(key), modifiers);
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.constLast().at(0).toString(), requested);
    }

    // Leaving the field reports the shown key again inside the toolkit: that is no new key.
    void leaving_the_recorder_requests_nothing() {
        SettingsDialog dialog(default_style(), 4, "Alt+`");
        QSignalSpy requested(&dialog, &SettingsDialog::hotkey_requested);
        QWidget* recorder = focused_recorder(dialog);
        QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(requested.wait(2000));
        child<QSpinBox>(dialog, "interval_box")->setFocus();
        QTRY_VERIFY(!recorder->hasFocus());
        // Leaving the field could only cause a request after the debounce, so the count is checked
        // once that time has safely passed.
        QTest::qWait(SettingsDialog::HOTKEY_APPLY_DELAY_MS + 150);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(recorded(dialog), QStringLiteral("Ctrl+Alt+K"));

        // Nor does a recording left half done: the key in force shows again.
        recorder->setFocus();
        QTRY_VERIFY(recorder->hasFocus());
        // A press without a release leaves the recording open, with only a modifier held and no
        // key to complete it.
        QTest::keyPress(recorder, Qt::Key_Control, Qt::ControlModifier);
        child<QSpinBox>(dialog, "interval_box")->setFocus();
        // The key in force is still Alt+`. Ctrl+Alt+K was only requested, and nothing called
        // set_hotkey_text to confirm it, so the field falls back to the key the panel was built
        // with.
        QTRY_COMPARE(recorded(dialog), QStringLiteral("Alt+`"));
        QTest::qWait(SettingsDialog::HOTKEY_APPLY_DELAY_MS + 150);
        QCOMPARE(requested.size(), 1);
    }

    void esc_gives_up_a_recording_and_otherwise_closes_the_panel() {
        SettingsDialog dialog(default_style(), 4, "Alt+`");
        QSignalSpy requested(&dialog, &SettingsDialog::hotkey_requested);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* recorder = child<QWidget>(dialog, "hotkey_edit");
        // The recorder does not take the focus: an Esc right away closes the panel.
        QVERIFY(!recorder->hasFocus());
        // Sends Esc where a real key press would land: to the widget with the focus, or to the
        // panel if none has it. Whichever it is must let the key through to close the panel.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : static_cast<QWidget*>(&dialog),
                        Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(recorded(dialog), QStringLiteral("Alt+`"));

        // While recording, Esc gives up and shows the key in force again.
        focused_recorder(dialog);
        QTest::keyPress(recorder, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyClick(recorder, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QCOMPARE(recorded(dialog), QStringLiteral("Alt+`"));
        // A recorded key not yet in force is given up the same way.
        QTest::keyClick(recorder, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        // Arrives while the debounce for Ctrl+Alt+J is still pending. The panel stays open because
        // this Esc is spent on dropping the recorded key.
        QTest::keyClick(recorder, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QCOMPARE(recorded(dialog), QStringLiteral("Alt+`"));
        // Nothing left to give up: Esc closes the panel.
        QTest::keyClick(recorder, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QTest::qWait(SettingsDialog::HOTKEY_APPLY_DELAY_MS + 150);
        // After the quiet time no request for Ctrl+Alt+J may have got out. A request for the key
        // in force is allowed, and so is none at all.
        for (const QList<QVariant>& request : requested) {
            QCOMPARE(request.at(0).toString(), QStringLiteral("Alt+`"));
        }
    }

    // The colour button is no default button: Return in a field must not open the picker.
    void return_in_a_field_clicks_no_button() {
        SettingsDialog dialog(default_style(), 4, "Alt+`");
        // Should a picker open after all, the callback rejects it, so the test can go on and fail
        // on the count below instead of waiting in a modal loop.
        ModalAnswer<QColorDialog> picker([](QColorDialog* opened) { opened->reject(); });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Qt makes push buttons in a dialog autoDefault on its own, and Return then clicks one of
        // them. The panel has to switch this off for every button, including ones added later.
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            QVERIFY2(!button->isDefault() && !button->autoDefault(),
                     qPrintable(button->objectName()));
        }
        for (const char* field : {"size_box", "interval_box"}) {
            auto* box = child<QWidget>(dialog, field);
            box->setFocus();
            QTRY_VERIFY(box->hasFocus());
            QTest::keyClick(box, Qt::Key_Return);
        }
        // Leaves time for a picker to appear before the count is read. The panel must also still
        // be open, as Return is not meant to close it.
        QTest::qWait(200);
        QCOMPARE(picker.seen(), 0);
        QVERIFY(dialog.isVisible());
    }

    // Setting a key sequence from code makes the toolkit report a change just as a recording does.
    // The panel has to tell the two apart, or showing the key in force would request it again.
    void set_hotkey_text_starts_no_debounce() {
        SettingsDialog dialog(default_style(), 4, "Alt+`");
        dialog.set_hotkey_text("Ctrl+Alt+Q");
        QCOMPARE(child<QKeySequenceEdit>(dialog, "hotkey_edit")
                     ->keySequence()
                     .toString(QKeySequence::PortableText),
                 QStringLiteral("Ctrl+Alt+Q"));
        QVERIFY(!dialog.findChild<QTimer*>()->isActive());
    }

    // The flag only picks the colour, green for success and red for failure. The text is shown as
    // given, without a prefix from the panel.
    void hotkey_status_colours() {
        SettingsDialog dialog(default_style(), 4, "Alt+`");
        auto* status = child<QLabel>(dialog, "hotkey_status");
        dialog.set_hotkey_status(true, "当前离线热键：Alt+`（已生效）");
        QCOMPARE(status->text(), QStringLiteral("当前离线热键：Alt+`（已生效）"));
        QCOMPARE(status->styleSheet(), QStringLiteral("color: #2ea043;"));
        dialog.set_hotkey_status(false, "设置失败：不支持");
        QCOMPARE(status->text(), QStringLiteral("设置失败：不支持"));
        QCOMPARE(status->styleSheet(), QStringLiteral("color: #d1242f;"));
    }

    // A long refusal wraps after its phrases, inside the panel, and the rows below stay put.
    void a_long_refusal_wraps_at_phrases_in_the_room_kept_for_it() {
        SettingsDialog dialog(default_style(), 4, "Alt+`");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* status = child<WrappedLabel>(dialog, "hotkey_status");
        const QWidget* below = child<QCheckBox>(dialog, "hide_main_check");
        const QRect row_before = below->geometry();
        const QSize panel_before = dialog.size();

        const QString refusal = QStringLiteral(
            "设置失败：组合键不受支持：需要至少一个 Ctrl / Alt / Shift / Win 加一个普通键");
        dialog.set_hotkey_status(false, refusal);
        // A new text asks for a new layout through a posted event. Without running the events
        // here, the positions below would be compared before anything could have moved.
        QApplication::processEvents();
        QCOMPARE(below->geometry(), row_before);
        QCOMPARE(dialog.size(), panel_before);
        // The label's text stays whole, without inserted line breaks; the breaks exist only in the
        // lines it draws.
        QCOMPARE(status->text(), refusal);

        // Whether it needs more than one line depends on the system's font.
        const bool wider_than_the_label =
            status->fontMetrics().horizontalAdvance(refusal) > status->contentsRect().width();
        const QStringList lines = status->drawn_lines();
        // A text wider than the label needs at least two lines, a narrower one at least one. The
        // upper bound is the room the panel keeps free, which is why the rows below do not move.
        QVERIFY2(lines.size() > (wider_than_the_label ? 1 : 0) &&
                     lines.size() <= SettingsDialog::HOTKEY_STATUS_LINES,
                 qPrintable(lines.join('|')));
        QVERIFY(status->geometry().right() <= dialog.rect().right());
        for (const QString& line : lines) {
            // A line of one character would be a stray sign or a lone slash, cut off from its
            // phrase.
            QVERIFY2(line.size() > 1, qPrintable(lines.join('|')));
            QVERIFY(status->fontMetrics().horizontalAdvance(line) <=
                    status->contentsRect().width());
        }
        // Broken where a phrase ends, never inside one.
        qsizetype end = 0;
        // Visits each break, so the last line is left out, and end always points at a character
        // that exists. If the first line is “设置失败：”, end becomes 5 and the character before it is
        // the colon. At a break after a space, the space is dropped from the line and sits at end
        // itself. Searching from the previous end keeps repeated text from matching too early.
        for (qsizetype index = 0; index + 1 < lines.size(); ++index) {
            end = refusal.indexOf(lines.at(index), end) + lines.at(index).size();
            QVERIFY2(
                refusal.at(end) == u' ' || QStringLiteral("：，").contains(refusal.at(end - 1)),
                qPrintable(lines.join('|')));
        }
    }

    // A line may end after a full-width colon or at a space, and the space is then dropped: “Ctrl
    // /” and “Alt”. A phrase too wide for the line stays whole, so “乙丙丁戊己” keeps its five
    // characters where only three fit.
    void wrapping_breaks_only_after_phrases_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fits");  // the widest text a line may hold
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("all fits") << "甲乙：丙丁"
                                  << "甲乙：丙丁" << QStringList{"甲乙：丙丁"};
        QTest::newRow("after the colon") << "甲乙：丙丁"
                                         << "甲乙：丙" << QStringList{"甲乙：", "丙丁"};
        QTest::newRow("after a space") << "Ctrl / Alt"
                                       << "Ctrl / A" << QStringList{"Ctrl /", "Alt"};
        QTest::newRow("a phrase wider than the line")
            << "甲：乙丙丁戊己"
            << "甲：乙" << QStringList{"甲：", "乙丙丁戊己"};
    }
    void wrapping_breaks_only_after_phrases() {
        QFETCH(QString, text);
        QFETCH(QString, fits);
        QFETCH(QStringList, lines);
        const QFontMetrics metrics(QApplication::font());
        // The width is measured from the sample text in the same font, so the rows hold for
        // whatever font the system has. In the first row the limit equals the text's own width,
        // which must still count as fitting.
        QCOMPARE(wrap_at_word_boundaries(text, metrics, metrics.horizontalAdvance(fits)), lines);
    }
};

QTEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
