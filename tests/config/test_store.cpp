/*
 * Checks the configuration store against real files: loading over the defaults, typed reading and
 * writing, immediate and deferred saves, and what becomes of a file that cannot be used. A typical
 * test writes config.json, loads it into a store, changes values through the setters or the raw
 * document, saves, and reads the file back. Each store is loaded before anything else is asked of
 * it. The temporary folder is shared by the tests and emptied after each. The last tests cover the
 * choice of the configuration folder and the copying of an older file into it.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

#include <sys/stat.h>

#include "config/store.h"
#include "support/files.h"
#include "support/scoped_env.h"

// Json has no QTest printer: compare and show both dumps on failure.
#define QCOMPARE_JSON(actual, expected) \
    QVERIFY2((actual) == (expected), (Json(actual).dump() + " != " + Json(expected).dump()).c_str())

namespace {

// Gives the keys in the order the document holds them, so that comparing the lists checks order as
// well as presence.
QStringList keys_of(const Json& object) {
    QStringList keys;
    for (const auto& [key, value] : object.items()) {
        keys.append(QString::fromStdString(key));
    }
    return keys;
}

// Levels of arrays around an empty one, between a head and a tail.
QByteArray nested(const QByteArray& head, int levels, const QByteArray& tail) {
    // The innermost pair is the empty array and counts as a level. Inside one object, 63 levels
    // make a document 64 deep and 64 make it 65 deep.
    return head + QByteArray(levels, '[') + QByteArray(levels, ']') + tail;
}

// The same for objects: two levels give {"a":{"a":0}} between head and tail.
QByteArray nested_objects(const QByteArray& head, int levels, const QByteArray& tail) {
    QByteArray text = head;
    for (int level = 0; level < levels; ++level) {
        text += "{\"a\":";
    }
    return text + "0" + QByteArray(levels, '}') + tail;
}

// The order in which a save writes the known keys. The hidden state is not among them, as it is
// not written.
const QStringList SAVED_KEYS = {"stocks",           "windows",         "style",
                                "hotkey",           "interval",        "boss_key_hide_main",
                                "flash_new_window", "market_override", "dismissed_version",
                                "autostart",        "start_minimized"};

}  // namespace

class TestStore : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString path() const { return _dir.filePath("config.json"); }

private slots:
    void init() { QVERIFY(_dir.isValid()); }
    // QTemporaryDir makes its folder only once, so after removing everything the folder itself has
    // to be made again for the next test.
    void cleanup() {
        QDir(_dir.path()).removeRecursively();
        QDir().mkpath(_dir.path());
    }

    void first_run_uses_the_defaults_and_writes_nothing() {
        ConfigStore store(path());
        QCOMPARE_JSON(store.load(), DEFAULT_CONFIG);
        // The loaded document does hold the hidden state, although no save writes it.
        QCOMPARE_JSON(store.data()["hidden"], Json(false));
        QVERIFY(!QFile::exists(path()));
    }

    void saved_default_document_has_the_exact_text() {
        ConfigStore store(path());
        store.load();
        store.data()["style"]["font_family"] = "微软雅黑";
        QVERIFY(store.save());
        QByteArray expected =
            "{\n"
            "  \"stocks\": [],\n"
            "  \"windows\": {},\n"
            "  \"style\": {\n"
            "    \"font_family\": \"微软雅黑\",\n"
            "    \"font_size\": 10,\n"
            "    \"color\": \"#8C8C8C\",\n"
            "    \"alpha\": 60\n"
            "  },\n"
            "  \"hotkey\": \"Alt+`\",\n"
            "  \"interval\": 4,\n"
            "  \"boss_key_hide_main\": true,\n"
            "  \"flash_new_window\": true,\n"
            "  \"market_override\": {},\n"
            "  \"dismissed_version\": \"\",\n"
            "  \"autostart\": false,\n"
            "  \"start_minimized\": false\n"
            "}";
#ifdef Q_OS_WIN
        // Notepad and the other Windows editors expect CR LF.
        expected.replace("\n", "\r\n");
#endif
        // Compares every byte: the indent of two spaces, the order of the keys and the missing
        // line end after the last brace.
        QCOMPARE(read_file(path()), expected);
        // The temporary file a save goes through must not be left behind.
        QVERIFY(!QFile::exists(_dir.filePath("config.json.tmp")));
    }

    void hidden_is_never_loaded_true_nor_written() {
        // The file claims that the windows are hidden; a load ignores that, and the next save
        // drops the key altogether.
        QVERIFY(write_file(path(), "{\"hidden\": true, \"stocks\": [\"sh600577\"]}"));
        ConfigStore store(path());
        store.load();
        QCOMPARE_JSON(store.data()["hidden"], Json(false));
        QVERIFY(store.save());
        const Json saved = Json::parse(read_file(path()).toStdString());
        QVERIFY(!saved.contains("hidden"));
        QCOMPARE_JSON(saved["stocks"], Json::array({"sh600577"}));
    }

    void merge_keeps_unknown_keys_after_the_known_ones() {
        QVERIFY(write_file(path(),
                           "{\"zeta\": 1, \"interval\": 9, \"style\": {\"extra\": true, \"color\": "
                           "\"#FF0000\"}}"));
        ConfigStore store(path());
        store.load();
        QVERIFY(store.save());
        const Json saved = Json::parse(read_file(path()).toStdString());
        // The unknown key stood first in the file and comes out last: known keys take their fixed
        // order, and those the file lacked are filled in.
        QCOMPARE(keys_of(saved), SAVED_KEYS + QStringList{"zeta"});
        QCOMPARE_JSON(saved["interval"], Json(9));
        // The same rule holds inside the style: its own fields first, then the unknown one.
        QCOMPARE(keys_of(saved["style"]),
                 QStringList({"font_family", "font_size", "color", "alpha", "extra"}));
        QCOMPARE_JSON(saved["style"]["color"], Json("#FF0000"));
        // The file gave no alpha, so the default of 60 is written.
        QCOMPARE_JSON(saved["style"]["alpha"], Json(60));
    }

    void a_file_that_never_used_the_optional_keys_keeps_its_bytes() {
        // As the program writes it, with an unknown key at the end.
        ConfigStore first(path());
        first.load();
        // Changes the raw document, past the typed setters, to get an ordinary entry into the
        // file.
        first.data()["stocks"].push_back("sh600519");
        first.data()["zeta"] = Json::array({1, 2});
        QVERIFY(first.save());
        const QByteArray before = read_file(path());

        ConfigStore store(path());
        store.load();
        // Asking must not create anything: a lookup that inserted an empty entry would change the
        // bytes compared below.
        QVERIFY(!store.alias("sh600519"));
        QVERIFY(!store.has_alerts());
        QVERIFY(!store.holding("sh600519"));
        QVERIFY(store.save());
        QCOMPARE(read_file(path()), before);

        // Used and emptied again: the keys leave the file with their last entry.
        store.set_alias("sh600519", "甲");
        // Only the upper level is set; the lower one stays unknown.
        store.set_alert_levels("sh600519", {10.0, std::nullopt});
        store.set_holding("sh600519", {200, std::nullopt});
        QVERIFY(store.save());
        QVERIFY(read_file(path()) != before);
        store.remove_alias("sh600519");
        store.remove_alerts("sh600519");
        // Zero shares means no holding, so this removes the record rather than storing a zero.
        store.set_holding("sh600519", {0, std::nullopt});
        QVERIFY(store.save());
        // Had an emptied object stayed behind under one of the three keys, the bytes would differ
        // here.
        QCOMPARE(read_file(path()), before);
    }

    void optional_keys_are_written_after_the_known_ones_and_before_unknown_ones() {
        QVERIFY(write_file(path(),
                           "{\"zeta\": 1, \"holdings\": {\"sh600519\": {\"shares\": 200}}, "
                           "\"alerts\": {\"sh600519\": {\"above\": 1000, "
                           "\"note\": \"x\"}}, \"interval\": 9, \"aliases\": {\"sh600519\": "
                           "\"甲\"}}"));
        ConfigStore store(path());
        store.load();
        QCOMPARE(store.alias("sh600519"), std::optional<QString>("甲"));
        // The file holds the whole number 1000 and the reader gives it as 1000.0; the level that
        // is missing reads as unset.
        QCOMPARE(store.alert_levels("sh600519"), (AlertLevels{1000.0, std::nullopt}));
        QVERIFY(store.save());
        const Json saved = Json::parse(read_file(path()).toStdString());
        // The file had holdings before alerts and aliases last; a save puts the three into an
        // order of its own.
        QCOMPARE(keys_of(saved),
                 SAVED_KEYS + QStringList({"aliases", "alerts", "holdings", "zeta"}));
        // The unknown member of the record survives, and 1000 is still written as a whole number.
        QCOMPARE_JSON(saved["alerts"]["sh600519"], (Json{{"above", 1000}, {"note", "x"}}));
    }

    void optional_keys_of_another_type_read_as_absent_and_are_kept() {
        QVERIFY(write_file(path(), "{\"aliases\": \"甲\", \"alerts\": [1], \"holdings\": true}"));
        ConfigStore store(path());
        store.load();
        // A text, a list and a truth value stand where objects belong; the readers find nothing in
        // them and must not fail.
        QVERIFY(!store.alias("sh600519"));
        QVERIFY(!store.has_alerts());
        QVERIFY(!store.holding("sh600519"));
        // Saving must not tidy up what it could not read: all three values come back as they were.
        QVERIFY(store.save());
        Json saved = Json::parse(read_file(path()).toStdString());
        QCOMPARE_JSON(saved["aliases"], Json("甲"));
        QCOMPARE_JSON(saved["alerts"], Json::array({1}));
        QCOMPARE_JSON(saved["holdings"], Json(true));

        // A change replaces the value with an object.
        store.set_alias("sz000001", "乙");
        QVERIFY(store.save());
        saved = Json::parse(read_file(path()).toStdString());
        // The old text cannot be kept beside entries, so the object holds the new alias alone.
        QCOMPARE_JSON(saved["aliases"], (Json{{"sz000001", "乙"}}));
    }

    // Goes through the limits of a holding record, then through the exact text of new ones, then
    // through changes to records that were only partly usable.
    void holdings_are_written_as_typed_and_broken_records_kept() {
        QVERIFY(write_file(path(), R"({"holdings": {
            "sh600000": "200",
            "sh600001": {"shares": 1.5, "cost": 10},
            "sh600002": {"shares": 0},
            "sh600003": {"shares": 1000000001},
            "sh600004": {"shares": 100, "cost": "10", "note": "x"},
            "sh600005": {"shares": 100, "cost": -1},
            "sh600006": {"shares": 100, "cost": 10000000.0001},
            "sh600007": {"shares": 1000000000, "cost": 10000000}}})"));
        ConfigStore store(path());
        store.load();
        // Refused for their shares: a text, a fraction, zero, and one more than 1,000,000,000.
        // Without usable shares there is no holding at all.
        for (const QString code : {"sh600000", "sh600001", "sh600002", "sh600003"}) {
            QVERIFY2(!store.holding(code), qPrintable(code));
        }
        // A cost that is no usable number is not known; the shares still count.
        for (const QString code : {"sh600004", "sh600005", "sh600006"}) {
            QCOMPARE(store.holding(code), (Holding{100, std::nullopt}));
        }
        // Both limits belong to the range: the largest share count and the largest cost are
        // accepted together.
        QCOMPARE(store.holding("sh600007"),
                 (Holding{1'000'000'000, Decimal::whole(Holding::MAX_COST)}));
        // Taken before any holding is added, to compare the old records after the save.
        const Json loaded = store.data()["holdings"];

        // Unchanged by a save; a new holding goes after them, with the numbers as typed.
        store.set_holding("sh600519", {200, Decimal::parse(u"1450.5")});
        store.set_holding("sz000001", {100, Decimal::parse(u"9.1234")});
        // Decimal arithmetic gives exactly 0.3 here; in binary doubles the sum would be written as
        // 0.30000000000000004.
        store.set_holding("sz000002", {100, *Decimal::parse(u"0.1") + *Decimal::parse(u"0.2")});
        store.set_holding("sz000003", {100, Decimal::parse(u"12")});
        QVERIFY(store.save());
        // Line ends aside (Windows writes CR LF, checked above).
        const QByteArray text = read_file(path()).replace("\r\n", "\n");
        // The new record is checked as text, since parsing it would hide how the number was
        // written.
        QVERIFY(text.contains("\"sh600519\": {\n      \"shares\": 200,\n      \"cost\": 1450.5\n"));
        QVERIFY(text.contains("\"cost\": 9.1234\n"));
        QVERIFY(text.contains("\"cost\": 0.3\n"));
        QVERIFY(text.contains("\"cost\": 12\n"));
        const Json saved = Json::parse(text.toStdString())["holdings"];
        // Records the readers refused are compared as well: being unusable is no reason to lose
        // them.
        for (const auto& [code, record] : loaded.items()) {
            QCOMPARE_JSON(saved[code], record);
        }

        // A second store reads the file afresh, so what it returns came through the text and not
        // from memory.
        ConfigStore again(path());
        again.load();
        QCOMPARE(again.holding("sh600519"), (Holding{200, Decimal::parse(u"1450.5")}));
        QCOMPARE(again.holding("sz000002"), (Holding{100, Decimal::parse(u"0.3")}));

        // A new holding in a broken record replaces it; other members of a record stay; a
        // cost no longer known leaves the record.
        again.set_holding("sh600000", {5, std::nullopt});
        again.set_holding("sh600004", {300, std::nullopt});
        again.set_holding("sh600519", {200, std::nullopt});
        QCOMPARE_JSON(again.data()["holdings"]["sh600000"], (Json{{"shares", 5}}));
        // The cost here is a text the reader never took for a number, so it stays as found. In
        // sh600519 below a usable cost is removed once it is no longer known.
        QCOMPARE_JSON(again.data()["holdings"]["sh600004"],
                      (Json{{"shares", 300}, {"cost", "10"}, {"note", "x"}}));
        QCOMPARE_JSON(again.data()["holdings"]["sh600519"], (Json{{"shares", 200}}));
    }

    void window_records_load_unchanged() {
        QVERIFY(write_file(
            path(),
            "{\"windows\": {\"nobar\": {\"open\": true}, \"sh600577|price\": {\"open\": false}}}"));
        ConfigStore store(path());
        store.load();
        // A key without the separator between stock and field is kept too; loading does not judge
        // the names of records.
        QCOMPARE_JSON(store.data()["windows"]["nobar"], Json({{"open", true}}));
        QCOMPARE(keys_of(store.data()["windows"]), QStringList({"nobar", "sh600577|price"}));
    }

    void damaged_files_load_defaults_and_are_kept_aside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"stocks\": [");
        // The two bytes between the quotes cannot occur in UTF-8; the brackets and quotes around
        // them are in order.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"stocks\": [\"\xff\xfe\"]}");
        // The document after the mark is good, yet the file counts as damaged.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"interval\": 9}");
        // Well-formed JSON is not enough: the top must be an object.
        QTest::newRow("array at the top") << QByteArray("[]");
        QTest::newRow("text at the top") << QByteArray("\"hello\"");
        QTest::newRow("empty file") << QByteArray("");
        // One object and 64 arrays make 65 levels, one more than the limit that a test below still
        // accepts.
        QTest::newRow("65 levels in a known key") << nested("{\"market_override\": ", 64, "}");
        QTest::newRow("100000 arrays in a known key")
            << nested("{\"stocks\": [\"sh600577\"], \"market_override\": ", 100000, "}");
        // Depth must be refused wherever it occurs: in a known key, in a nested object, in an
        // unknown key and at the top. Code that follows such nesting by recursion could run out of
        // stack.
        QTest::newRow("100000 objects in the style") << nested_objects("{\"style\": ", 100000, "}");
        QTest::newRow("100000 arrays in an unknown key") << nested("{\"zeta\": ", 100000, "}");
        QTest::newRow("100000 arrays at the top") << nested("", 100000, "");
        // Valid JSON padded with spaces; with its braces and key the file passes 16 MiB by a few
        // bytes and is refused for its size alone.
        QTest::newRow("larger than 16 MiB")
            << QByteArray("{\"interval\": 9") + QByteArray(16 * 1024 * 1024, ' ') + "}";
    }
    void damaged_files_load_defaults_and_are_kept_aside() {
        QFETCH(QByteArray, content);
        QVERIFY(write_file(path(), content));
        ConfigStore store(path());
        QCOMPARE_JSON(store.load(), DEFAULT_CONFIG);
        // The outcome tells a caller that the user's file was unusable and that a copy exists,
        // which the defaults returned above cannot show.
        QCOMPARE(store.load_outcome(), ConfigStore::LoadOutcome::damaged_kept_aside);
        // Copied at once, so that no save can replace it; the file stays until the first save,
        // as an editor may still be writing it.
        QVERIFY(read_file(path()) == content);
        QVERIFY(read_file(path() + ".bad") == content);

        // The first save writes the new document over the damaged file and must leave the copy
        // made at load time as it is.
        store.data()["interval"] = 7;
        QVERIFY(store.save());
        QVERIFY(read_file(path() + ".bad") == content);
        QCOMPARE_JSON(Json::parse(read_file(path()).toStdString())["interval"], Json(7));
    }

    // Each damaged file's copy is kept; the oldest goes once there are five.
    void a_later_damaged_file_keeps_the_copies_of_earlier_ones() {
        for (int run = 1; run <= 6; ++run) {
            // A bare number is valid JSON but no object, so each run meets a damaged file it can
            // be told by.
            QVERIFY(write_file(path(), QByteArray::number(run)));
            ConfigStore store(path());
            store.load();
            QCOMPARE(store.load_outcome(), ConfigStore::LoadOutcome::damaged_kept_aside);
            // Replaces the damaged file with a good one, as a real run would, before the next
            // damage.
            QVERIFY(store.save());
        }
        // The newest copy has the plain name; older ones are numbered by age.
        QCOMPARE(read_file(path() + ".bad"), QByteArray("6"));
        for (int older = 1; older <= 4; ++older) {
            // After six runs .bad holds 6, .bad.1 holds 5 and so on to .bad.4 with 2; the copy of
            // run 1 has been dropped.
            QCOMPARE(read_file(path() + ".bad." + QString::number(older)),
                     QByteArray::number(6 - older));
        }
        QVERIFY(!QFile::exists(path() + ".bad.5"));
    }

    void sixty_four_levels_are_still_a_document() {
        // The object and its 63 arrays are 64 levels, the deepest document that is accepted.
        QVERIFY(write_file(path(), nested("{\"market_override\": ", 63, "}")));
        ConfigStore store(path());
        store.load();
        QVERIFY(!store.load_failed());
        QVERIFY(store.data()["market_override"].is_array());
        QVERIFY(store.save());
    }

    // A device or a pipe would never end or never answer: neither is opened, and neither is
    // moved, since a link to it holds nothing of the user's.
    void only_a_regular_file_is_read_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("pipe") << "fifo";
    }
    void only_a_regular_file_is_read() {
        QFETCH(QString, kind);
#ifdef Q_OS_WIN
        QSKIP("a Windows folder holds no devices and no named pipes");
#else
        if (kind == "zero") {
            QVERIFY(QFile::link("/dev/zero", path()));
        } else {
            // Makes the pipe at the very path the store will read; nobody writes to it, so opening
            // it to read would wait.
            QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        }
#endif
        ConfigStore store(path());
        QCOMPARE_JSON(store.load(), DEFAULT_CONFIG);
        // The load counts as failed although nothing is kept aside, so a caller must not take a
        // failed load to mean that a copy exists.
        QVERIFY(store.load_failed());
        QVERIFY(!QFile::exists(path() + ".bad"));
        QVERIFY(store.save());
        // A link would be followed to the device and fail this check: the save has replaced the
        // link or pipe itself with a real file.
        QVERIFY(QFileInfo(path()).isFile());
    }

    // The file is never replaced while no copy of the damaged one can be kept.
    void a_damaged_file_that_cannot_be_kept_is_never_replaced() {
        QVERIFY(write_file(path(), "{broken"));
        QVERIFY(QDir().mkpath(path() + ".bad/blocker"));  // a folder in the way of the copy
        ConfigStore store(path());
        store.load();
        // A load cannot repair this, so it records that the copy is still owed; the save below
        // depends on it.
        QCOMPARE(store.load_outcome(), ConfigStore::LoadOutcome::damaged_not_kept);
        QSignalSpy failures(&store, &ConfigStore::save_failed);
        QVERIFY(!store.save());
        // One refused save gives one signal, and the reason can also be asked for afterwards.
        QCOMPARE(failures.size(), 1);
        QVERIFY(!store.last_save_error().isEmpty());
        QCOMPARE(read_file(path()), QByteArray("{broken"));

        QVERIFY(QDir(path() + ".bad").removeRecursively());
        // With the way clear the save makes the missing copy first and only then replaces the
        // file; in the other order the damaged text would be lost.
        QVERIFY(store.save());
        QCOMPARE(read_file(path() + ".bad"), QByteArray("{broken"));
        QVERIFY(store.last_save_error().isEmpty());
    }

    // Read as the largest finite value of its sign rather than losing the whole file.
    void numbers_beyond_a_double_keep_the_rest_of_the_file() {
        QVERIFY(write_file(path(),
                           "{\"stocks\": [\"sh600577\"], \"interval\": 1e400,"
                           " \"zeta\": [-2E+999, 1e-400, \"1e400\", 1" +
                               QByteArray(400, '0') + "]}"));
        ConfigStore store(path());
        store.load();
        QVERIFY(!store.load_failed());
        QCOMPARE(store.stocks(), QStringList{"sh600577"});
        // The interval has no upper limit of its own, so the huge number ends at the largest int
        // instead of overflowing.
        QCOMPARE(store.get(settings::interval), std::numeric_limits<int>::max());
        const double largest = std::numeric_limits<double>::max();
        // In order: the largest negative value, a number too small to represent read as zero, a
        // text that only looks like a number left alone, and a whole number of 401 digits read as
        // the largest value.
        QCOMPARE_JSON(store.data()["zeta"], Json::array({-largest, 0.0, "1e400", largest}));
        QVERIFY(store.save());
    }

    void font_size_is_brought_into_the_panels_range_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("loaded");
        QTest::newRow("far too large") << QByteArray("2000") << QByteArray("32");
        // Two steps meet here: the number first becomes the largest double, then is brought down
        // to 32.
        QTest::newRow("beyond a double") << QByteArray("1e400") << QByteArray("32");
        QTest::newRow("too small") << QByteArray("1") << QByteArray("6");
        QTest::newRow("negative") << QByteArray("-5") << QByteArray("6");
        QTest::newRow("inside") << QByteArray("12") << QByteArray("12");
        QTest::newRow("a text is left to the reader")
            << QByteArray("\"big\"") << QByteArray("\"big\"");
    }
    void font_size_is_brought_into_the_panels_range() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, loaded);
        QVERIFY(write_file(path(), "{\"style\": {\"font_size\": " + stored + "}}"));
        ConfigStore store(path());
        store.load();
        // Looks at the raw document: the size is corrected by the load, not just when the style is
        // read. A value that is no number passes unchanged.
        QCOMPARE_JSON(store.data()["style"]["font_size"], Json::parse(loaded.toStdString()));
    }

    void a_failed_save_is_reported_with_its_reason() {
        ConfigStore store(path());
        store.load();
        QSignalSpy failures(&store, &ConfigStore::save_failed);
        // A folder with something in it stands at the temporary name, so the save fails before it
        // touches the real file.
        QVERIFY(QDir().mkpath(_dir.filePath("config.json.tmp/blocker")));
        QVERIFY(!store.save());
        QCOMPARE(failures.size(), 1);
        QVERIFY(!store.last_save_error().isEmpty());
        // The signal carries the same reason that the store keeps for later questions.
        QCOMPARE(failures[0][0].toString(), store.last_save_error());

        // A deferred save reports the same way.
        store.request_save();
        // A deferred save has no return value to look at; its failure shows only in the signal and
        // the stored reason.
        QVERIFY(wait_for_saves(store));
        QCOMPARE(failures.size(), 2);

        QVERIFY(QDir(_dir.filePath("config.json.tmp")).removeRecursively());
        // A save that works clears the reason and sends no signal, so the count stays at two.
        QVERIFY(store.save());
        QVERIFY(store.last_save_error().isEmpty());
        QCOMPARE(failures.size(), 2);
    }

    void saves_asked_for_in_one_turn_are_written_once_on_the_next() {
        ConfigStore store(path());
        store.load();
        // No event is handled between these requests, so they fall together into one write that
        // takes the last value, 7.
        for (int seconds = 5; seconds <= 7; ++seconds) {
            store.data()["interval"] = seconds;
            store.request_save();
        }
        QVERIFY(store.save_pending());
        // Nothing may be written yet; the write needs the event loop to run.
        QVERIFY(!QFile::exists(path()));
        QVERIFY(wait_for_saves(store));
        QCOMPARE_JSON(Json::parse(read_file(path()).toStdString())["interval"], Json(7));
    }

    void a_save_asked_for_without_a_change_leaves_the_file_alone() {
        // Laid out unlike a save of the program and without most keys, so any rewrite would show
        // in the bytes.
        const QByteArray by_hand =
            R"({"stocks": ["sh600577"], "windows": {"sh600577|price": {"open": true}}})";
        QVERIFY(write_file(path(), by_hand));
        ConfigStore store(path());
        store.load();
        // The defaults filled in by the load do not count as a change.
        QVERIFY(!store.unsaved());
        store.set_window_open("sh600577|price", true);  // as the file already says
        store.request_save();
        QVERIFY(wait_for_saves(store));
        QCOMPARE(read_file(path()), by_hand);

        store.set(settings::interval, 9);
        // An actual change marks the store at once, before a save is asked for; the mark goes when
        // the write is done.
        QVERIFY(store.unsaved());
        store.request_save();
        QVERIFY(wait_for_saves(store));
        QVERIFY(!store.unsaved());
        QCOMPARE_JSON(Json::parse(read_file(path()).toStdString())["interval"], Json(9));
    }

    void a_pending_save_is_written_when_the_store_goes() {
        {
            // The inner block ends the store's life before the event loop gets a turn, so only its
            // destructor can write the pending change.
            ConfigStore store(path());
            store.load();
            store.set(settings::interval, 9);
            store.request_save();
            // Still deferred at this point, which leaves the write to the end of the block.
            QVERIFY(!QFile::exists(path()));
        }
        QCOMPARE_JSON(Json::parse(read_file(path()).toStdString())["interval"], Json(9));
    }

    void a_good_file_is_not_kept_aside() {
        QVERIFY(write_file(path(), "{\"interval\": 5}"));
        ConfigStore store(path());
        store.load();
        QVERIFY(store.save());
        QVERIFY(!QFile::exists(path() + ".bad"));
    }

    void values_of_the_wrong_type_read_as_defaults() {
        QVERIFY(write_file(
            path(),
            "{\"interval\": \"abc\", \"stocks\": 5, \"windows\": [], \"style\": \"red\",\n"
            "                       \"hotkey\": 3, \"autostart\": \"yes\", "
            "\"boss_key_hide_main\": 0}"));
        ConfigStore store(path());
        store.load();
        QCOMPARE(store.get(settings::interval), 4);
        QCOMPARE(store.get(settings::hotkey), QString("Alt+`"));
        QCOMPARE(store.get(settings::autostart), false);
        // The stored 0 is not taken for false: a truth value has to be written as one, else the
        // default, true, applies.
        QCOMPARE(store.get(settings::boss_key_hide_main), true);
        QCOMPARE(store.stocks(), QStringList());
        // The list in place of the window records reads as no records at all.
        QVERIFY(store.open_window_keys().isEmpty());
        QCOMPARE(store.style(), default_float_style());

        // Written through the typed setters, each key holds its own type again.
        store.set_stocks({"sh600577"}, [](const QString&) { return true; });
        store.set_window_open("sh600577|price", true);
        store.set_style(default_float_style());
        QCOMPARE_JSON(store.data()["stocks"], Json::array({"sh600577"}));
        // The setter puts an object where the list was, since a list cannot hold a record under a
        // key.
        QCOMPARE_JSON(store.data()["windows"], (Json{{"sh600577|price", {{"open", true}}}}));
        QCOMPARE_JSON(store.data()["style"], DEFAULT_STYLE);
    }

    void typed_readers_take_what_fits() {
        QVERIFY(
            write_file(path(), "{\"interval\": 7.9, \"stocks\": [\"sh600577\", 1, \"sz000001\"]}"));
        ConfigStore store(path());
        store.load();
        // Fractions are cut off, not rounded: 7.9 gives 7.
        QCOMPARE(store.get(settings::interval), 7);
        // Only the entry that is no text is passed over; the ones after it are still read.
        QCOMPARE(store.stocks(), QStringList({"sh600577", "sz000001"}));
    }

    void numbers_are_read_within_the_ranges_the_program_offers_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("font_size");
        QTest::addColumn<int>("alpha");
        QTest::newRow("inside")
            << QByteArray("{\"interval\": 7, \"style\": {\"font_size\": 12, \"alpha\": 30}}") << 7
            << 12 << 30;
        // Brought up to the lower limits: 0 gives an interval of 1, size 2 gives 6, and alpha -4
        // gives 0.
        QTest::newRow("below")
            << QByteArray("{\"interval\": 0, \"style\": {\"font_size\": 2, \"alpha\": -4}}") << 1
            << 6 << 0;
        // The panel offers up to a minute; a longer interval written by hand stays.
        QTest::newRow("above")
            << QByteArray("{\"interval\": 600, \"style\": {\"font_size\": 99, \"alpha\": 250}}")
            << 600 << 32 << 100;
        // Digits in quotes are not converted: each value falls back to its default, 4, 10 and 60.
        QTest::newRow("texts")
            << QByteArray(
                   "{\"interval\": \"9\", \"style\": {\"font_size\": \"9\", \"alpha\": \"9\"}}")
            << 4 << 10 << 60;
    }
    void numbers_are_read_within_the_ranges_the_program_offers() {
        QFETCH(QByteArray, document);
        QFETCH(int, interval);
        QFETCH(int, font_size);
        QFETCH(int, alpha);
        QVERIFY(write_file(path(), document));
        ConfigStore store(path());
        store.load();
        // The limits hold in the values returned; the file keeps its numbers until a save.
        QCOMPARE(store.get(settings::interval), interval);
        QCOMPARE(store.style().font_size, font_size);
        QCOMPARE(store.style().alpha, alpha);
        // Reading leaves the file as it is.
        QCOMPARE(read_file(path()), document);
    }

    void the_style_is_written_field_by_field_and_keeps_unknown_fields() {
        QVERIFY(write_file(path(), "{\"style\": {\"shadow\": 1, \"color\": \"#FF0000\"}}"));
        ConfigStore store(path());
        store.load();
        // A copy of the style: changing it has no effect on the store until set_style.
        FloatStyle style = store.style();
        QCOMPARE(style.color, QString("#FF0000"));
        style.font_family = "宋体";
        style.alpha = 35;
        store.set_style(style);
        QCOMPARE(store.style(), style);
        // Fields missing from the file are filled in and put in their fixed order, and the unknown
        // one follows them.
        QCOMPARE(keys_of(store.data()["style"]),
                 QStringList({"font_family", "font_size", "color", "alpha", "shadow"}));
    }

    void window_records_read_and_written_by_key_text() {
        QVERIFY(write_file(path(),
                           "{\"windows\": {\"a|price\": {\"open\": true, \"x\": 5, \"y\": 6},"
                           " \"b|price\": {\"open\": false, \"x\": 1.5, \"y\": 2},"
                           " \"c|price\": 3, \"d|price\": {\"open\": true}}}"));
        ConfigStore store(path());
        store.load();
        // Only records that say they are open are listed, in the order of the file; the bare
        // number under c is skipped.
        QCOMPARE(store.open_window_keys(), QStringList({"a|price", "d|price"}));
        QCOMPARE(store.window_record("a|price").position, std::optional<QPoint>(QPoint(5, 6)));
        // A coordinate that is no whole number places the window nowhere.
        QVERIFY(!store.window_record("b|price").position);
        QVERIFY(!store.window_record("c|price").open);
        // An unknown key reads as a closed window rather than as an error.
        QVERIFY(!store.window_record("missing").open);

        // The record was the number 3 and becomes an object with the position alone; moving a
        // window does not mark it open.
        store.set_window_position("c|price", QPoint(-3, 4));
        store.set_window_open("e|price", true);
        QCOMPARE_JSON(store.data()["windows"]["c|price"], (Json{{"x", -3}, {"y", 4}}));
        // New records go to the end, so the order of the existing ones is stable.
        QCOMPARE(keys_of(store.data()["windows"]).last(), QString("e|price"));

        // The caller decides by the key's text which records go. Of the five from a to e only the
        // first matches, which leaves four.
        store.remove_window_records([](const QString& text) { return text.startsWith('a'); });
        QVERIFY(!store.data()["windows"].contains("a|price"));
        QCOMPARE(store.data()["windows"].size(), std::size_t{4});
    }

    void the_watch_list_keeps_entries_it_never_listed() {
        QVERIFY(write_file(path(), "{\"stocks\": [\"sh600577\", 7, \"note\", \"sz000001\"]}"));
        ConfigStore store(path());
        store.load();
        QCOMPARE(store.stocks(), QStringList({"sh600577", "note", "sz000001"}));
        // The function tells which entries the caller was able to list; only those may be dropped
        // by their absence from the new list.
        store.set_stocks({"sz000001", "bj830799"},
                         [](const QString& entry) { return entry.startsWith('s'); });
        // The new list comes first. The number 7 and "note" follow because the function does not
        // claim them, while sh600577 is claimed and missing, so it is gone.
        QCOMPARE_JSON(store.data()["stocks"], Json::array({"sz000001", "bj830799", 7, "note"}));
    }

    void settings_are_typed_and_the_caller_saves() {
        ConfigStore store(path());
        store.load();
        // The setter brings the value into range as the reader does, so the file gets 1 and not 0.
        store.set(settings::interval, 0);
        store.set(settings::hotkey, "Ctrl+K");
        store.set(settings::boss_key_hide_main, false);
        store.set_program_settings({true, true});
        // Setters change memory only; nothing reaches the disk until a save.
        QVERIFY(!QFile::exists(path()));
        QCOMPARE(store.get(settings::interval), 1);
        QCOMPARE(store.program_settings(), (ProgramSettings{true, true}));
        QVERIFY(store.save());
        const Json saved = Json::parse(read_file(path()).toStdString());
        QCOMPARE_JSON(saved["interval"], Json(1));
        QCOMPARE_JSON(saved["hotkey"], Json("Ctrl+K"));
        QCOMPARE_JSON(saved["boss_key_hide_main"], Json(false));
        QCOMPARE_JSON(saved["autostart"], Json(true));
        QCOMPARE_JSON(saved["start_minimized"], Json(true));
    }

    // The quote source is written only when it is not automatic, so files that never chose
    // one keep their bytes; an unknown text reads as automatic.
    void quote_source_is_written_only_when_chosen() {
        QVERIFY(write_file(path(), "{\"quote_source\": \"both\", \"interval\": 3}"));
        ConfigStore store(path());
        store.load();
        QCOMPARE(store.get(settings::quote_source), QuoteSourceChoice::Automatic);
        // Gives null when the key is absent, so that one comparison covers both the written texts
        // and the missing key.
        const auto saved_source = [&] {
            const Json saved = Json::parse(read_file(path()).toStdString());
            return saved.contains("quote_source") ? saved["quote_source"] : Json();
        };
        for (const auto& [choice, text] :
             {std::pair{QuoteSourceChoice::SecondOnly, Json("secondary")},
              std::pair{QuoteSourceChoice::FirstOnly, Json("primary")},
              std::pair{QuoteSourceChoice::Automatic, Json()}}) {
            // The automatic choice comes last in the loop: it has to remove a key that the choices
            // before it wrote.
            store.set_program_settings({false, false, choice});
            QVERIFY(store.save());
            QCOMPARE_JSON(saved_source(), text);
            QCOMPARE(store.program_settings().quote_source, choice);
        }
    }

    void a_failed_save_keeps_the_previous_file() {
        QVERIFY(write_file(path(), "{\"interval\": 5}"));
        ConfigStore store(path());
        store.load();
        // Changed in memory before the failing save, to see that the failure does not take the
        // change back.
        store.data()["interval"] = 6;

        QVERIFY(QDir().mkpath(_dir.filePath("config.json.tmp/blocker")));  // cannot be written
        QVERIFY(!store.save());
        QCOMPARE(store.last_save_error(), QStringLiteral("无法写入文件（可能没有权限）"));
        QCOMPARE(read_file(path()), QByteArray("{\"interval\": 5}"));
        // The change is still held after the failure, and so the later save can write it.
        QCOMPARE(store.get(settings::interval), 6);
        QDir(_dir.filePath("config.json.tmp")).removeRecursively();
        QVERIFY(store.save());
        QCOMPARE_JSON(Json::parse(read_file(path()).toStdString())["interval"], Json(6));
    }

    // A folder where the file should be is no damaged file: it is neither moved nor said to
    // be, and the failure to save over it is told in the user's words.
    void a_folder_in_place_of_the_file_is_left_alone() {
        QVERIFY(QDir().mkpath(_dir.filePath("config.json/inside")));  // a folder cannot be replaced
        ConfigStore store(path());
        store.load();
        // A separate outcome, so that the user is not told of a damaged file.
        QCOMPARE(store.load_outcome(), ConfigStore::LoadOutcome::not_a_file);
        QVERIFY(!QFile::exists(path() + ".bad"));
        QVERIFY(!store.save());
        QCOMPARE(store.last_save_error(), QStringLiteral("同名的文件夹占着位置"));
        // The temporary file is cleared away even though it could not be put in place.
        QVERIFY(!QFile::exists(_dir.filePath("config.json.tmp")));
    }

    void config_dir_follows_appdata_then_xdg() {
        ScopedEnv appdata("APPDATA", _dir.filePath("appdata").toUtf8());
        QCOMPARE(config_dir(), _dir.filePath("appdata/Vessamo"));
        // Asking for the folder also creates it, so callers can write into it straight away.
        QVERIFY(QFileInfo(_dir.filePath("appdata/Vessamo")).isDir());

#ifdef Q_OS_WIN
        QSKIP("XDG_CONFIG_HOME is a rule of Linux desktops");
#endif
        // XDG_CONFIG_HOME gets its turn only with APPDATA out of the way, which is looked at
        // first.
        ScopedEnv no_appdata("APPDATA", QByteArray());
        ScopedEnv xdg("XDG_CONFIG_HOME", _dir.filePath("xdg").toUtf8());
        QCOMPARE(config_dir(), _dir.filePath("xdg/Vessamo"));
    }

    void config_dir_falls_back_to_the_home_folder() {
#ifdef Q_OS_WIN
        QSKIP("Windows always sets APPDATA; the home folder fallback follows HOME, a Unix rule");
#endif
        // A plain file cannot have a folder beneath it, so the first choice exists but cannot be
        // used.
        QVERIFY(write_file(_dir.filePath("blocked"), "a file where a folder should go"));
        ScopedEnv appdata("APPDATA", _dir.filePath("blocked").toUtf8());
        ScopedEnv home("HOME", _dir.filePath("home").toUtf8());
        // The home folder itself must be there; the fallback adds only its own folder beneath it.
        QDir().mkpath(_dir.filePath("home"));
        // The fallback folder has another name, in lower case and with a dot in front.
        QCOMPARE(config_dir(), _dir.filePath("home/.vessamo"));
    }

    void legacy_file_is_copied_once_and_never_over_an_existing_one() {
        const QString legacy = _dir.filePath("legacy");
        const QString target = _dir.filePath("target");
        QDir().mkpath(legacy);
        QDir().mkpath(target);
        QVERIFY(write_file(legacy + "/config.json", "old"));
        QFile::setPermissions(legacy + "/config.json", QFile::ReadOwner | QFile::WriteOwner);
        // A fixed time, so that the moment of copying cannot be mistaken for it.
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1700000000);
        {
            // The file must be open for its time to be set, and the block closes it before the
            // copy is made.
            QFile file(legacy + "/config.json");
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        migrate_legacy(legacy, target);
        QCOMPARE(read_file(target + "/config.json"), QByteArray("old"));
        // The copy carries over the time of the original along with its bytes.
        QCOMPARE(QFileInfo(target + "/config.json").lastModified(), stamp);

        QVERIFY(write_file(legacy + "/config.json", "newer"));
        // The target exists by now, so even a newer legacy file must not replace it.
        migrate_legacy(legacy, target);
        QCOMPARE(read_file(target + "/config.json"), QByteArray("old"));

        // The same folder under two names: nothing happens.
        migrate_legacy(target + "/../target", target);
        QCOMPARE(read_file(target + "/config.json"), QByteArray("old"));
        // Neither folder exists; the call only has to return without failing.
        migrate_legacy(_dir.filePath("missing"), _dir.filePath("elsewhere"));
    }
};

// Deferred saves and signals need an event loop but no windows, so the application without a GUI
// is enough.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
