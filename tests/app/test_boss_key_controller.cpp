/*
 * Presses the boss key through a fake hotkey backend and checks what hides, what comes back and
 * what the status bar says. The key and the toolbar action toggle the same hidden state in the
 * floating window manager. The main window goes into hiding too unless boss_key_hide_main is
 * false, and comes back through the tray entry, not through a second press. Panels owned by the
 * main window go and return with it. The last test changes the configuration file from outside and
 * follows the key to its registration or refusal.
 */
#include <QAction>
#include <QStatusBar>
#include <QTest>

#include "platform/hotkey.h"
#include "support/fake_hotkey_backend.h"
#include "support/files.h"
#include "support/window_rig.h"
#include "ui/dialogs/app_settings_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/floating/float_manager.h"
#include "ui/main_window.h"

namespace {

// The program's windows with the default boss key registered.
struct BossKeyRig : WindowRig {
    explicit BossKeyRig(const Json& document) : WindowRig(document) {
        // Has to come before a test calls press(): the tests expect each press to be taken, which
        // needs a registered key.
        QVERIFY(hotkey->register_hotkey(QStringLiteral("Alt+`")));
    }
};

}  // namespace

class TestBossKeyController final : public QObject {
    Q_OBJECT

private slots:
    void boss_key_counts_and_hides_main_window();
    void boss_key_leaves_main_window_when_told_to();
    void boss_key_takes_the_open_panels_along();
    void a_key_edited_into_the_file_is_registered_or_its_refusal_told();
};

void TestBossKeyController::boss_key_counts_and_hides_main_window() {
    BossKeyRig rig(Json{{"stocks", {"sh600519"}}, {"boss_key_hide_main", true}});
    rig.window->show();
    QAction* toggle = rig.toolbar_action(QStringLiteral("隐藏所有悬浮窗"));

    QVERIFY(rig.fake_hotkey->press());
    QCOMPARE(rig.status(), QStringLiteral("已隐藏（当前没有打开的悬浮窗）"));
    QVERIFY(rig.manager->hidden());
    QVERIFY(!rig.window->isVisible());
    // The action names what its next trigger will do, so its text flips with the manager's hidden
    // state even when no floating window is open.
    QCOMPARE(toggle->text(), QStringLiteral("显示所有悬浮窗"));

    QVERIFY(rig.fake_hotkey->press());
    QCOMPARE(rig.status(), QStringLiteral("已恢复（当前没有打开的悬浮窗）"));
    QVERIFY(!rig.manager->hidden());
    QVERIFY(!rig.window->isVisible());  // restoring never shows the main window
    QCOMPARE(toggle->text(), QStringLiteral("隐藏所有悬浮窗"));

    // A minimised main window counts as visible and goes with the floating windows.
    for (const char* field : {"name", "price", "change_pct"}) {
        // Three fields of one stock make three windows, the 3 in both status texts below.
        rig.manager->open({"sh600519", field});
    }
    rig.window->showMinimized();
    // The toolbar action takes the place of the key here and gives the same hiding and the same
    // status texts.
    toggle->trigger();
    QCOMPARE(rig.status(), QStringLiteral("已隐藏 3 个悬浮窗"));
    QVERIFY(!rig.window->isVisible());
    toggle->trigger();
    QCOMPARE(rig.status(), QStringLiteral("已恢复 3 个悬浮窗"));
}

void TestBossKeyController::boss_key_leaves_main_window_when_told_to() {
    BossKeyRig rig(Json{{"stocks", {"sh600519"}}, {"boss_key_hide_main", false}});
    rig.window->show();
    rig.manager->open({"sh600519", "price"});
    QVERIFY(rig.fake_hotkey->press());
    QCOMPARE(rig.status(), QStringLiteral("已隐藏 1 个悬浮窗"));
    QVERIFY(rig.manager->hidden());
    QVERIFY(rig.window->isVisible());
}

void TestBossKeyController::boss_key_takes_the_open_panels_along() {
    // The document leaves boss_key_hide_main out, so this test also relies on hiding the main
    // window being the default.
    BossKeyRig rig(Json{{"stocks", {"sh600519"}}});
    rig.window->show();
    rig.float_settings->open();
    auto* panel = rig.window->findChild<SettingsDialog*>();
    // Owned by the main window, so no delete is needed here. open() shows it as a modal dialog and
    // returns at once, which lets the test go on to press the key.
    auto* program_settings = new AppSettingsDialog(false, false, rig.window.get());
    program_settings->open();
    // Without this check the later "not visible" ones would also pass for panels that never
    // opened.
    QVERIFY(panel->isVisible() && program_settings->isVisible());

    QVERIFY(rig.fake_hotkey->press());
    QVERIFY(!rig.window->isVisible());
    QVERIFY(!panel->isVisible());
    QVERIFY(!program_settings->isVisible());
    // Restoring the floating windows leaves the main window, and so its panels, hidden.
    QVERIFY(rig.fake_hotkey->press());
    QVERIFY(!panel->isVisible());

    rig.tray_entry(QStringLiteral("显示主窗口"))->trigger();
    QVERIFY(rig.window->isVisible());
    QVERIFY(panel->isVisible());
    QVERIFY(program_settings->isVisible());
    QVERIFY(program_settings->isModal());
    // Once back, a later showing does not bring back a panel the user closed meanwhile.
    panel->close();
    // Hidden directly this time, not by the boss key, so the showing that follows has no panels to
    // restore.
    rig.window->hide();
    rig.tray_entry(QStringLiteral("显示主窗口"))->trigger();
    QVERIFY(!panel->isVisible());
}

QTEST_MAIN(TestBossKeyController)
#include "test_boss_key_controller.moc"

void TestBossKeyController::a_key_edited_into_the_file_is_registered_or_its_refusal_told() {
    BossKeyRig rig(Json{{"stocks", {"sh600519"}}});
    // Switched on before the first edit, so that the write below is noticed by the running
    // program.
    rig.config->follow_external_edits();
    // Changes the hotkey alone and writes the rest of the saved document back as it was.
    const auto edit_key = [&rig](const char* text) {
        Json edited = rig.saved_document();
        edited["hotkey"] = text;
        return write_file(rig.path, QByteArray::fromStdString(edited.dump()));
    };

    QVERIFY(edit_key("Ctrl+Shift+F12"));
    // The reload happens some time after the write, so the result is polled for up to five
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(rig.fake_hotkey->current(),
                              parse_hotkey(QStringLiteral("Ctrl+Shift+F12")), 5000);

    // Set after the first key was accepted, so only the second edit meets the refusal; the reason
    // has to turn up word for word in the status text.
    rig.fake_hotkey->refuse_reason = QStringLiteral("已被占用");
    QVERIFY(edit_key("Ctrl+Alt+F11"));
    QTRY_COMPARE_WITH_TIMEOUT(
        rig.status(),
        QStringLiteral("老板键 Ctrl+Alt+F11 未生效：已被占用。请在“悬浮窗设置”里更换"), 5000);
}
