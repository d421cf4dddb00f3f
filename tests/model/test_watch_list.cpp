/*
 * Runs a watch list model against a configuration store in a temporary folder and checks that the
 * two agree, whichever side a change comes from. One test puts a mixed stock array straight into
 * the store's data and looks at what the list makes of it. The other is driven by a table: a row
 * gives the starting stocks, a change to run, and the codes, stored entries and dropped codes
 * expected afterwards. The change receives both the list and the store, so the same checks serve
 * calls on the list and edits made behind its back.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "config/store.h"
#include "model/watch_list.h"

namespace {

using Change = std::function<void(WatchList&, ConfigStore&)>;

// Written as an edit of the file is applied: the store changes without the list asking.
void edit_stocks(ConfigStore& config, const QStringList& stocks) {
    config.set_stocks(stocks, [](const QString&) { return true; });
}

// An entry that is not a string appears as its JSON text in angle brackets, 5 as "<5>", so a stray
// one shows up in the comparison instead of throwing.
QStringList codes_of(const Json& stocks) {
    QStringList codes;
    for (const Json& entry : stocks) {
        codes << (entry.is_string() ? QString::fromStdString(entry.get<std::string>())
                                    : QStringLiteral("<%1>").arg(entry.dump().c_str()));
    }
    return codes;
}

}  // namespace

// Lets a test data column hold the function. The macro has to stand at global scope, hence its
// place after the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestWatchList final : public QObject {
    Q_OBJECT

private slots:
    void the_file_names_each_stock_once() {
        QTemporaryDir dir;
        ConfigStore config(dir.filePath("config.json"));
        config.load();
        // Set through the raw data because a QStringList could not carry the number. Four of the
        // six entries must not show: a word that is no code, the number, the repeat and the
        // upper-case code. That leaves rows 0 and 1.
        config.data()["stocks"] = {"sh600519", "nobar", 5, "sz000001", "sh600519", "SH600000"};
        WatchList list(config);
        QCOMPARE(list.codes(), (QStringList{"sh600519", "sz000001"}));
        QCOMPARE(list.row_of("sz000001"), 1);
        QCOMPARE(list.row_of("SH600000"), -1);
        QCOMPARE(list.index(1).data().toString(), QStringLiteral("sz000001"));
    }

    void changes_are_written_and_edits_followed_data() {
        QTest::addColumn<QStringList>("stocks");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("codes");
        // The file's watch list afterwards; entries that are no code stay behind the codes.
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("dropped");
        const QStringList two = {"sh600519", "sz000001"};
        QTest::newRow("added at the end")
            << two << Change([](WatchList& list, ConfigStore&) { list.add("hk00700"); })
            << QStringList{"sh600519", "sz000001", "hk00700"}
            << QStringList{"sh600519", "sz000001", "hk00700"} << QStringList();
        // A refused add leaves the codes as they were, so the shared checks also expect no
        // codes_changed here.
        QTest::newRow("added twice")
            << two << Change([](WatchList& list, ConfigStore&) { QVERIFY(!list.add("sz000001")); })
            << two << two << QStringList();
        QTest::newRow("no market code")
            << two << Change([](WatchList& list, ConfigStore&) { QVERIFY(!list.add("600519")); })
            << two << two << QStringList();
        QTest::newRow("put back at its row")
            << two << Change([](WatchList& list, ConfigStore&) { list.insert(1, "usAAPL"); })
            << QStringList{"sh600519", "usAAPL", "sz000001"}
            << QStringList{"sh600519", "usAAPL", "sz000001"} << QStringList();
        // Row 7 of a two-row list is clamped to the end, so the code lands at row 2.
        QTest::newRow("put back past the end")
            << two << Change([](WatchList& list, ConfigStore&) { list.insert(7, "usAAPL"); })
            << QStringList{"sh600519", "sz000001", "usAAPL"}
            << QStringList{"sh600519", "sz000001", "usAAPL"} << QStringList();
        // The junk entry stood between the two codes and must end up behind the remaining one.
        QTest::newRow("removed, the file's other entries kept")
            << QStringList{"sh600519", "junk", "sz000001"}
            << Change([](WatchList& list, ConfigStore&) { QVERIFY(list.remove("sh600519")); })
            << QStringList{"sz000001"} << QStringList{"sz000001", "junk"} << QStringList();
        // A stock the file names twice goes as a whole: no copy is left to show it again.
        QTest::newRow("removed with its repeat")
            << QStringList{"sh600519", "sz000001", "sh600519"}
            << Change([](WatchList& list, ConfigStore&) { list.remove("sh600519"); })
            << QStringList{"sz000001"} << QStringList{"sz000001"} << QStringList();
        // sh600519 is missing from the edited stocks and is expected as dropped; removals made
        // through the list expect no such report.
        QTest::newRow("edited by hand") << two << Change([](WatchList&, ConfigStore& config) {
            edit_stocks(config, {"sz000001", "bj920118"});
        }) << QStringList{"sz000001", "bj920118"}
                                        << QStringList{"sz000001", "bj920118"}
                                        << QStringList{"sh600519"};
        // The list shows sz000001 once, at its first place, while the stored entries keep the
        // repeat.
        QTest::newRow("edited by hand with repeats")
            << two << Change([](WatchList&, ConfigStore& config) {
                   edit_stocks(config, {"sz000001", "sh600519", "sz000001", "hk00700"});
               })
            << QStringList{"sz000001", "sh600519", "hk00700"}
            << QStringList{"sz000001", "sh600519", "sz000001", "hk00700"} << QStringList();
        // One copy of a repeated stock taken out by hand leaves the stock on the list.
        QTest::newRow("a repeat edited away") << QStringList{"sh600519", "sz000001", "sh600519"}
                                              << Change([](WatchList&, ConfigStore& config) {
                                                     // The list's codes are the same before and after
                                                     // this edit, so codes_changed must stay silent.
                                                     edit_stocks(config, {"sh600519", "sz000001"});
                                                 })
                                              << two << two << QStringList();
    }

    void changes_are_written_and_edits_followed() {
        QFETCH(QStringList, stocks);
        QFETCH(Change, change);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, dropped);
        QTemporaryDir dir;
        ConfigStore config(dir.filePath("config.json"));
        config.load();
        // The stocks go in before the list is built, and the spies attach after that, so they
        // record only what the change itself causes.
        edit_stocks(config, stocks);
        WatchList list(config);
        const QStringList before = list.codes();
        // Watches the model's signals and row counts while the change runs; a broken model rule
        // then counts as a test failure.
        QAbstractItemModelTester tester(&list,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&list, &WatchList::codes_changed);
        QSignalSpy dropped_spy(&list, &WatchList::dropped_by_edit);

        change(list, config);
        QCOMPARE(list.codes(), codes);
        QCOMPARE(list.rowCount(), codes.size());
        for (int row = 0; row < codes.size(); ++row) {
            QCOMPARE(list.row_of(codes.at(row)), row);
        }
        // The signal must come exactly when the codes differ. Only the last emission is compared,
        // so a change may emit more than once.
        QCOMPARE(changed.isEmpty(), codes == before);
        if (!changed.isEmpty()) {
            QCOMPARE(changed.constLast().at(0).toStringList(), codes);
        }
        QCOMPARE(dropped_spy.isEmpty(), dropped.isEmpty());
        if (!dropped.isEmpty()) {
            QCOMPARE(dropped_spy.constLast().at(0).toStringList(), dropped);
        }
        QCOMPARE(codes_of(config.data()["stocks"]), stored);
    }
};

QTEST_GUILESS_MAIN(TestWatchList)
#include "test_watch_list.moc"
