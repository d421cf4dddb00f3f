/*
 * Opens the program settings dialog in a real Application and checks what OK and Cancel do to the
 * configuration file, the start-at-login entry and the status bar. Each test builds a Setup first,
 * because file and environment have to be in place when the Application is created.
 * open_and_answer() then emits the request, notes how the boxes were seeded, lets the test change
 * them and presses a button. The dialog does not block its caller, so the helper waits until it is
 * answered and destroyed before the test looks at results.
 */
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/application.h"
#include "market/quote_fetcher.h"
#include "platform/autostart.h"
#include "support/files.h"
#include "support/kept_start_entry.h"
#include "support/modal.h"
#include "support/scoped_env.h"
#include "ui/dialogs/app_settings_dialog.h"
#include "ui/main_window.h"
#include "update/release_check.h"

namespace {

// A program with its configuration and its start-at-login folder in a temporary folder.
struct Setup {
    // The members below are initialised before this body runs, so the folder exists and the
    // environment is already set when the file is written.
    explicit Setup(const Json& document) {
        path = dir.filePath(QStringLiteral("config.json"));
        QVERIFY(write_json(path, document));
    }
    Json saved() const { return read_json(path); }

    // Declared first because the start entry's path is made from it. Being destroyed last, the
    // folder also outlasts the objects that use it.
    QTemporaryDir dir;
    QString path;
    ScopedEnv endpoint{QUOTE_ENDPOINT_ENV, "http://127.0.0.1:9"};
    ScopedEnv release{RELEASE_URL_ENV, ""};
    KeptStartEntry start_entry{dir.filePath("xdg")};
};

// The boxes as the dialog first showed them, before the test changed anything. autostart_enabled
// tells whether the first box could be clicked, not whether autostart is on.
struct DialogState {
    bool answered = false;
    bool autostart = false;
    bool autostart_enabled = false;
    bool minimized = false;
};

// Opens the program settings from the main window's toolbar, changes the boxes through
// `change` and closes the dialog with the given button.
DialogState open_and_answer(Application& program, QDialogButtonBox::StandardButton button,
                            const std::function<void(AppSettingsDialog*)>& change = {}) {
    DialogState state;
    // Has to be in place before the request is emitted, so that it meets the dialog as it opens.
    ModalAnswer<AppSettingsDialog> answer([&](AppSettingsDialog* dialog) {
        auto* autostart = dialog->findChild<QCheckBox*>("autostart_check");
        auto* minimized = dialog->findChild<QCheckBox*>("minimized_check");
        // Read before `change` runs, so a click made there does not show in the returned state.
        state = {true, autostart->isChecked(), autostart->isEnabled(), minimized->isChecked()};
        if (change) {
            change(dialog);
        }
        dialog->findChild<QDialogButtonBox*>()->button(button)->click();
    });
    emit program.window->app_settings_requested();
    // The dialog has no loop of its own: wait until it was answered and is gone.
    const bool gone = QTest::qWaitFor(
        [&] {
            // The dialog is a child of the main window, so an empty list means it was destroyed
            // and not merely hidden. Exactly one dialog must have been seen.
            return answer.seen() == 1 &&
                   program.window->findChildren<AppSettingsDialog*>().isEmpty();
        },
        5000);
    // An answered dialog that stays around past the five seconds counts as not answered.
    state.answered = state.answered && gone;
    return state;
}

}  // namespace

class TestProgramSettings final : public QObject {
    Q_OBJECT

private slots:
    void ok_saves_syncs_and_reports() {
        Setup setup(Json{{"autostart", false}, {"start_minimized", false}});
        Application program(*qApp, setup.path);
        const DialogState seeded =
            open_and_answer(program, QDialogButtonBox::Ok, [](AppSettingsDialog* dialog) {
                // Turns the seeded false into true; the returned state still says false.
                dialog->findChild<QCheckBox*>("minimized_check")->click();
            });
        QVERIFY(seeded.answered);
        QVERIFY(!seeded.autostart);
        QVERIFY(!seeded.minimized);
        // The box can be clicked only where autostart can be set up at all.
        QCOMPARE(seeded.autostart_enabled, autostart::available());
        QVERIFY(setup.saved()["start_minimized"] == true);
        QVERIFY(setup.saved()["autostart"] == false);
        QCOMPARE(program.window->statusBar()->currentMessage(),
                 QStringLiteral("程序设置已保存（开机自启：关闭）"));
        QVERIFY(!autostart::is_enabled());
    }

    // Run from the source tree the first box is disabled, and OK gives its value back.
    void seeded_autostart_goes_back_unchanged() {
        Setup setup(Json{{"autostart", true}, {"start_minimized", true}});
        Application program(*qApp, setup.path);
        // No box is touched, so what OK saves is what the dialog was seeded with.
        const DialogState seeded = open_and_answer(program, QDialogButtonBox::Ok);
        QVERIFY(seeded.answered);
        QVERIFY(seeded.autostart);
        QVERIFY(seeded.minimized);
        QVERIFY(setup.saved()["autostart"] == true);
        // Which branch runs depends on how the test program is run; in both of them the saved
        // value stays true.
        if (!autostart::available()) {
            QVERIFY(!seeded.autostart_enabled);
            QVERIFY(!autostart::is_enabled());  // nothing is written for a source-tree run
            // Saved, but not set: the status says so instead of claiming it is on.
            QCOMPARE(program.window->statusBar()->currentMessage(),
                     QStringLiteral("开机自启未能设置：打包成 exe 后才能设置开机自启"));
        } else {
            QCOMPARE(program.window->statusBar()->currentMessage(),
                     QStringLiteral("程序设置已保存（开机自启：开启）"));
        }
    }

    void a_failed_save_is_reported_instead_of_success() {
        Setup setup(Json{{"autostart", false}, {"start_minimized", false}});
        Application program(*qApp, setup.path);
        // A directory that is not empty takes the name config.json.tmp, so a file of that name can
        // be neither created nor moved there. The save fails and config.json keeps its old
        // contents. Made after the program is built, so that only the save meets it.
        QVERIFY(QDir().mkpath(setup.dir.filePath("config.json.tmp/blocker")));
        open_and_answer(program, QDialogButtonBox::Ok, [](AppSettingsDialog* dialog) {
            dialog->findChild<QCheckBox*>("minimized_check")->click();
        });
        QVERIFY(setup.saved()["start_minimized"] == false);
        QVERIFY(!program.config.last_save_error().isEmpty());
        QCOMPARE(program.window->statusBar()->currentMessage(),
                 QStringLiteral("程序设置未能保存：%1").arg(program.config.last_save_error()));
    }

    void cancel_changes_nothing() {
        Setup setup(Json{{"autostart", false}, {"start_minimized", false}});
        Application program(*qApp, setup.path);
        // A marker text: if it is still there at the end, Cancel has reported nothing.
        program.window->statusBar()->showMessage("before");
        QVERIFY(open_and_answer(program, QDialogButtonBox::Cancel, [](AppSettingsDialog* dialog) {
                    dialog->findChild<QCheckBox*>("minimized_check")->click();
                }).answered);
        QVERIFY(setup.saved()["start_minimized"] == false);
        // The configuration in memory is checked besides the file, since a change could sit there
        // unsaved and be written later.
        QVERIFY(program.config.data()["start_minimized"] == false);
        QCOMPARE(program.window->statusBar()->currentMessage(), QStringLiteral("before"));
    }

    void a_new_dialog_for_each_opening() {
        // Starts from an empty document, so the box begins at its default of off and one click
        // turns it on.
        Setup setup(Json::object());
        Application program(*qApp, setup.path);
        open_and_answer(program, QDialogButtonBox::Ok, [](AppSettingsDialog* dialog) {
            dialog->findChild<QCheckBox*>("minimized_check")->click();
        });
        // Cancelled, so this opening only reads what the first one saved.
        const DialogState second = open_and_answer(program, QDialogButtonBox::Cancel);
        QVERIFY(second.answered);   // and gone afterwards
        QVERIFY(second.minimized);  // seeded from the saved value
    }
};

// Creates the QApplication that the tests hand to each Application as *qApp.
QTEST_MAIN(TestProgramSettings)
#include "test_program_settings.moc"
