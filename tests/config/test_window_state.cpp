/*
 * Checks that a main window rectangle written to the state file reads back unchanged, and that
 * empty, malformed, incomplete or oversized content reads as no place at all. Both tests share one
 * path in a temporary directory, and each writes the file before reading it.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "config/window_state.h"
#include "support/files.h"

class TestWindowState final : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    QString _path() const { return QDir(_dir.path()).filePath(WINDOW_STATE_FILE_NAME); }

private slots:
    void a_written_place_reads_back() {
        const QRect place(-1900, 40, 780, 440);  // left of the primary screen
        // The write returns an optional that is empty on success, so nullopt here means the file
        // was written.
        QCOMPARE(write_main_window_place(_path(), place), std::nullopt);
        QCOMPARE(read_main_window_place(_path()), std::optional(place));
    }

    void an_unusable_file_is_no_place_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not json") << QByteArray("main_window");
        QTest::newRow("a coordinate missing")
            << QByteArray(R"({"main_window": {"x": 1, "y": 2, "width": 300}})");
        QTest::newRow("a text for a number")
            << QByteArray(R"({"main_window": {"x": "1", "y": 2, "width": 300, "height": 200}})");
        QTest::newRow("no size") << QByteArray(
            R"({"main_window": {"x": 1, "y": 2, "width": 0, "height": 200}})");
        // JSON allows leading blanks and the object itself is valid, so the 102,400 bytes of
        // padding alone make this file unusable.
        QTest::newRow("too large")
            << QByteArray(100 * 1024, ' ') +
                   R"({"main_window": {"x": 1, "y": 2, "width": 300, "height": 200}})";
    }
    void an_unusable_file_is_no_place() {
        QFETCH(QByteArray, bytes);
        QVERIFY(write_file(_path(), bytes));
        QCOMPARE(read_main_window_place(_path()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestWindowState)
#include "test_window_state.moc"
