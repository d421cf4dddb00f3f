#include <QDir>
#include <QFile>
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
        QFile::remove(path() + ".bad");
        QVERIFY(write_file(path(), DOCUMENT));
    }

    // Applied at once through the same reader as at the start, each changed key announced, and
    // the next save keeps the edit.
    void an_edit_is_applied_and_announced_key_by_key() {
        ConfigStore store(path());
        store.load();
        store.follow_external_edits();
        QSignalSpy changes(&store, &ConfigStore::changed);

        QVERIFY(write_file(path(), R"({"stocks": ["sh600577", "sz000001"], "interval": 0,
                                      "aliases": {"sh600577": "甲"}, "zeta": 1})"));
        QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), NOTICE_MS);
        QCOMPARE(keys_of(changes), (QList<Key>{Key::stocks, Key::interval}));
        QCOMPARE(store.stocks(), (QStringList{"sh600577", "sz000001"}));
        QCOMPARE(store.get(settings::interval), 1);  // brought into range, as at the start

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

    // Not applied, kept as config.json.bad before anything is written again, and told.
    void an_unreadable_edit_is_kept_aside_and_told() {
        ConfigStore store(path());
        store.load();
        store.follow_external_edits();
        QSignalSpy changes(&store, &ConfigStore::changed);
        QSignalSpy unreadable(&store, &ConfigStore::external_edit_unreadable);

        QVERIFY(write_file(path(), "{\"stocks\": [\"sh600519\""));
        QTRY_COMPARE_WITH_TIMEOUT(unreadable.size(), 1, NOTICE_MS);
        QCOMPARE(read_file(path() + ".bad"), QByteArray("{\"stocks\": [\"sh600519\""));
        QVERIFY(changes.isEmpty());
        QCOMPARE(store.stocks(), QStringList{"sh600577"});

        QVERIFY(store.save());
        QVERIFY(read_json(path())["stocks"] == Json({"sh600577"}));
        QTest::qWait(FileWatch::SETTLE_MS * 3);
        QCOMPARE(unreadable.size(), 1);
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
