/*
 * Drives the program settings dialog through its widgets and checks what it shows and what it
 * reports. Most tests build the dialog from start values, an availability flag and a set of
 * Windows or Linux texts, so both platforms' wording can be checked on either system; one test
 * uses the platform's own texts. Child widgets are looked up by object name, and a QSignalSpy on
 * settings_changed records what leaves the dialog. A spy has to exist before the button that ends
 * the dialog is clicked.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "platform/autostart.h"
#include "support/scoped_env.h"
#include "ui/dialogs/app_settings_dialog.h"

namespace {

// The object names used by these helpers are part of the contract with the dialog: findChild gives
// null for an unknown name, and the callers use the result straight away.
QCheckBox* autostart_box(const QDialog& dialog) {
    return dialog.findChild<QCheckBox*>("autostart_check");
}
QCheckBox* minimized_box(const QDialog& dialog) {
    return dialog.findChild<QCheckBox*>("minimized_check");
}
QString hint(const QDialog& dialog) {
    return dialog.findChild<QLabel*>("hint_label")->text();
}
// The button box is looked up without a name, so the dialog is expected to hold one. A standard
// button it lacks comes back as null, which is what windows_layout checks for OK and Cancel.
QPushButton* button(const QDialog& dialog, QDialogButtonBox::StandardButton which) {
    return dialog.findChild<QDialogButtonBox*>()->button(which);
}

}  // namespace

class TestAppSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    void windows_layout() {
        // The first two flags seed the autostart and minimized boxes, the third says whether
        // autostart can be set. Here true, false, true gives a ticked box, an unticked box and an
        // enabled autostart box.
        AppSettingsDialog dialog(true, false, true, windows_app_settings_texts({}));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("程序设置"));
        QCOMPARE(dialog.minimumWidth(), 430);
        QVERIFY(dialog.isModal());
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));

        // The heading is taken by position, so it has to stay the first label found in the dialog.
        auto* heading = dialog.findChildren<QLabel*>().at(0);
        QCOMPARE(heading->text(), QStringLiteral("启动与系统设置"));
        QCOMPARE(heading->styleSheet(), QStringLiteral("font-size: 14px; font-weight: bold;"));

        QCOMPARE(autostart_box(dialog)->text(),
                 QStringLiteral("开机自动启动（登录 Windows 后自动运行）"));
        QVERIFY(autostart_box(dialog)->isChecked());
        QVERIFY(autostart_box(dialog)->isEnabled());
        QVERIFY(autostart_box(dialog)->toolTip().isEmpty());
        QCOMPARE(minimized_box(dialog)->text(),
                 QStringLiteral("启动时不显示主窗口（只在托盘与悬浮窗里运行）"));
        QVERIFY(!minimized_box(dialog)->isChecked());

        auto* hint_label = dialog.findChild<QLabel*>("hint_label");
        QVERIFY(hint_label->wordWrap());
        QCOMPARE(hint_label->styleSheet(), QStringLiteral("color: #888;"));
        QCOMPARE(
            hint(dialog),
            QStringLiteral("开机自启只会在注册表 HKEY_CURRENT_USER\\...\\Run 里加一条记录，"
                           "不安装任何服务、也不写别的目录；取消勾选即刻移除。\n"
                           "如果程序被移动到其它目录，下次启动会自动把自启路径更新为当前 exe。"));
        QVERIFY(button(dialog, QDialogButtonBox::Ok));
        QVERIFY(button(dialog, QDialogButtonBox::Cancel));
    }

    void windows_unavailable() {
        AppSettingsDialog dialog(false, true, false, windows_app_settings_texts({}));
        QVERIFY(!autostart_box(dialog)->isEnabled());
        QCOMPARE(autostart_box(dialog)->toolTip(), QStringLiteral("打包成 exe 后才能设置开机自启"));
        // Being unavailable adds a line at the end of the hint and leaves the text before it as it
        // was, so only the end is compared.
        QVERIFY(hint(dialog).endsWith(
            QStringLiteral("更新为当前 exe。\n（当前是源码运行，开机自启不可用）")));
        QVERIFY(minimized_box(dialog)->isChecked());
    }

    void windows_portable_copy_names_its_folder() {
        // With a folder handed over, the hint gains a last line that names it. windows_layout
        // hands over none and expects no such line.
        AppSettingsDialog dialog(false, false, true,
                                 windows_app_settings_texts("D:\\Tools\\Lanmoor\\bin"));
        QVERIFY(hint(dialog).endsWith(
            QStringLiteral("更新为当前 exe。\n这是便携版，从文件夹 D:\\Tools\\Lanmoor\\bin 运行："
                           "开机自启启动的是这个文件夹里的 lanmoor.exe。")));
    }

    // Nothing on Linux may speak of Windows, the registry or an exe.
    void linux_texts_name_the_autostart_entry() {
        // Both states are needed, because the tooltip and the closing line of the hint depend on
        // availability and could bring in a forbidden word of their own.
        for (bool available : {true, false}) {
            AppSettingsDialog dialog(
                false, false, available,
                linux_app_settings_texts("~/.config/autostart/Lanmoor.desktop"));
            const QString all =
                autostart_box(dialog)->text() + autostart_box(dialog)->toolTip() + hint(dialog);
            for (const char* word : {"Windows", "注册表", "HKEY", "exe"}) {
                QVERIFY2(!all.contains(QString::fromUtf8(word)), word);
            }
            QCOMPARE(autostart_box(dialog)->text(),
                     QStringLiteral("开机自动启动（登录桌面后自动运行）"));
            QVERIFY(hint(dialog).contains(QStringLiteral("~/.config/autostart/Lanmoor.desktop")));
            // One line break separates the two lines of the normal hint; the note about autostart
            // being unavailable adds a second.
            QCOMPARE(hint(dialog).count(u'\n'), available ? 1 : 2);
        }
    }

    void platform_dialog_follows_availability() {
        // Without the last two arguments the dialog takes availability and texts from the running
        // platform. The box stays ticked as seeded even where it is disabled.
        AppSettingsDialog dialog(true, false);
        QCOMPARE(autostart_box(dialog)->isEnabled(), autostart::available());
        QVERIFY(autostart_box(dialog)->isChecked());
        QCOMPARE(autostart_box(dialog)->text(), platform_app_settings_texts().autostart_box);
#ifndef Q_OS_WIN
        // The hint names the folder the entry is really written to.
        {
            ScopedEnv elsewhere("XDG_CONFIG_HOME", "/tmp/lanmoor-elsewhere");
            // The spaces at both ends of the expected text make sure the path stands alone in the
            // sentence, with nothing in front of it such as a home folder.
            QVERIFY(platform_app_settings_texts().hint_where.contains(
                QStringLiteral(" /tmp/lanmoor-elsewhere/autostart/Lanmoor.desktop ")));
        }
        {
            ScopedEnv standard("XDG_CONFIG_HOME", std::nullopt);
            QVERIFY(platform_app_settings_texts().hint_where.contains(
                QStringLiteral(" ~/.config/autostart/Lanmoor.desktop ")));
        }
#endif
    }

    void ok_reports_both_switches_once() {
        AppSettingsDialog dialog(false, false, true, windows_app_settings_texts({}));
        QSignalSpy changed(&dialog, &AppSettingsDialog::settings_changed);
        autostart_box(dialog)->click();
        // A click changes only the box. The signal waits for OK, so the receiver gets both
        // switches in one report: autostart now true, minimized still false.
        QCOMPARE(changed.size(), 0);
        button(dialog, QDialogButtonBox::Ok)->click();
        QCOMPARE(changed.size(), 1);
        QVERIFY(changed.at(0).at(0).value<ProgramSettings>() == (ProgramSettings{true, false}));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void reports_the_chosen_quote_source() {
        AppSettingsDialog dialog(false, false, true, windows_app_settings_texts({}));
        auto* sources = dialog.findChild<QComboBox*>("quote_source_box");
        QVERIFY(sources);
        QCOMPARE(sources->currentText(), QStringLiteral("自动切换"));
        // The combo box has to follow a value set from code, not just one picked by the user.
        dialog.set_quote_source(QuoteSourceChoice::FirstOnly);
        QCOMPARE(sources->currentText(), QStringLiteral("仅主行情源"));
        // The row is found by its text, so the test does not depend on the order of the choices.
        sources->setCurrentIndex(sources->findText(QStringLiteral("仅备用行情源")));
        QSignalSpy changed(&dialog, &AppSettingsDialog::settings_changed);
        button(dialog, QDialogButtonBox::Ok)->click();
        QCOMPARE(changed.at(0).at(0).value<ProgramSettings>().quote_source,
                 QuoteSourceChoice::SecondOnly);
    }

    // A disabled box still reports its state, so the stored value goes back unchanged.
    void disabled_box_reports_its_seeded_state() {
        AppSettingsDialog dialog(true, true, false, linux_app_settings_texts("~/x.desktop"));
        QSignalSpy changed(&dialog, &AppSettingsDialog::settings_changed);
        // Both boxes were seeded true and nothing was clicked, so OK has to hand back true for
        // both, although autostart cannot be changed here.
        button(dialog, QDialogButtonBox::Ok)->click();
        QVERIFY(changed.at(0).at(0).value<ProgramSettings>() == (ProgramSettings{true, true}));
    }

    void cancel_and_escape_report_nothing() {
        AppSettingsDialog cancelled(false, false, true, windows_app_settings_texts({}));
        QSignalSpy cancel_spy(&cancelled, &AppSettingsDialog::settings_changed);
        // Changes a value first, so that Cancel has something to discard.
        minimized_box(cancelled)->click();
        button(cancelled, QDialogButtonBox::Cancel)->click();
        QCOMPARE(cancel_spy.size(), 0);
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));

        // Escape gets a dialog of its own, because the first one has already ended with a result.
        AppSettingsDialog escaped(false, false, true, windows_app_settings_texts({}));
        QSignalSpy escape_spy(&escaped, &AppSettingsDialog::settings_changed);
        escaped.show();
        QTest::keyClick(&escaped, Qt::Key_Escape);
        QCOMPARE(escape_spy.size(), 0);
        QCOMPARE(escaped.result(), int(QDialog::Rejected));
    }
};

// QTEST_MAIN supplies main() and the application object that widgets need. The moc output is
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAppSettingsDialog)
#include "test_app_settings_dialog.moc"
