/*
 * Checks how the program tells a source-tree run from an installed one, where it then finds its
 * resources and legacy configuration, and that the single-instance lock admits one holder at a
 * time. The folder cases use throwaway directories, while the second test examines the real build
 * it runs from.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/resources.h"
#include "core/single_instance.h"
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
        // An empty CMakeCache.txt is enough to mark a build folder outside the source folder.
        QFile cache(dir.filePath("outside-build/CMakeCache.txt"));
        QVERIFY(cache.open(QIODevice::WriteOnly));

        QCOMPARE(detect_run_mode(source + "/build", source), RunMode::SourceTree);
        QCOMPARE(detect_run_mode(dir.filePath("outside-build"), source), RunMode::SourceTree);
        QCOMPARE(detect_run_mode(dir.filePath("prefix/bin"), source), RunMode::Installed);
        // The path begins with the same text as the source folder but is its sibling, so comparing
        // bare string prefixes would give SourceTree here.
        QCOMPARE(detect_run_mode(dir.filePath("src-other"), source), RunMode::Installed);
    }

    void the_test_build_runs_from_the_source_tree() {
        QCOMPARE(run_mode(), RunMode::SourceTree);
        const QString root = QFileInfo(QT_TESTCASE_SOURCEDIR "/..").canonicalFilePath();
        QCOMPARE(resource_path({"assets", "icon.png"}), root + "/assets/icon.png");
        QCOMPARE(QFileInfo(legacy_config_dir()).canonicalFilePath(), root);
    }

    void a_second_copy_does_not_get_the_lock() {
        QTemporaryDir dir;
        ScopedEnv appdata("APPDATA", dir.path().toUtf8());
        auto first = acquire_single_instance();
        QVERIFY(first);
        QVERIFY(QFile::exists(dir.filePath("Vessamo/vessamo.lock")));
        QVERIFY(!acquire_single_instance());
        // Dropping the first holder must free the lock again, even within the same process.
        first.reset();
        QVERIFY(acquire_single_instance());
    }
};

QTEST_GUILESS_MAIN(TestResources)
#include "test_resources.moc"
