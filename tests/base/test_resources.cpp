#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "base/resources.h"
#include "config/single_instance.h"
#include "support/files.h"
#include "support/scoped_env.h"

class TestResources : public QObject {
    Q_OBJECT

private slots:
    void run_mode_is_told_from_the_executable_folder() {
        QTemporaryDir dir;
        const QString source = dir.filePath("src");
        QDir().mkpath(source + "/build");
        QDir().mkpath(dir.filePath("outside-build"));
        QDir().mkpath(dir.filePath("prefix/bin"));
        // The empty cache file is enough: its presence marks a build folder that lies outside the
        // source.
        QFile cache(dir.filePath("outside-build/CMakeCache.txt"));
        QVERIFY(cache.open(QIODevice::WriteOnly));

        QCOMPARE(detect_run_mode(source + "/build", source), RunMode::SourceTree);
        QCOMPARE(detect_run_mode(dir.filePath("outside-build"), source), RunMode::SourceTree);
        QCOMPARE(detect_run_mode(dir.filePath("prefix/bin"), source), RunMode::Installed);
        // "src-other" starts with the same letters as "src", so comparing bare path prefixes would
        // wrongly take it for the source tree.
        QCOMPARE(detect_run_mode(dir.filePath("src-other"), source), RunMode::Installed);
    }

    void the_test_build_runs_from_the_source_tree() {
        QCOMPARE(run_mode(), RunMode::SourceTree);
        // canonicalFilePath() resolves ".." and links, so both sides are compared in one form.
        const QString root = QFileInfo(QT_TESTCASE_SOURCEDIR "/..").canonicalFilePath();
        // The same file, whatever form the built-in source path has (a cross build's is Unix).
        QCOMPARE(QFileInfo(resource_path({"assets", "icon.png"})).canonicalFilePath(),
                 root + "/assets/icon.png");
        QCOMPARE(QFileInfo(legacy_config_dir()).canonicalFilePath(), root);
    }

    void a_second_copy_does_not_get_the_lock() {
        QTemporaryDir dir;
        ScopedEnv appdata("APPDATA", dir.path().toUtf8());
        auto first = acquire_single_instance();
        QVERIFY(first.lock);
        QVERIFY(QFile::exists(dir.filePath("Vessamo/vessamo.lock")));
        const SingleInstance second = acquire_single_instance();
        QVERIFY(!second.lock);
        // The flag separates a lock held elsewhere from a folder that could not be made, as in the
        // next test.
        QVERIFY(second.another_copy_runs);
        first.lock.reset();
        // The temporary result gives its lock up at the end of this statement.
        QVERIFY(acquire_single_instance().lock);
    }

    // QLockFile reads what stands at the lock's name, and a pipe would stall it before any
    // window shows: a pipe is no copy's lock (a stall here ends the test at its time limit).
    void a_pipe_in_place_of_the_lock_is_no_lock() {
        QTemporaryDir dir;
        ScopedEnv appdata("APPDATA", dir.path().toUtf8());
        QVERIFY(QDir().mkpath(dir.filePath("Vessamo")));
        if (!make_named_pipe(dir.filePath("Vessamo/vessamo.lock"))) {
            QSKIP("no named pipes in a folder here");
        }
        const SingleInstance instance = acquire_single_instance();
        QVERIFY(instance.lock);
        QVERIFY(QFileInfo(dir.filePath("Vessamo/vessamo.lock")).isFile());
    }

    void a_folder_that_cannot_be_made_is_not_another_copy() {
#ifdef Q_OS_WIN
        QSKIP(
            "The home folder comes from the user's profile, not from HOME: it cannot be made "
            "unusable without spoiling the real one");
#endif
        QTemporaryDir dir;
        // Plain files where the folders would go: nothing can be created beneath them, not
        // even by an administrator.
        QVERIFY(write_file(dir.filePath("appdata"), ""));
        // Both places must be blocked, because the home folder is tried when APPDATA is unusable.
        QVERIFY(write_file(dir.filePath("home"), ""));
        ScopedEnv appdata("APPDATA", dir.filePath("appdata").toUtf8());
        ScopedEnv home("HOME", dir.filePath("home").toUtf8());
        const SingleInstance instance = acquire_single_instance();
        QVERIFY(!instance.lock);
        QVERIFY(!instance.another_copy_runs);
        // Even on failure the result names the last folder tried.
        QCOMPARE(instance.folder, dir.filePath("home/.vessamo"));
    }
};

QTEST_GUILESS_MAIN(TestResources)
#include "test_resources.moc"
