/*
 * Checks a file reader that returns at most a given number of bytes from a regular file, or
 * nothing when the path is missing or leads to something else. Links are judged by what they lead
 * to. The tests all place their subject at one path in a shared temporary folder.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "config/regular_file.h"
#include "support/files.h"

class TestRegularFile final : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString path() const { return _dir.filePath("quotes.json"); }

private slots:
    // Empties the folder after each test, as the next one puts another kind of entry at the same
    // path.
    void cleanup() {
        QDir(_dir.path()).removeRecursively();
        QDir().mkpath(_dir.path());
    }

    void a_file_is_read_up_to_the_limit() {
        QVERIFY(write_file(path(), "0123456789"));
        QCOMPARE(read_regular_file(path(), 100), std::optional<QByteArray>("0123456789"));
        // A longer file is cut, not refused: a limit of 4 gives the first four of ten bytes.
        QCOMPARE(read_regular_file(path(), 4), std::optional<QByteArray>("0123"));
        QCOMPARE(read_regular_file(_dir.filePath("missing"), 100), std::nullopt);
    }

    void a_link_to_a_file_is_read_as_the_file() {
#ifdef Q_OS_WIN
        QSKIP("a Windows shortcut is a file of its own, not a link");
#endif
        QVERIFY(write_file(_dir.filePath("kept"), "0123456789"));
        QVERIFY(QFile::link(_dir.filePath("kept"), path()));
        QCOMPARE(read_regular_file(path(), 100), std::optional<QByteArray>("0123456789"));
    }

    // A pipe waits for a writer and a device never ends: opening either would stall the
    // program, so neither is opened (a stall here ends the test at its time limit).
    void anything_but_a_regular_file_is_not_opened_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("link to a named pipe") << "link to pipe";
        QTest::newRow("link to /dev/zero") << "device";
        QTest::newRow("folder") << "folder";
    }
    void anything_but_a_regular_file_is_not_opened() {
        QFETCH(QString, kind);
        if (kind == "folder") {
            QVERIFY(QDir().mkpath(path()));
        } else if (kind == "device") {
            if (!QFile::exists("/dev/zero")) {
                QSKIP("no /dev/zero here");
            }
            QVERIFY(QFile::link("/dev/zero", path()));
        } else {
            // For a plain pipe this is the tested path itself; for a link the pipe stands beside
            // it and the path leads there.
            const QString pipe = kind == "pipe" ? path() : _dir.filePath("pipe");
            if (!make_named_pipe(pipe)) {
                QSKIP("no named pipes in a folder here");
            }
            if (pipe != path()) {
                QVERIFY(QFile::link(pipe, path()));
            }
        }
        // The same empty answer as for a missing file; callers cannot tell the two apart by it.
        QCOMPARE(read_regular_file(path(), 100), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "test_regular_file.moc"
