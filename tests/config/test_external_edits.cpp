#include <QDir>
#include <QFile>
#include <QPoint>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "config/file_watch.h"
#include "config/store.h"
#include "support/files.h"

namespace {

const QByteArray DOCUMENT =
    R"({"stocks": ["sh600577"], "interval": 4, "aliases": {"sh600577": "甲"}})";

// How long a change takes to be noticed, with room for a busy machine.
constexpr int NOTICE_MS = 5000;
// How long an unreadable file takes to be judged: noticed, then found standing still.
constexpr int SETTLED_MS = NOTICE_MS + ConfigStore::EDIT_SETTLE_MS;

// Written as an editor that saves through a new file does: the watched file is replaced.
bool replace_file(const QString& path, const QByteArray& bytes) {
    const QString next = path + QStringLiteral(".editor");
    return write_file(next, bytes) && QFile::remove(path) && QFile::rename(next, path);
}

QList<Key> keys_of(const QSignalSpy& spy) {
    QList<Key> keys;
    for (const QList<QVariant>& arguments : spy) {
        keys.append(arguments.at(0).value<Key>());
    }
    return keys;
}

}  // namespace

class TestExternalEdits final : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString path() const { return _dir.filePath("config.json"); }

private slots:
    void init() {
        QDir(_dir.path()).removeRecursively();
        QVERIFY(write_file(path(), DOCUMENT));
    }

    // Applied at once through the same reader as at the start, each changed key announced;
    // the state never written (hidden) stays, and the next save keeps the edit.
    void an_edit_is_applied_and_announced_key_by_key() {
        ConfigStore store(path());
        store.load();
        store.set(settings::hidden, true);
        store.follow_external_edits();
        QSignalSpy changes(&store, &ConfigStore::changed);

        QVERIFY(write_file(path(), R"({"stocks": ["sh600577", "sz000001"], "interval": 0,
                                      "aliases": {"sh600577": "甲"}, "zeta": 1})"));
        QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), NOTICE_MS);
        QCOMPARE(keys_of(changes), (QList<Key>{Key::stocks, Key::interval}));
        QCOMPARE(store.stocks(), (QStringList{"sh600577", "sz000001"}));
        QCOMPARE(store.get(settings::interval), 1);  // brought into range, as at the start
        QVERIFY(store.get(settings::hidden));

        QVERIFY(store.save());
        const Json saved = read_json(path());
        QVERIFY(saved["stocks"] == Json({"sh600577", "sz000001"}));
        QVERIFY(saved["zeta"] == 1);

        // Also when the editor replaces the file rather than writing into it.
        changes.clear();
        QVERIFY(replace_file(path(), R"({"stocks": []})"));
        QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), NOTICE_MS);
        QVERIFY(keys_of(changes).contains(Key::stocks));
        QVERIFY(store.stocks().isEmpty());
    }

    // Saves of the program are no edits; an edit that lands just before a save is taken, not
    // written over.
    void own_saves_are_no_edits_and_a_save_takes_a_fresh_edit_first() {
        ConfigStore store(path());
        store.load();
        store.follow_external_edits();
        QSignalSpy changes(&store, &ConfigStore::changed);
        store.set(settings::interval, 9);
        QVERIFY(store.save());
        QVERIFY(store.save());
        QTest::qWait(FileWatch::SETTLE_MS * 3);
        QCOMPARE(keys_of(changes), QList<Key>{Key::interval});

        changes.clear();
        QVERIFY(write_file(path(), R"({"stocks": ["sh600519"]})"));
        QVERIFY(store.save());
        QCOMPARE(keys_of(changes), (QList<Key>{Key::stocks, Key::interval, Key::aliases}));
        QVERIFY(read_json(path())["stocks"] == Json({"sh600519"}));
    }

    // Not applied, kept as config.json.bad and told, and the file written back at once: an end
    // by a crash or a power cut would otherwise find no configuration at all.
    void an_unreadable_edit_is_kept_aside_told_and_written_over() {
        ConfigStore store(path());
        store.load();
        store.follow_external_edits();
        QSignalSpy changes(&store, &ConfigStore::changed);
        QSignalSpy unreadable(&store, &ConfigStore::external_edit_unreadable);

        QVERIFY(write_file(path(), "{\"stocks\": [\"sh600519\""));
        QTRY_COMPARE_WITH_TIMEOUT(unreadable.size(), 1, SETTLED_MS);
        QCOMPARE(read_file(path() + ".bad"), QByteArray("{\"stocks\": [\"sh600519\""));
        QVERIFY(changes.isEmpty());
        QCOMPARE(store.stocks(), QStringList{"sh600577"});
        QVERIFY(json_member(read_json(path()), "stocks") == Json({"sh600577"}));
        QVERIFY(!store.unsaved());

        // A later one keeps the earlier copy.
        QVERIFY(write_file(path(), "second"));
        QTRY_COMPARE_WITH_TIMEOUT(unreadable.size(), 2, SETTLED_MS);
        QCOMPARE(read_file(path() + ".bad"), QByteArray("second"));
        QCOMPARE(read_file(path() + ".bad.1"), QByteArray("{\"stocks\": [\"sh600519\""));
        QVERIFY(json_member(read_json(path()), "stocks") == Json({"sh600577"}));
    }

    // Some editors empty the file, pause and then write; others write in parts. The file is
    // neither written over nor kept aside meanwhile, and the program's own change waits too.
    void an_empty_or_half_written_file_is_an_edit_in_progress() {
        ConfigStore store(path());
        store.load();
        store.follow_external_edits();
        QSignalSpy unreadable(&store, &ConfigStore::external_edit_unreadable);
        store.set(settings::interval, 9);

        for (const QByteArray& meanwhile : {QByteArray(), QByteArray("{\"stocks\": [\"sz0")}) {
            QVERIFY(write_file(path(), meanwhile));
            QVERIFY(store.save());
            QCOMPARE(read_file(path()), meanwhile);
            QVERIFY(!QFile::exists(path() + ".bad"));
        }
        QVERIFY(write_file(path(), R"({"stocks": ["sz000001"], "interval": 4})"));
        QVERIFY(store.save());
        QCOMPARE(store.stocks(), QStringList{"sz000001"});
        QCOMPARE(store.get(settings::interval), 9);
        const Json saved = read_json(path());
        QVERIFY(saved["stocks"] == Json({"sz000001"}) && saved["interval"] == 9);
        QVERIFY(unreadable.isEmpty());
        QVERIFY(!QFile::exists(path() + ".bad"));
    }

    // The end of a run cannot wait for an edit that is still unreadable: it is judged as it
    // stands, and the program's change written after the copy is kept.
    void the_end_of_a_run_judges_an_edit_in_progress_at_once() {
        ConfigStore store(path());
        store.load();
        store.follow_external_edits();
        QSignalSpy unreadable(&store, &ConfigStore::external_edit_unreadable);
        store.set(settings::interval, 9);
        QVERIFY(write_file(path(), ""));
        QVERIFY(store.save());
        QCOMPARE(read_file(path()), QByteArray());

        store.judge_edit_in_progress();
        QCOMPARE(unreadable.size(), 1);
        QVERIFY(QFile::exists(path() + ".bad"));
        QVERIFY(json_member(read_json(path()), "interval") == 9);
    }

    // An edit saved just before the program's own save: the edit is applied, and the program's
    // change since the file was read (a stock just added) is kept over it.
    void an_edit_just_before_a_save_keeps_the_programs_change() {
        ConfigStore store(path());
        store.load();
        store.follow_external_edits();
        QSignalSpy changes(&store, &ConfigStore::changed);
        store.set_stocks({"sh600577", "sz000001"}, [](const QString&) { return true; });
        store.set_window_position("sz000001|price", QPoint(10, 20));
        changes.clear();

        QVERIFY(write_file(path(), R"({"stocks": ["sh600577"], "interval": 9,
                                      "aliases": {"sh600577": "乙"}})"));
        QVERIFY(store.save());
        QCOMPARE(keys_of(changes), (QList<Key>{Key::interval, Key::aliases}));
        QCOMPARE(store.stocks(), (QStringList{"sh600577", "sz000001"}));
        QCOMPARE(store.window_record("sz000001|price").position, std::optional(QPoint(10, 20)));
        QCOMPARE(store.get(settings::interval), 9);
        QCOMPARE(store.alias("sh600577"), std::optional<QString>("乙"));
        const Json saved = read_json(path());
        QVERIFY(saved["stocks"] == Json({"sh600577", "sz000001"}));
        QVERIFY(saved["interval"] == 9 && saved["aliases"]["sh600577"] == "乙");
        QVERIFY(saved["windows"]["sz000001|price"]["x"] == 10);
    }

    // A file that is gone holds no edit: nothing changes, and the next save writes it again.
    void a_removed_file_changes_nothing() {
        ConfigStore store(path());
        store.load();
        store.follow_external_edits();
        QSignalSpy changes(&store, &ConfigStore::changed);
        QSignalSpy unreadable(&store, &ConfigStore::external_edit_unreadable);
        QVERIFY(QFile::remove(path()));
        QTest::qWait(FileWatch::SETTLE_MS * 3);
        QVERIFY(changes.isEmpty());
        QVERIFY(unreadable.isEmpty());
        QVERIFY(store.save());
        QCOMPARE(store.stocks(), QStringList{"sh600577"});
    }
};

QTEST_GUILESS_MAIN(TestExternalEdits)
#include "test_external_edits.moc"
