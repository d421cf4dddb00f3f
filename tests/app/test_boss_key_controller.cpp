/*
 * Presses the boss key through a fake hotkey backend and reads the outcome from the status text,
 * the manager's hidden flag and the visibility of the main window and its panels. The later tests
 * write another key into the saved file while the store follows outside edits, then wait for it to
 * be registered or refused. Each test builds its own rig, so no window, file or registration
 * carries over to the next.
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
        // The default key must be in force before a test body presses it. A failed check marks the
        // test as failed but returns from this constructor only.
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
    void a_key_edited_into_the_file_is_registered();
    void an_unusable_key_edited_into_the_file_leaves_the_one_in_force_data();
    void an_unusable_key_edited_into_the_file_leaves_the_one_in_force();
    void with_no_key_in_force_a_refused_edit_is_told_as_at_the_start();
};

void TestBossKeyController::boss_key_counts_and_hides_main_window() {
    BossKeyRig rig(Json{{"stocks", {"sh600519"}}, {"boss_key_hide_main", true}});
    rig.window->show();
    QAction* toggle = rig.toolbar_action(QStringLiteral("隐藏所有悬浮窗"));

    // With no floating window open the press still flips the hidden state, and the status has a
    // wording of its own for the empty case.
    QVERIFY(rig.fake_hotkey->press());
    QCOMPARE(rig.status(), QStringLiteral("已隐藏（当前没有打开的悬浮窗）"));
    QVERIFY(rig.manager->hidden());
    QVERIFY(!rig.window->isVisible());
    QCOMPARE(toggle->text(), QStringLiteral("显示所有悬浮窗"));

    QVERIFY(rig.fake_hotkey->press());
    QCOMPARE(rig.status(), QStringLiteral("已恢复（当前没有打开的悬浮窗）"));
    QVERIFY(!rig.manager->hidden());
    QVERIFY(!rig.window->isVisible());  // restoring never shows the main window
    QCOMPARE(toggle->text(), QStringLiteral("隐藏所有悬浮窗"));

    // A minimised main window counts as visible and goes with the floating windows.
    for (const char* field : {"name", "price", "change_pct"}) {
        // Three fields of one stock make three windows; the count told below is of windows, not of
        // stocks.
        rig.manager->open({"sh600519", field});
    }
    // The first press hid the main window and the second left it hidden, so it is shown again
    // here, minimised.
    rig.window->showMinimized();
    // The toolbar action goes the same way as the key: it counts the windows and takes the main
    // window along.
    toggle->trigger();
    QCOMPARE(rig.status(), QStringLiteral("已隐藏 3 个悬浮窗"));
    QVERIFY(!rig.window->isVisible());
    toggle->trigger();
    QCOMPARE(rig.status(), QStringLiteral("已恢复 3 个悬浮窗"));
}

void TestBossKeyController::boss_key_leaves_main_window_when_told_to() {
    // Only the main window is exempt: the floating window is still counted and hidden.
    BossKeyRig rig(Json{{"stocks", {"sh600519"}}, {"boss_key_hide_main", false}});
    rig.window->show();
    rig.manager->open({"sh600519", "price"});
    QVERIFY(rig.fake_hotkey->press());
    QCOMPARE(rig.status(), QStringLiteral("已隐藏 1 个悬浮窗"));
    QVERIFY(rig.manager->hidden());
    QVERIFY(rig.window->isVisible());
}

void TestBossKeyController::boss_key_takes_the_open_panels_along() {
    // The document does not mention boss_key_hide_main, so its default, true, applies.
    BossKeyRig rig(Json{{"stocks", {"sh600519"}}});
    rig.window->show();
    rig.float_settings->open();
    auto* panel = rig.window->findChild<SettingsDialog*>();
    // The main window is the parent and so the owner; the test does not delete the dialog.
    auto* program_settings = new AppSettingsDialog(false, false, rig.window.get());
    program_settings->open();
    QVERIFY(panel->isVisible() && program_settings->isVisible());

    QVERIFY(rig.fake_hotkey->press());
    QVERIFY(!rig.window->isVisible());
    QVERIFY(!panel->isVisible());
    QVERIFY(!program_settings->isVisible());
    // Restoring the floating windows leaves the main window, and so its panels, hidden.
    QVERIFY(rig.fake_hotkey->press());
    QVERIFY(!panel->isVisible());

    // Showing the main window is what brings back the panels that went with it.
    rig.tray_entry(QStringLiteral("显示主窗口"))->trigger();
    QVERIFY(rig.window->isVisible());
    QVERIFY(panel->isVisible());
    QVERIFY(program_settings->isVisible());
    // The dialog was opened modal and must come back so, not as a plain window.
    QVERIFY(program_settings->isModal());
    // Once back, a later showing does not bring back a panel the user closed meanwhile.
    panel->close();
    // A second round of hiding and showing proves that the list of panels to bring back was used
    // up by the first.
    rig.window->hide();
    rig.tray_entry(QStringLiteral("显示主窗口"))->trigger();
    QVERIFY(!panel->isVisible());
}

namespace {

// Writes the hotkey into the file as a hand edit would.
bool edit_key(const WindowRig& rig, const QString& text) {
    // Starts from the saved document so that the hotkey is the one difference the store can find.
    Json edited = rig.saved_document();
    edited["hotkey"] = text.toStdString();
    return write_file(rig.path, QByteArray::fromStdString(edited.dump()));
}

}  // namespace

void TestBossKeyController::a_key_edited_into_the_file_is_registered() {
    BossKeyRig rig(Json{{"stocks", {"sh600519"}}});
    rig.config->follow_external_edits();
    QVERIFY(edit_key(rig, "Ctrl+Shift+F12"));
    // The edit is noticed some time after the write, so the result is polled for up to 5000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(rig.fake_hotkey->current(),
                              parse_hotkey(QStringLiteral("Ctrl+Shift+F12")), 5000);
}

// The two rows are refused for different reasons: the first key is well formed but taken, the
// second lacks a modifier.
void TestBossKeyController::an_unusable_key_edited_into_the_file_leaves_the_one_in_force_data() {
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("reason");
    QTest::newRow("held by another program") << "Ctrl+Alt+F11" << hotkey_taken_reason();
    QTest::newRow("without a modifier")
        << "F9"
        << "组合键不受支持：需要至少一个 Ctrl / Alt / Shift / Win 加一个普通键";
}

// As the settings panel refuses such a key: the one in force stays, and so does its text in the
// file, where the next start takes it.
void TestBossKeyController::an_unusable_key_edited_into_the_file_leaves_the_one_in_force() {
    QFETCH(QString, edited);
    QFETCH(QString, reason);
    BossKeyRig rig(Json{{"stocks", {"sh600519"}}});
    rig.config->follow_external_edits();
    // Set for both rows but decisive only for the first, since F9 is another key.
    rig.fake_hotkey->taken = parse_hotkey(QStringLiteral("Ctrl+Alt+F11"));

    QVERIFY(edit_key(rig, edited));
    // For the second row %1 becomes F9 and %2 the sentence about modifiers; the key still in force
    // is named last.
    QTRY_COMPARE_WITH_TIMEOUT(
        rig.status(), QStringLiteral("老板键 %1 未生效：%2。继续使用 Alt+`").arg(edited, reason),
        5000);
    QCOMPARE(rig.fake_hotkey->current(), parse_hotkey(QStringLiteral("Alt+`")));
    QVERIFY(rig.fake_hotkey->press());
    QCOMPARE(rig.config->get(settings::hotkey), QStringLiteral("Alt+`"));
    // The old text returns to the store first and reaches the file with a later save, hence the
    // wait.
    QTRY_VERIFY_WITH_TIMEOUT(rig.saved_document()["hotkey"] == "Alt+`", 5000);
}

// With no key in force there is none to keep: the refusal is told as at the start.
void TestBossKeyController::with_no_key_in_force_a_refused_edit_is_told_as_at_the_start() {
    BossKeyRig rig(Json{{"stocks", {"sh600519"}}});
    rig.config->follow_external_edits();
    // Must come before the edit: with Alt+` still registered the refusal would fall back to it, as
    // in the test above.
    rig.hotkey->unregister();
    rig.fake_hotkey->refuse_reason = QStringLiteral("已被占用");
    QVERIFY(edit_key(rig, "Ctrl+Alt+F11"));
    QTRY_COMPARE_WITH_TIMEOUT(
        rig.status(),
        QStringLiteral("老板键 Ctrl+Alt+F11 未生效：已被占用。请在“悬浮窗设置”里更换"), 5000);
    // Here the refused text stays in the settings, because there is no working key to put back.
    QCOMPARE(rig.config->get(settings::hotkey), QStringLiteral("Ctrl+Alt+F11"));
}

// Widgets need the application object that QTEST_MAIN creates; the guiless variant would not do.
QTEST_MAIN(TestBossKeyController)
#include "test_boss_key_controller.moc"
