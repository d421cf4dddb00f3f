/*
 * Checks switching start at login on and off: through the user's Run value on Windows, and through
 * a desktop entry under the XDG config folder elsewhere. Each test builds a fixture that keeps the
 * user's real setting out of the way, creates a dummy executable and then inspects what was
 * stored. The calls ending in _for take the executable and an availability flag, which lets the
 * tests work although this build itself counts as not available. Quoting and the reading of
 * existing entries are covered by tables of rows.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "platform/autostart.h"
#include "platform/autostart_backend.h"
#ifdef Q_OS_WIN
#include "platform/win/win32/autostart_win32.h"
#endif
#include "support/files.h"
#include "support/kept_start_entry.h"
#include "support/scoped_env.h"

namespace {

#ifndef Q_OS_WIN
QString read_text(const QString& path) {
    return QString::fromUtf8(read_file(path));
}
#endif

// A temporary folder for the executables that entries point at.
struct ExecutableFolder {
    // Belongs to the base struct, so it exists before the members of EntryFixture that build paths
    // from it and is deleted after they are gone.
    QTemporaryDir dir;

    QString executable(const QString& folder) {
#ifdef Q_OS_WIN
        const QString path = dir.filePath(folder + "/lanmoor.exe");
#else
        const QString path = dir.filePath(folder + "/lanmoor");
#endif
        if (!write_file(path, "binary")) {
            // QVERIFY contains a plain return and cannot be used in a function with a result.
            // qFail records the failure, and the path is still returned.
            QTest::qFail("cannot write the executable", __FILE__, __LINE__);
        }
        return path;
    }
};

#ifdef Q_OS_WIN
// A value of the real user's Run key, which is why the fixture has to preserve it.
const std::wstring VALUE_NAME = L"Lanmoor";

// The user's Run value, out of the way while a test runs and put back afterwards.
struct EntryFixture : ExecutableFolder {
    KeptStartEntry kept{dir.filePath("config")};

    // An absent value gives nullopt and a blank one an empty or blank string, so tests can tell
    // the two apart.
    std::optional<QString> stored() const {
        const auto value = win32::read_run_value(VALUE_NAME);
        return value ? std::optional(QString::fromStdWString(*value)) : std::nullopt;
    }
    bool has_entry() const { return stored().has_value(); }
};

// The Run value for this executable: its full path with Windows separators, quoted.
QString run_command(const QString& executable) {
    // canonicalFilePath is empty for a file that does not exist, so the executable must have been
    // created first. For C:/t/bin/lanmoor.exe the result is "C:\t\bin\lanmoor.exe" with the quotes
    // included.
    return QLatin1Char('"') + QDir::toNativeSeparators(QFileInfo(executable).canonicalFilePath()) +
           QLatin1Char('"');
}
#else
// A temporary XDG_CONFIG_HOME, and no system-wide entries.
struct EntryFixture : ExecutableFolder {
    ScopedEnv config_home{"XDG_CONFIG_HOME", dir.filePath("config").toUtf8()};
    // Without this the default system folder would be consulted, and an entry installed on the
    // machine could change the results.
    ScopedEnv config_dirs{"XDG_CONFIG_DIRS", dir.filePath("system").toUtf8()};

    QString entry() const { return dir.filePath("config/autostart/Lanmoor.desktop"); }
    QString system_entry() const { return dir.filePath("system/autostart/Lanmoor.desktop"); }
    // Only asks whether the file exists. An entry switched off with Hidden=true still counts, so
    // is_enabled() has to be checked separately.
    bool has_entry() const { return QFile::exists(entry()); }
};
#endif

}  // namespace

class TestAutostart : public QObject {
    Q_OBJECT

private slots:
    void disable_without_any_entry_succeeds_and_creates_nothing() {
        EntryFixture f;
        QVERIFY(autostart::disable());
        QVERIFY(!f.has_entry());
#ifndef Q_OS_WIN
        // Goes further than has_entry(): not even the config folder may appear.
        QVERIFY(!QDir(f.dir.filePath("config")).exists());
#endif
    }

    void without_availability_nothing_is_written() {
        EntryFixture f;
        const QString executable = f.executable("bin");
        // The last argument is the availability. When it is false there is no command to store, so
        // switching on must fail.
        QVERIFY(autostart::command_for(executable, false).isEmpty());
        QVERIFY(!autostart::enable_for(executable, false));
        QVERIFY(!autostart::sync_for(true, executable, false));
        QVERIFY(!f.has_entry());

        // Switching off works all the same.
        QVERIFY(autostart::enable_for(executable, true));
        // Removing an entry needs no command, so this succeeds with availability false. The entry
        // was first written with true, which gives the call something to switch off.
        QVERIFY(autostart::sync_for(false, executable, false));
        QVERIFY(!autostart::is_enabled());
    }

    // The calls without _for work out executable and availability themselves. In this build they
    // must refuse, so running the tests cannot register the test program for login.
    void the_test_build_is_not_available() {
        EntryFixture f;
        QVERIFY(!autostart::available());
        QVERIFY(autostart::executable_command().isEmpty());
        QVERIFY(!autostart::enable());
        QVERIFY(!autostart::sync(true));
        QVERIFY(!f.has_entry());
    }

#ifdef Q_OS_WIN
    void enable_writes_the_quoted_absolute_path() {
        EntryFixture f;
        const QString executable = f.executable("bin");
        QVERIFY(!autostart::is_enabled());

        // Relative parts are resolved before the path is stored.
        QVERIFY(autostart::enable_for(f.dir.filePath("bin/../bin/lanmoor.exe"), true));
        // Compares the optional itself, so a missing value fails as well as a wrong one.
        QCOMPARE(f.stored(), run_command(executable));
        QVERIFY(autostart::is_enabled());
    }

    void sync_repairs_a_moved_executable_and_switching_off_removes_the_value() {
        EntryFixture f;
        QVERIFY(autostart::sync_for(true, f.executable("old place"), true));
        const QString moved = f.executable("new place");
        // The second sync finds an entry that is already on but points to the old folder. It must
        // rewrite the command and not stop at "already enabled".
        QVERIFY(autostart::sync_for(true, moved, true));
        QCOMPARE(f.stored(), run_command(moved));

        QVERIFY(autostart::sync_for(false, moved, true));
        QVERIFY(!f.has_entry());
        QVERIFY(!autostart::is_enabled());
    }

    void a_blank_value_reads_as_disabled() {
        EntryFixture f;
        // The value exists but holds nothing to run, so existence alone must not count as enabled.
        QVERIFY(win32::write_run_value(VALUE_NAME, L"  "));
        QVERIFY(!autostart::is_enabled());
    }

    void run_commands_keep_odd_paths_one_argument_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("command");
        QTest::newRow("blank") << "C:/Program Files/Lanmoor/lanmoor.exe"
                               << "\"C:\\Program Files\\Lanmoor\\lanmoor.exe\"";
        QTest::newRow("chinese") << "D:/看盘 工具/lanmoor.exe"
                                 << "\"D:\\看盘 工具\\lanmoor.exe\"";
        // The percent sign stays single in a Run command, unlike in a desktop entry, where it is
        // doubled.
        QTest::newRow("percent") << "C:/100%/lanmoor.exe"
                                 << "\"C:\\100%\\lanmoor.exe\"";
    }

    void run_commands_keep_odd_paths_one_argument() {
        QFETCH(QString, path);
        QFETCH(QString, command);
        QCOMPARE(autostart::backend::quote_command(path), command);
    }
#else
    void enable_writes_an_entry_with_the_quoted_absolute_path() {
        EntryFixture f;
        const QString executable = f.executable("bin");
        QVERIFY(!autostart::is_enabled());

        // Relative parts are resolved before the path is stored.
        QVERIFY(autostart::enable_for(f.dir.filePath("bin/../bin/lanmoor"), true));
        const QString content = read_text(f.entry());
        // The newlines on both sides pin the complete line, so extra text before or after the
        // quoted path would fail.
        QVERIFY2(content.contains("\nExec=\"" + executable + "\"\n"), qPrintable(content));
        QVERIFY(content.startsWith("[Desktop Entry]\n"));
        QVERIFY(content.contains("\nType=Application\n"));
        QVERIFY(autostart::is_enabled());
    }

    void sync_repairs_the_entry_of_a_moved_executable() {
        EntryFixture f;
        QVERIFY(autostart::sync_for(true, f.executable("old place"), true));
        const QString moved = f.executable("new place");
        QVERIFY(autostart::sync_for(true, moved, true));

        const QString content = read_text(f.entry());
        QVERIFY2(content.contains("\nExec=\"" + moved + "\"\n"), qPrintable(content));
        // The old command must be replaced; a second Exec line beside it would not do.
        QVERIFY(!content.contains("old place"));
        QVERIFY(autostart::is_enabled());
    }

    void disable_keeps_the_file_hidden_and_enable_brings_it_back() {
        EntryFixture f;
        const QString executable = f.executable("bin");
        QVERIFY(autostart::enable_for(executable, true));

        // Switching off marks the entry as hidden and keeps its Exec line, where the Windows side
        // removes the value.
        QVERIFY(autostart::sync_for(false, executable, true));
        QVERIFY(!autostart::is_enabled());
        const QString hidden = read_text(f.entry());
        QVERIFY2(hidden.contains("\nHidden=true\n"), qPrintable(hidden));
        QVERIFY(hidden.contains("Exec=\"" + executable + "\""));

        QVERIFY(autostart::disable());
        // A second disable must leave the text as it is, for example without adding another Hidden
        // line.
        QCOMPARE(read_text(f.entry()), hidden);

        QVERIFY(autostart::enable_for(executable, true));
        QVERIFY(autostart::is_enabled());
        // Enabling removes the key entirely, so a leftover Hidden=false would fail too.
        QVERIFY(!read_text(f.entry()).contains("Hidden"));
    }

    void disable_masks_a_system_wide_entry() {
        EntryFixture f;
        // Only the system folder has an entry. The program leaves it alone and writes a user entry
        // of the same name, which takes precedence, with Hidden=true.
        QVERIFY(write_file(f.system_entry(), "[Desktop Entry]\nType=Application\nExec=lanmoor\n"));
        QVERIFY(autostart::disable());
        QVERIFY(read_text(f.entry()).contains("\nHidden=true\n"));
        QVERIFY(!autostart::is_enabled());
    }

    void a_missing_autostart_folder_is_created() {
        EntryFixture f;
        QVERIFY(!QDir(f.dir.filePath("config")).exists());
        QVERIFY(autostart::enable_for(f.executable("bin"), true));
        QVERIFY(QFile::exists(f.entry()));
    }

    void an_unwritable_folder_fails_to_false() {
        EntryFixture f;
        // A file where the autostart folder should be.
        QVERIFY(write_file(f.dir.filePath("config/autostart"), ""));
        // No folder can be created where a file already has the name. Unlike withdrawn write
        // permission, this also stops a test run by root.
        QVERIFY(!autostart::enable_for(f.executable("bin"), true));
        QVERIFY(!autostart::is_enabled());
    }

    void entries_switched_off_elsewhere_read_as_disabled_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("enabled");
        // Enabled takes an Exec with text in the [Desktop Entry] group and neither Hidden=true nor
        // the GNOME switch set to false. Blanks around the equals sign do not matter, and an Exec
        // in another group does not count.
        QTest::newRow("plain") << QByteArray("[Desktop Entry]\nExec=\"/x/lanmoor\"\n") << true;
        QTest::newRow("spaced keys") << QByteArray("[Desktop Entry]\nExec = /x/lanmoor\n") << true;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=/x\nHidden=true\n") << false;
        QTest::newRow("gnome switch off")
            << QByteArray("[Desktop Entry]\nExec=/x\nX-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("blank exec") << QByteArray("[Desktop Entry]\nExec=   \n") << false;
        QTest::newRow("exec of another group")
            << QByteArray("[Desktop Entry]\nName=x\n[Desktop Action a]\nExec=/x\n") << false;
    }

    void entries_switched_off_elsewhere_read_as_disabled() {
        QFETCH(QByteArray, content);
        QFETCH(bool, enabled);
        EntryFixture f;
        QVERIFY(write_file(f.entry(), content));
        QCOMPARE(autostart::is_enabled(), enabled);
    }

    void disabling_a_hand_written_entry_keeps_its_other_lines() {
        EntryFixture f;
        QVERIFY(write_file(f.entry(),
                           "[Desktop Entry]\nExec=/x/lanmoor\nX-GNOME-Autostart-Delay=5\n\n"
                           "[Desktop Action a]\nExec=/y\n"));
        QVERIFY(autostart::disable());
        // The new line goes to the end of the first group, before the blank line. At the end of
        // the file it would belong to [Desktop Action a] and switch nothing off.
        QCOMPARE(read_text(f.entry()),
                 QString("[Desktop Entry]\nExec=/x/lanmoor\nX-GNOME-Autostart-Delay=5\n"
                         "Hidden=true\n\n[Desktop Action a]\nExec=/y\n"));
    }

    void exec_quoting_keeps_odd_paths_one_argument_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("blank") << "/opt/my apps/lanmoor"
                               << "\"/opt/my apps/lanmoor\"";
        QTest::newRow("chinese") << "/home/用户/看盘 工具/lanmoor"
                                 << "\"/home/用户/看盘 工具/lanmoor\"";
        // Two layers of escaping add up. Quoting turns $ into \$, and the escaping of desktop
        // entry strings doubles that backslash, so the file holds \\$. The backquote and the
        // double quote go the same way.
        QTest::newRow("shell characters") << "/a$b/c`d`/e\"f"
                                          << "\"/a\\\\$b/c\\\\`d\\\\`/e\\\\\"f\"";
        // Quoting makes two backslashes out of one and the string escaping makes four out of two;
        // the literal needs eight to write them.
        QTest::newRow("backslash") << "/a\\b"
                                   << "\"/a\\\\\\\\b\"";
        // A single percent sign starts a field code in Exec, so a literal one is written twice.
        QTest::newRow("percent") << "/100%/lanmoor"
                                 << "\"/100%%/lanmoor\"";
    }

    void exec_quoting_keeps_odd_paths_one_argument() {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(autostart::backend::quote_command(path), exec);
    }

    void home_config_is_used_without_xdg_config_home() {
        QTemporaryDir home;
        ScopedEnv home_env("HOME", home.path().toUtf8());
        // The variable is set but relative, and such a value must be ignored in favour of .config
        // under HOME. EntryFixture is not used because it sets an absolute path here.
        ScopedEnv relative("XDG_CONFIG_HOME", QByteArray("relative/ignored"));
        ScopedEnv config_dirs("XDG_CONFIG_DIRS", home.filePath("system").toUtf8());
        const QString executable = home.filePath("lanmoor");
        QVERIFY(write_file(executable, "binary"));
        QVERIFY(autostart::enable_for(executable, true));
        QVERIFY(QFile::exists(home.filePath(".config/autostart/Lanmoor.desktop")));
    }
#endif
};

// No window is involved, so a QCoreApplication is enough to run these tests.
QTEST_GUILESS_MAIN(TestAutostart)
#include "test_autostart.moc"
