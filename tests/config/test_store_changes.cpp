/*
 * Checks which keys a ConfigStore announces through its changed signal when it is written to. A
 * table pairs writes with the single key each must announce, or with none, and one data-driven
 * test runs each row on a newly loaded store with a signal spy attached. The other tests cover a
 * write that announces two keys, stored values of an unexpected JSON type, and loading and saving.
 * They share one config path, whose file is written anew before each run.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>
#include <vector>

#include "config/store.h"
#include "support/files.h"

namespace {

using Write = std::function<void(ConfigStore&)>;

// A document with a value under every key a write below touches.
const QByteArray DOCUMENT = R"({
    "stocks": ["sh600577", 7],
    "windows": {"sh600577|price": {"open": true, "x": 5, "y": 6}},
    "interval": 4,
    "hotkey": "Alt+`",
    "aliases": {"sh600577": "甲"},
    "alerts": {"sh600577": {"above": 10, "note": "mine"}},
    "holdings": {"sh600577": {"shares": 200, "cost": 10.5}}
})";

// The alpha has to differ from the default, because DOCUMENT sets no style and the "style" row
// expects a change.
FloatStyle bright_style() {
    FloatStyle style = default_float_style();
    style.alpha = 90;
    return style;
}

// Serves both as the code filter of set_stocks and as the match for remove_window_records, where
// it selects every record.
bool is_any_code(const QString&) {
    return true;
}

bool is_no_code(const QString&) {
    return false;
}

// One row of the table: the name labels the test run, and the write acts on a store loaded from
// DOCUMENT.
struct Case {
    const char* name;
    Write write;
    // The key the write announces; none for a write that leaves every value as it was.
    std::optional<Key> announced;
};

// Built once on first use and returned by reference, so an index taken while creating the rows
// still names the same case when the test runs.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"interval", [](ConfigStore& s) { s.set(settings::interval, 9); }, Key::interval},
        {"same interval", [](ConfigStore& s) { s.set(settings::interval, 4); }, std::nullopt},
        {"interval clamped to the one set",
         [](ConfigStore& s) {
             // The first write changes 4 to 1 and is announced. The second asks for 0, which must
             // clamp to the 1 already held, so exactly one announcement is expected in total.
             s.set(settings::interval, 1);
             s.set(settings::interval, 0);
         },
         Key::interval},
        {"hotkey", [](ConfigStore& s) { s.set(settings::hotkey, "Ctrl+K"); }, Key::hotkey},
        {"same hotkey", [](ConfigStore& s) { s.set(settings::hotkey, "Alt+`"); }, std::nullopt},
        {"flash of new windows", [](ConfigStore& s) { s.set(settings::flash_new_window, false); },
         Key::flash_new_window},
        {"boss key hides the main window",
         [](ConfigStore& s) { s.set(settings::boss_key_hide_main, false); },
         Key::boss_key_hide_main},
        {"dismissed version", [](ConfigStore& s) { s.set(settings::dismissed_version, "1.1.0"); },
         Key::dismissed_version},
        {"program settings, one switch",
         [](ConfigStore& s) {
             // DOCUMENT holds neither switch, and the next row expects {false, false} to change
             // nothing, so only the first switch differs here.
             s.set_program_settings({true, false});
         },
         Key::autostart},
        {"program settings as they were",
         [](ConfigStore& s) {
             s.set_program_settings({false, false});
         },
         std::nullopt},
        {"style", [](ConfigStore& s) { s.set_style(bright_style()); }, Key::style},
        {"same style", [](ConfigStore& s) { s.set_style(default_float_style()); }, std::nullopt},
        {"stocks",
         [](ConfigStore& s) {
             // The loaded list also holds the number 7. The next row writes sh600577 alone and
             // expects silence, so that stray entry must not count as a difference.
             s.set_stocks({"sh600577", "sz000001"}, is_any_code);
         },
         Key::stocks},
        {"same stocks", [](ConfigStore& s) { s.set_stocks({"sh600577"}, is_any_code); },
         std::nullopt},
        {"window closed", [](ConfigStore& s) { s.set_window_open("sh600577|price", false); },
         Key::windows},
        {"window open as it was", [](ConfigStore& s) { s.set_window_open("sh600577|price", true); },
         std::nullopt},
        {"new window record", [](ConfigStore& s) { s.set_window_open("sz000001|name", false); },
         Key::windows},
        {"window moved",
         [](ConfigStore& s) {
             // Only x differs from the stored 5, 6; a change in one coordinate is enough.
             s.set_window_position("sh600577|price", {7, 6});
         },
         Key::windows},
        {"window where it was",
         [](ConfigStore& s) {
             s.set_window_position("sh600577|price", {5, 6});
         },
         std::nullopt},
        {"window records removed", [](ConfigStore& s) { s.remove_window_records(is_any_code); },
         Key::windows},
        {"no window record matches", [](ConfigStore& s) { s.remove_window_records(is_no_code); },
         std::nullopt},
        {"alias", [](ConfigStore& s) { s.set_alias("sh600577", "乙"); }, Key::aliases},
        {"same alias", [](ConfigStore& s) { s.set_alias("sh600577", "甲"); }, std::nullopt},
        {"alias removed", [](ConfigStore& s) { s.remove_alias("sh600577"); }, Key::aliases},
        {"absent alias removed", [](ConfigStore& s) { s.remove_alias("sz000001"); }, std::nullopt},
        {"alert level",
         [](ConfigStore& s) {
             s.set_alert_levels("sh600577", {11.0, std::nullopt});
         },
         Key::alerts},
        // Written to a thousandth: a ten-thousandth more is the same level.
        {"same alert level",
         [](ConfigStore& s) {
             s.set_alert_levels("sh600577", {10.0001, std::nullopt});
         },
         std::nullopt},
        {"no levels for a stock without any",
         [](ConfigStore& s) { s.set_alert_levels("sz000001", {}); }, std::nullopt},
        {"alerts removed", [](ConfigStore& s) { s.remove_alerts("sh600577"); }, Key::alerts},
        {"absent alerts removed", [](ConfigStore& s) { s.remove_alerts("sz000001"); },
         std::nullopt},
        {"holding",
         [](ConfigStore& s) {
             s.set_holding("sh600577", {300, Decimal::parse(u"10.5")});
         },
         Key::holdings},
        {"same holding",
         [](ConfigStore& s) {
             // The cost must compare by value: 10.50 equals the stored 10.5 although the text
             // differs.
             s.set_holding("sh600577", {200, Decimal::parse(u"10.50")});
         },
         std::nullopt},
        {"holding set to no shares",
         [](ConfigStore& s) {
             s.set_holding("sh600577", {0, std::nullopt});
         },
         Key::holdings},
        {"no shares for a stock without a holding",
         [](ConfigStore& s) {
             s.set_holding("sz000001", {0, std::nullopt});
         },
         std::nullopt},
    };
    return table;
}

// Keeps order and repeats, so a key announced twice by one write fails the comparison.
QList<Key> announced_keys(const QSignalSpy& spy) {
    QList<Key> keys;
    for (const QList<QVariant>& arguments : spy) {
        keys.append(arguments.at(0).value<Key>());
    }
    return keys;
}

}  // namespace

class TestStoreChanges final : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString path() const { return _dir.filePath("config.json"); }

private slots:
    // QTest calls this before each test function and each data row, so nothing saved by one run
    // reaches the next.
    void init() { QVERIFY(write_file(path(), DOCUMENT)); }

    // QTest finds the rows through the _data suffix. Each row carries just a position, which the
    // test uses to look the case up again.
    void a_write_announces_the_key_it_changed_data() {
        QTest::addColumn<int>("index");
        for (int index = 0; index < static_cast<int>(cases().size()); ++index) {
            QTest::newRow(cases()[index].name) << index;
        }
    }
    void a_write_announces_the_key_it_changed() {
        QFETCH(int, index);
        const Case& tested = cases()[index];
        ConfigStore store(path());
        store.load();
        // Attached after load(), so only signals from the write itself are recorded.
        QSignalSpy spy(&store, &ConfigStore::changed);
        tested.write(store);
        const QList<Key> expected = tested.announced ? QList<Key>{*tested.announced} : QList<Key>{};
        QCOMPARE(announced_keys(spy), expected);
    }

    void program_settings_announce_each_switch_they_change() {
        ConfigStore store(path());
        store.load();
        QSignalSpy spy(&store, &ConfigStore::changed);
        // Both switches start out false, so one call must emit two signals, autostart first, since
        // the lists are compared in order.
        store.set_program_settings({true, true});
        QCOMPARE(announced_keys(spy), (QList<Key>{Key::autostart, Key::start_minimized}));
    }

    // A write over a value of another type changes the file, though every typed read is as
    // before; a removal leaves such a value alone.
    void writes_over_a_value_of_another_type_announce_it() {
        // Replaces the file init() wrote, and must come before load() for the store to see these
        // values.
        QVERIFY(
            write_file(path(), R"({"aliases": "甲", "alerts": [1], "holdings": 0, "windows": 3})"));
        ConfigStore store(path());
        store.load();
        QSignalSpy spy(&store, &ConfigStore::changed);
        // The removals go first, while the mistyped values are still in place; the writes further
        // down would replace them.
        store.remove_alias("sh600577");
        store.remove_alerts("sh600577");
        store.remove_holding("sh600577");
        QCOMPARE(announced_keys(spy), QList<Key>{});

        // The spy is not cleared, but it was just found empty, so the final list holds only what
        // these four calls announce.
        store.set_alias("sh600577", "乙");
        store.set_alert_levels("sh600577", {10.0, std::nullopt});
        store.set_holding("sh600577", {1, std::nullopt});
        // No record can match, and the same call on proper records is silent in the table. Here it
        // is still announced, because the stored 3 is not a set of records.
        store.remove_window_records(is_no_code);
        QCOMPARE(announced_keys(spy),
                 (QList<Key>{Key::aliases, Key::alerts, Key::holdings, Key::windows}));
    }

    void loading_and_saving_announce_nothing() {
        ConfigStore store(path());
        // Attached before load(), unlike in the other tests, so a signal sent while loading would
        // be caught.
        QSignalSpy spy(&store, &ConfigStore::changed);
        store.load();
        // The one real change, 4 to 9, gives the saves something new to write and accounts for the
        // single key expected at the end.
        store.set(settings::interval, 9);
        QVERIFY(store.save());
        store.request_save();
        // Waits for the requested save to finish before the spy is read, so a signal sent during
        // it would be counted.
        QVERIFY(wait_for_saves(store));
        // A second store loads the file just saved, showing that reading a changed interval back
        // is silent too.
        ConfigStore reread(path());
        QSignalSpy reread_spy(&reread, &ConfigStore::changed);
        reread.load();
        QCOMPARE(announced_keys(spy), QList<Key>{Key::interval});
        QCOMPARE(reread_spy.size(), 0);
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The moc include below is needed because
// a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestStoreChanges)
#include "test_store_changes.moc"
