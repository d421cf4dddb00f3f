#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "config/atomic_writer.h"
#include "support/files.h"

class TestAtomicWriter final : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString path() const { return _dir.filePath("window_state.json"); }
    QString temporary() const { return path() + ".tmp"; }

private slots:
    void cleanup() {
        QDir(_dir.path()).removeRecursively();
        QDir().mkpath(_dir.path());
    }

    // The temporary name is the program's own: whatever stands there is replaced by a new file,
    // never opened. A pipe would stall the write until a reader came; a link would send the
    // bytes to its target. A stall here ends the test at its time limit.
    void whatever_stands_at_the_temporary_name_is_replaced_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a file left by a killed save") << "file";
        QTest::newRow("a named pipe") << "pipe";
        QTest::newRow("a link to a file elsewhere") << "link";
    }
    void whatever_stands_at_the_temporary_name_is_replaced() {
        QFETCH(QString, kind);
        const QString elsewhere = _dir.filePath("elsewhere");
        QVERIFY(write_file(elsewhere, "not ours"));
        if (kind == "file") {
            QVERIFY(write_file(temporary(), "half a save"));
        } else if (kind == "link") {
            QVERIFY(QFile::link(elsewhere, temporary()));
        } else if (!make_named_pipe(temporary())) {
            QSKIP("no named pipes in a folder here");
        }
        // The file itself a pipe too where there are pipes: replaced by the rename, never opened.
        QVERIFY(make_named_pipe(path()) || write_file(path(), "old"));

        QCOMPARE(write_file_atomically(path(), "new"), std::nullopt);
        QVERIFY(QFileInfo(path()).isFile() && !QFileInfo(path()).isSymLink());
        QCOMPARE(read_file(path()), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(temporary()) && !QFileInfo(temporary()).isSymLink());
        QCOMPARE(read_file(elsewhere), QByteArray("not ours"));
    }

    void a_folder_at_the_temporary_name_fails_the_write_and_keeps_the_file() {
        QVERIFY(write_file(path(), "old"));
        QVERIFY(QDir().mkpath(temporary() + "/inside"));
        QVERIFY(write_file_atomically(path(), "new").has_value());
        QCOMPARE(read_file(path()), QByteArray("old"));
        QVERIFY(QFileInfo::exists(temporary() + "/inside"));
    }
};

QTEST_GUILESS_MAIN(TestAtomicWriter)
#include "test_atomic_writer.moc"
