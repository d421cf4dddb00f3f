/*
 * Checks a three-way merge of configuration documents, in which the text last read serves as the
 * base that shows which side changed what. Each data row gives the three inputs and the expected
 * result as JSON text, and one test method parses, merges and compares them. A second test looks
 * at the order of the merged members, which matters because the result is what goes into the file.
 */
#include <QTest>

#include "config/edit_merge.h"

namespace {

// Malformed text throws, so a mistyped row cannot pass as an empty document.
Json parsed(const char* text) {
    return Json::parse(text);
}

}  // namespace

// What the file held when last read or written here, what the program holds now, and what an
// edit by other hands left in the file.
class TestEditMerge final : public QObject {
    Q_OBJECT

private slots:
    void each_side_keeps_what_it_changed_data() {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QByteArray>("edited");
        QTest::addColumn<QByteArray>("merged");
        // The program still holds the value that was read, 1, so the edit's 2 is taken.
        QTest::newRow("only the edit changed a key")
            << QByteArray(R"({"a": 1, "b": 1})") << QByteArray(R"({"a": 1, "b": 1})")
            << QByteArray(R"({"a": 2, "b": 1})") << QByteArray(R"({"a": 2, "b": 1})");
        QTest::newRow("only the program changed a key")
            << QByteArray(R"({"a": 1})") << QByteArray(R"({"a": 2})") << QByteArray(R"({"a": 1})")
            << QByteArray(R"({"a": 2})");
        // The choice is made key by key: a differs from the base in the program, b in the edit.
        QTest::newRow("each changed another key")
            << QByteArray(R"({"a": 1, "b": 1})") << QByteArray(R"({"a": 2, "b": 1})")
            << QByteArray(R"({"a": 1, "b": 3})") << QByteArray(R"({"a": 2, "b": 3})");
        QTest::newRow("the program added a stock, the edit the interval")
            << QByteArray(R"({"stocks": ["sh600519"], "interval": 4})")
            << QByteArray(R"({"stocks": ["sh600519", "sz000001"], "interval": 4})")
            << QByteArray(R"({"stocks": ["sh600519"], "interval": 9})")
            << QByteArray(R"({"stocks": ["sh600519", "sz000001"], "interval": 9})");
        // Both sides changed windows, so the merge goes down into it and decides for p and n
        // separately.
        QTest::newRow("each changed another record of a map")
            << QByteArray(R"({"windows": {"p": {"x": 1}, "n": {"x": 1}}})")
            << QByteArray(R"({"windows": {"p": {"x": 2}, "n": {"x": 1}}})")
            << QByteArray(R"({"windows": {"p": {"x": 1}, "n": {"x": 3}}})")
            << QByteArray(R"({"windows": {"p": {"x": 2}, "n": {"x": 3}}})");
        // A missing key counts as a change too: z was read and is gone from the edit, so it goes.
        QTest::newRow("the edit removed a key the program left alone")
            << QByteArray(R"({"a": 1, "z": 1})") << QByteArray(R"({"a": 1, "z": 1})")
            << QByteArray(R"({"a": 1})") << QByteArray(R"({"a": 1})");
        // Absent from the base as well, n was not removed by the edit but added by the program.
        QTest::newRow("the program added a key the edit lacks")
            << QByteArray(R"({"a": 1})") << QByteArray(R"({"a": 1, "n": 1})")
            << QByteArray(R"({"a": 2})") << QByteArray(R"({"a": 2, "n": 1})");
        // The removal of x stands, while y takes the edit's value because the program did not
        // touch it.
        QTest::newRow("the program removed a record the edit left alone")
            << QByteArray(R"({"aliases": {"x": "甲", "y": "乙"}})")
            << QByteArray(R"({"aliases": {"y": "乙"}})")
            << QByteArray(R"({"aliases": {"x": "甲", "y": "丙"}})")
            << QByteArray(R"({"aliases": {"y": "丙"}})");
        // The program's change is the later one: it is made after the edit.
        QTest::newRow("both changed one value")
            << QByteArray(R"({"a": 1})") << QByteArray(R"({"a": 2})") << QByteArray(R"({"a": 3})")
            << QByteArray(R"({"a": 2})");
        // Lists are not merged entry by entry: when both sides changed one, the program's whole
        // list wins.
        QTest::newRow("both changed the watch list")
            << QByteArray(R"({"stocks": ["sh600519"]})")
            << QByteArray(R"({"stocks": ["sh600519", "sz000001"]})")
            << QByteArray(R"({"stocks": []})")
            << QByteArray(R"({"stocks": ["sh600519", "sz000001"]})");
        QTest::newRow("the program removed a record the edit changed")
            << QByteArray(R"({"windows": {"p": {"x": 1}}})") << QByteArray(R"({"windows": {}})")
            << QByteArray(R"({"windows": {"p": {"x": 5}}})") << QByteArray(R"({"windows": {}})");
        // There are no members to go down into once one side is a text, so the whole value is
        // decided as one, for the program.
        QTest::newRow("a map made a text by the edit")
            << QByteArray(R"({"style": {"alpha": 60}})")
            << QByteArray(R"({"style": {"alpha": 70}})") << QByteArray(R"({"style": "none"})")
            << QByteArray(R"({"style": {"alpha": 70}})");
    }
    void each_side_keeps_what_it_changed() {
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, program);
        QFETCH(QByteArray, edited);
        QFETCH(QByteArray, merged);
        const Json result = merge_edit(parsed(read), parsed(program), parsed(edited));
        // Shows the merged document when a row fails.
        QVERIFY2(result == parsed(merged), result.dump().c_str());
    }

    // The edit's order, which is the file's, then what only the program has.
    void members_keep_the_order_of_the_edit() {
        // The edit gives b, z, a; then n follows, which only the program has.
        const Json result =
            merge_edit(parsed(R"({"a": 1, "b": 1})"), parsed(R"({"a": 1, "b": 1, "n": 1})"),
                       parsed(R"({"b": 1, "z": 1, "a": 1})"));
        // Compares the written text, in which the order of members shows.
        QCOMPARE(QByteArray::fromStdString(result.dump()),
                 QByteArray(R"({"b":1,"z":1,"a":1,"n":1})"));
    }
};

QTEST_GUILESS_MAIN(TestEditMerge)
#include "test_edit_merge.moc"
