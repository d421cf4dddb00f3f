/*
 * Drives the floating window settings panel as a user would and follows each change to where it
 * has to arrive: the saved file, the configuration in memory, the window manager, the quote
 * monitor or the hotkey backend. Rig opens the panel, finds its controls by object name and waits
 * for pending saves before reading the file. A boss key goes from the recorder through the
 * hotkey_requested signal to registration, and the outcome comes back as text and colour of the
 * hotkey_status label. The panel is one object reused for each opening, so a test may keep its
 * pointer across a close.
 */
#include <QCheckBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include "config/store.h"
#include "market/monitor.h"
#include "platform/hotkey.h"
#include "support/fake_hotkey_backend.h"
#include "support/files.h"
#include "support/window_rig.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/floating/float_manager.h"
#include "ui/floating/float_window.h"
#include "ui/main_window.h"

namespace {

// The same key as the text "Alt+`": Qt calls the backtick key QuoteLeft.
const QKeyCombination ALT_GRAVE(Qt::AltModifier, Qt::Key_QuoteLeft);
const QKeyCombination CTRL_ALT_K(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);
const WindowKey PRICE{"sh600519", "price"};

// The program's windows, the panel opened from the toolbar.
struct Rig : WindowRig {
    using WindowRig::WindowRig;

    // The panel is looked up as a child of the main window, so a repeated opening returns the same
    // pointer as long as there is one panel.
    SettingsDialog* open() {
        toolbar_action(QStringLiteral("悬浮窗设置"))->trigger();
        return window->findChild<SettingsDialog*>();
    }
    template <typename T>
    T* control(const char* name) const {
        // The panel must exist by now, since the result of the first lookup is used unchecked. The
        // name and the type both have to match the control.
        return window->findChild<SettingsDialog*>()->findChild<T*>(QLatin1String(name));
    }
    QLabel* hotkey_status() const { return control<QLabel>("hotkey_status"); }
    // PortableText keeps the result independent of the platform and the language, so it can be
    // compared with the text in the configuration.
    QString recorded() const {
        return control<QKeySequenceEdit>("hotkey_edit")
            ->keySequence()
            .toString(QKeySequence::PortableText);
    }
    // Clicks into the recorder, presses the combination and waits for the request to be
    // handled.
    void record(const QString& text) {
        auto* dialog = window->findChild<SettingsDialog*>();
        // Watches from before the key press, so the request cannot slip by unseen.
        QSignalSpy requested(dialog, &SettingsDialog::hotkey_requested);
        // A widget gets keyboard focus only in the active window, so the window comes first and
        // the recorder after it.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto* recorder = control<QKeySequenceEdit>("hotkey_edit");
        recorder->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(recorder->hasFocus());
        // A key sequence can hold several combinations; the recorder gets the first one, split
        // into key and modifiers as keyClick wants them.
        const QKeyCombination combination = QKeySequence(text)[0];
        QTest::keyClick(recorder, combination.key(), combination.keyboardModifiers());
        // The request follows the key press after a delay, so the event loop has to run until it
        // is emitted.
        QVERIFY(requested.wait(2000));
    }
    // Saves are not finished when a setter returns. Reading without the wait could show the file
    // from before the change; a wait that fails gives a null document instead.
    Json saved() const { return wait_for_saves(*config) ? read_json(path) : Json(); }
};

// Floating windows are searched among the application's top-level widgets, not below the main
// window, and those that exist but are hidden are left out.
QList<FloatWindow*> floating_windows() {
    QList<FloatWindow*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<FloatWindow*>(widget); window && window->isVisible()) {
            found.append(window);
        }
    }
    return found;
}

}  // namespace

class TestFloatSettingsController final : public QObject {
    Q_OBJECT

private slots:
    void opened_once_and_renewed_on_each_opening() {
        // Values that differ from the defaults show that the panel reads the configuration.
        // flash_new_window is left out, so its checked box below is the default.
        Rig rig(Json{{"hotkey", "Alt+`"}, {"interval", 7}, {"boss_key_hide_main", false}});
        // The rig itself registers no key, so a test that needs one in force does it before
        // opening the panel.
        QVERIFY(rig.hotkey->register_hotkey("Alt+`"));
        SettingsDialog* dialog = rig.open();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->parentWidget(), rig.window.get());
        QCOMPARE(rig.control<QSpinBox>("interval_box")->value(), 7);
        QVERIFY(!rig.control<QCheckBox>("hide_main_check")->isChecked());
        QVERIFY(rig.control<QCheckBox>("flash_check")->isChecked());
        QCOMPARE(rig.hotkey_status()->text(), QStringLiteral("当前离线热键：Alt+`（已生效）"));
        QCOMPARE(rig.hotkey_status()->styleSheet(), QStringLiteral("color: #2ea043;"));
        // Not in the recorder: an Esc right after opening closes the panel, not recorded.
        QVERIFY(!rig.control<QKeySequenceEdit>("hotkey_edit")->hasFocus());

        // Refused while the panel is closed; the next opening shows why.
        dialog->close();
        rig.fake_hotkey->refuse_reason = QStringLiteral("已被其它程序占用");
        QVERIFY(!rig.hotkey->register_hotkey("Alt+`"));
        // The same pointer and a child count of one prove that the panel was reused; the status
        // label nevertheless shows the newer refusal.
        QCOMPARE(rig.open(), dialog);
        QCOMPARE(rig.window->findChildren<SettingsDialog*>().size(), 1);
        QCOMPARE(rig.hotkey_status()->text(), QStringLiteral("当前热键未生效：已被其它程序占用"));
        QCOMPARE(rig.hotkey_status()->styleSheet(), QStringLiteral("color: #d1242f;"));
    }

    void the_tray_opens_the_same_panel() {
        Rig rig;
        SettingsDialog* dialog = rig.open();
        dialog->close();
        // The tray entry ends in an ellipsis character, unlike the toolbar text, and has to be
        // matched exactly.
        rig.tray_entry(QStringLiteral("悬浮窗设置\u2026"))->trigger();
        QVERIFY(dialog->isVisible());
        QCOMPARE(rig.window->findChildren<SettingsDialog*>().size(), 1);
    }

    void unknown_reason_when_none_is_given() {
        Rig rig;
        // No registration was tried, so there is neither a key in force nor a reason for its
        // absence.
        rig.open();
        QCOMPARE(rig.hotkey_status()->text(), QStringLiteral("当前热键未生效：未知原因"));
    }

    void style_is_merged_saved_and_applied() {
        Rig rig(Json{{"style", {{"color", "#8C8C8C"}, {"shadow", true}}}});
        rig.manager->open(PRICE);
        rig.open();
        // Only the size is touched. The saved style must then hold 18 next to the seeded colour
        // and shadow, which shows that the change was merged and did not replace the whole style.
        rig.control<QSpinBox>("size_box")->setValue(18);
        const Json saved_style = rig.saved()["style"];
        QVERIFY(saved_style["font_size"] == 18);
        QVERIFY(saved_style["shadow"] == true);
        QVERIFY(saved_style["color"] == "#8C8C8C");
        QCOMPARE(rig.config->style().font_size, 18);
        // The window opened before the change has to take the new size without being reopened.
        const auto windows = floating_windows();
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first()->font().pointSize(), 18);
    }

    // Each typed digit is stored and handed to the refresh at once.
    void interval_is_saved_and_applied_digit_by_digit() {
        Rig rig;
        rig.open();
        auto* interval = rig.control<QSpinBox>("interval_box");
        // With the old value selected, the first digit replaces it and gives 2; the second is
        // appended and gives 25.
        interval->selectAll();
        QTest::keyClick(interval, Qt::Key_2);
        QVERIFY(rig.saved()["interval"] == 2);
        QCOMPARE(rig.monitor->interval_sec(), 2);
        QTest::keyClick(interval, Qt::Key_5);
        QVERIFY(rig.saved()["interval"] == 25);
        QCOMPARE(rig.monitor->interval_sec(), 25);
    }

    void new_boss_key_is_registered_and_saved() {
        Rig rig;
        QVERIFY(rig.hotkey->register_hotkey("Alt+`"));
        rig.open();
        rig.record("Ctrl+Alt+K");
        QCOMPARE(rig.fake_hotkey->current(), std::optional(CTRL_ALT_K));
        QVERIFY(rig.saved()["hotkey"] == "Ctrl+Alt+K");
        QCOMPARE(rig.hotkey_status()->text(),
                 QStringLiteral("老板键已更新：Ctrl+Alt+K（立即生效）"));
        QCOMPARE(rig.hotkey_status()->styleSheet(), QStringLiteral("color: #2ea043;"));

        // The key already in force, recorded again or reported again as the field is left,
        // is no new key: not registered again, not announced as new.
        const auto grabs = rig.fake_hotkey->grabs.size();
        // record() insists that a request is emitted, so the repeated key does reach the handler
        // and is dropped there.
        rig.record("Ctrl+Alt+K");
        rig.control<QSpinBox>("interval_box")->setFocus();
        // Leaving the field may report the key once more after the delay. Waiting 150 ms beyond it
        // gives such a request time to arrive before the count is compared.
        QTest::qWait(SettingsDialog::HOTKEY_APPLY_DELAY_MS + 150);
        QCOMPARE(rig.fake_hotkey->grabs.size(), grabs);
        QCOMPARE(rig.hotkey_status()->text(), QStringLiteral("当前离线热键：Ctrl+Alt+K（已生效）"));
        QCOMPARE(rig.fake_hotkey->current(), std::optional(CTRL_ALT_K));
        // Esc now has nothing to give up and closes the panel.
        auto* recorder = rig.control<QKeySequenceEdit>("hotkey_edit");
        recorder->setFocus();
        QTest::keyClick(recorder, Qt::Key_Escape);
        QVERIFY(!rig.window->findChild<SettingsDialog*>()->isVisible());
    }

    // A refused key leaves the previous one registered, configured and shown in the field.
    void refused_key_restores_the_previous_one_data() {
        // The three keys have in common that no modifier is held, which the expected message names
        // as the condition.
        QTest::addColumn<QString>("refused");
        QTest::newRow("a letter") << "A";
        QTest::newRow("a function key") << "F9";
        QTest::newRow("backspace") << "Backspace";
    }
    void refused_key_restores_the_previous_one() {
        QFETCH(QString, refused);
        Rig rig;
        QVERIFY(rig.hotkey->register_hotkey("Alt+`"));
        rig.open();
        rig.record(refused);
        QCOMPARE(rig.hotkey_status()->text(),
                 QStringLiteral("设置失败：组合键不受支持：需要至少一个 Ctrl / Alt / Shift / Win "
                                "加一个普通键"));
        QCOMPARE(rig.hotkey_status()->styleSheet(), QStringLiteral("color: #d1242f;"));
        // The key is checked in three places, the backend, the configuration and the recorder,
        // because they could drift apart after a refusal.
        QCOMPARE(rig.fake_hotkey->current(), std::optional(ALT_GRAVE));
        QVERIFY(rig.hotkey->registered());
        QCOMPARE(rig.config->get(settings::hotkey), QString("Alt+`"));
        QCOMPARE(rig.recorded(), QStringLiteral("Alt+`"));

        // Reopening shows the configured key and that it works.
        rig.window->findChild<SettingsDialog*>()->close();
        rig.open();
        QCOMPARE(rig.recorded(), QStringLiteral("Alt+`"));
        QCOMPARE(rig.hotkey_status()->text(), QStringLiteral("当前离线热键：Alt+`（已生效）"));
    }

    void key_taken_elsewhere_is_reported_and_the_old_one_tried_again() {
        Rig rig;
        QVERIFY(rig.hotkey->register_hotkey("Alt+`"));
        rig.open();
        rig.fake_hotkey->refuse_reason = QStringLiteral("已被其它程序占用");
        // Drops the grab made by the registration above, so that the list holds just what the
        // recorded key sets off.
        rig.fake_hotkey->grabs.clear();
        rig.record("Ctrl+Alt+K");
        QCOMPARE(rig.hotkey_status()->text(), QStringLiteral("设置失败：已被其它程序占用"));
        // The order matters: the new key is tried first, and only after its refusal the old one is
        // asked for again. The label keeps the reason given for the new key.
        QCOMPARE(rig.fake_hotkey->grabs, (std::vector<QKeyCombination>{CTRL_ALT_K, ALT_GRAVE}));
        QCOMPARE(rig.config->get(settings::hotkey), QString("Alt+`"));
    }

    void empty_key_request_is_refused() {
        Rig rig;
        SettingsDialog* dialog = rig.open();
        // Emitted by hand, without going through the recorder. The handler has to turn the empty
        // text away before it reaches the backend, so the list of grabs stays empty.
        emit dialog->hotkey_requested(QString());
        QCOMPARE(rig.hotkey_status()->text(), QStringLiteral("请先按下要使用的组合键"));
        QCOMPARE(rig.hotkey_status()->styleSheet(), QStringLiteral("color: #d1242f;"));
        QVERIFY(rig.fake_hotkey->grabs.empty());
    }

    void switches_are_saved_with_their_status_texts() {
        Rig rig;
        rig.open();
        auto* hide_main = rig.control<QCheckBox>("hide_main_check");
        // Both switches are on by default, so the first click turns each off and the second one on
        // again.
        hide_main->click();
        QVERIFY(rig.saved()["boss_key_hide_main"] == false);
        QCOMPARE(rig.status(), QStringLiteral("老板键只隐藏悬浮窗，主窗体不动"));
        hide_main->click();
        QVERIFY(rig.saved()["boss_key_hide_main"] == true);
        QCOMPARE(rig.status(), QStringLiteral("老板键隐藏时会把主窗体一起收进托盘"));

        auto* flash = rig.control<QCheckBox>("flash_check");
        flash->click();
        QVERIFY(rig.saved()["flash_new_window"] == false);
        QCOMPARE(rig.status(), QStringLiteral("新建悬浮窗不再闪烁"));
        flash->click();
        QVERIFY(rig.saved()["flash_new_window"] == true);
        QCOMPARE(rig.status(), QStringLiteral("新建悬浮窗将闪烁 3 秒提示位置"));
    }

    void preview_show_all_and_close_all_reach_the_manager() {
        Rig rig;
        rig.manager->open(PRICE);
        SettingsDialog* dialog = rig.open();
        rig.control<QCheckBox>("preview_check")->click();
        // Preview lives in the manager, not in the configuration. That is why the reopened panel
        // still shows it checked while the file has no such entry.
        QVERIFY(rig.manager->preview());
        dialog->close();
        rig.open();
        QVERIFY(rig.control<QCheckBox>("preview_check")->isChecked());
        // A discarded document passes as well, since it holds no preview entry either.
        QVERIFY(rig.saved().is_discarded() || !rig.saved().contains("preview"));

        // Hidden first, so that the button has something to undo.
        rig.manager->hide_all();
        rig.control<QPushButton>("show_all_button")->click();
        QVERIFY(!rig.manager->hidden());
        rig.control<QPushButton>("close_all_button")->click();
        // Closing removes the windows from the open keys, whereas hide_all() above changed only
        // the hidden state.
        QVERIFY(rig.manager->open_keys().isEmpty());
    }
};

QTEST_MAIN(TestFloatSettingsController)
#include "test_float_settings_controller.moc"
