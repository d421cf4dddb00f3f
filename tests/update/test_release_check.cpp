/*
 * Checks how a release record is parsed, serialized, fetched over HTTP and kept in a cache file.
 * The request tests build a ReleaseCheck from an address and the cache path, call start(), and
 * then ask record() for the fetched record, the kept one or nothing. The parsing and address tests
 * call the free functions directly with table rows. All tests share one temporary directory, so
 * the cache file is removed before each, and a test that needs a kept record writes it before
 * building its ReleaseCheck.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/files.h"
#include "support/scoped_env.h"
#include "support/static_http_server.h"
#include "update/release_check.h"

// Lets a test table column hold an optional record. The macro specializes a Qt template, so it has
// to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<ReleaseRecord>)

namespace {

// The blanks around the version and the line break that ends the note are deliberate: they show
// that fields are trimmed.
const QByteArray RECORD =
    "{\"version\": \" 1.2.0 \", \"download_url\": \"https://example.com/lanmoor-1.2.0.zip\",\n     "
    "   \"note\": \"修复若干问题\\n\"}";
const ReleaseRecord PARSED{"1.2.0", "https://example.com/lanmoor-1.2.0.zip", "修复若干问题"};

}  // namespace

class TestReleaseCheck : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString cache_path() const { return _dir.filePath(RELEASE_CACHE_FILE_NAME); }

private slots:
    // Qt Test runs this before every test function and every table row, so a record kept by one
    // row cannot answer for the next.
    void init() {
        QVERIFY(_dir.isValid());
        // The result is ignored because remove() also returns false when there is no file, which
        // is the state wanted here.
        QFile::remove(cache_path());
    }

    // Any JSON object gives a record, with unusable fields left empty; everything else gives no
    // record at all. The two outcomes differ: "{}" expects an empty ReleaseRecord, not an empty
    // optional.
    void parse_release_record_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<ReleaseRecord>>("expected");
        QTest::newRow("fields trimmed") << RECORD << std::optional(PARSED);
        QTest::newRow("missing fields read as empty")
            << QByteArray("{\"version\": \"1.1\"}") << std::optional(ReleaseRecord{"1.1", "", ""});
        // The version here is the number 1.1, not a text, so it is expected as "" and not
        // converted to "1.1".
        QTest::newRow("a field that is not a text reads as empty")
            << QByteArray("{\"version\": 1.1, \"note\": null, \"download_url\": [\"x\"]}")
            << std::optional(ReleaseRecord{});
        QTest::newRow("empty object") << QByteArray("{}") << std::optional(ReleaseRecord{});
        // The object inside is usable by itself; the row expects nothing because the top level is
        // an array.
        QTest::newRow("array") << QByteArray("[{\"version\": \"9\"}]")
                               << std::optional<ReleaseRecord>();
        QTest::newRow("text") << QByteArray("\"9.9.9\"") << std::optional<ReleaseRecord>();
        QTest::newRow("damaged") << QByteArray("{\"version\": \"9.9")
                                 << std::optional<ReleaseRecord>();
        QTest::newRow("empty") << QByteArray() << std::optional<ReleaseRecord>();
        // The byte 0xFF never occurs in UTF-8. The backslash after it also ends the hex escape in
        // the C++ literal.
        QTest::newRow("invalid UTF-8")
            << QByteArray("{\"version\": \"\xff\"}") << std::optional<ReleaseRecord>();
    }
    void parse_release_record() {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<ReleaseRecord>, expected);
        // The leading :: is needed, since the test method of the same name hides the free
        // function.
        QVERIFY(::parse_release_record(bytes) == expected);
    }

    void serialized_record_reads_back() {
        // Comparing an optional with a plain record is false when the optional is empty, so a
        // failed parse fails here too.
        QVERIFY(::parse_release_record(serialize_release_record(PARSED)) == PARSED);
    }

    // A default QUrl stands for "no address". Only http and https addresses with a host get
    // through, after blanks around them are dropped.
    void release_address_data() {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QUrl>("expected");
        QTest::newRow("http") << QByteArray("http://127.0.0.1:8080/release.json")
                              << QUrl("http://127.0.0.1:8080/release.json");
        QTest::newRow("https, blanks around")
            << QByteArray(" https://example.com/r.json ") << QUrl("https://example.com/r.json");
        QTest::newRow("set but empty turns the check off") << QByteArray("") << QUrl();
        QTest::newRow("a local file is not asked") << QByteArray("file:///etc/passwd") << QUrl();
        QTest::newRow("no host") << QByteArray("http://") << QUrl();
        QTest::newRow("not an address") << QByteArray("release.json") << QUrl();
    }
    void release_address() {
        QFETCH(QByteArray, environment);
        QFETCH(QUrl, expected);
        // Has to be set before release_address() is called and stay alive until the comparison is
        // done.
        ScopedEnv env(RELEASE_URL_ENV, environment);
        QCOMPARE(::release_address(), expected);
    }

    void fetched_record_is_kept() {
        StaticHttpServer server;
        QVERIFY(server.listen());
        server.set_reply("/release.json", {200, RECORD});
        ReleaseCheck check(server.url("/release.json"), cache_path());
        check.start();
        // Nothing waits between start() and this call, so record() itself has to wait for the
        // reply.
        QVERIFY(check.record() == PARSED);
        QCOMPARE(server.requests(), QList<QString>{"/release.json"});
        // The file is parsed rather than compared byte by byte, so its layout may differ from the
        // reply's.
        QVERIFY(::parse_release_record(read_file(cache_path())) == PARSED);
    }

    // Whatever goes wrong with the request, the last good record stands in for it.
    void failed_request_falls_back_to_kept_record_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The bodies of this row and the next parse as records, so only the status can make the
        // request count as failed.
        QTest::newRow("not found") << 404 << QByteArray("{}");
        QTest::newRow("server error") << 500 << RECORD;
        QTest::newRow("damaged") << 200 << QByteArray("{\"version\":");
        QTest::newRow("not an object") << 200 << QByteArray("[]");
        // Well-formed JSON that is refused for its length alone: 10 bytes before the x's and 2
        // after them make it MAX_RECORD_BYTES + 12.
        QTest::newRow("too large") << 200
                                   << QByteArray("{\"note\": \"") +
                                          QByteArray(ReleaseCheck::MAX_RECORD_BYTES, 'x') + "\"}";
    }
    void failed_request_falls_back_to_kept_record() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Differs from RECORD in version and address, so a record taken from the refused reply
        // would be noticed.
        const ReleaseRecord kept{"1.1.0", "https://example.com/old.zip", ""};
        QVERIFY(write_file(cache_path(), serialize_release_record(kept)));
        StaticHttpServer server;
        QVERIFY(server.listen());
        server.set_reply("/release.json", {status, body});
        ReleaseCheck check(server.url("/release.json"), cache_path());
        check.start();
        QVERIFY(check.record() == kept);
        QCOMPARE(server.requests().size(), 1);
        // A failed request must also leave the file alone, or the next start would have nothing to
        // fall back on.
        QVERIFY(::parse_release_record(read_file(cache_path())) == kept);
    }

    void unreachable_server_and_no_kept_record_means_no_record() {
        QUrl address;
        {
            StaticHttpServer gone;  // its port is free again once it is destroyed
            QVERIFY(gone.listen());
            // The address is copied out while the server still lives; afterwards nothing listens
            // there and the connection fails.
            address = gone.url("/release.json");
        }
        ReleaseCheck check(address, cache_path());
        check.start();
        QVERIFY(!check.record().has_value());
    }

    void damaged_kept_record_means_no_record() {
        QVERIFY(write_file(cache_path(), "{\"version\": \"2.0"));
        // Nothing is expected to listen on port 1, so the request fails and the cut-off file is
        // the only source left.
        ReleaseCheck check(QUrl("http://127.0.0.1:1/release.json"), cache_path());
        check.start();
        QVERIFY(!check.record().has_value());
    }

    void slow_server_is_not_waited_for_and_renews_the_kept_record_later() {
        const ReleaseRecord kept{"1.1.0", "", ""};
        QVERIFY(write_file(cache_path(), serialize_release_record(kept)));
        StaticHttpServer server;
        QVERIFY(server.listen());
        // The last value makes the server hold its reply until answer_held() is called.
        server.set_reply("/release.json", {200, RECORD, "application/json", true});
        ReleaseCheck check(server.url("/release.json"), cache_path());
        check.start();
        QSignalSpy arrived(&server, &StaticHttpServer::request_received);
        QVERIFY(arrived.wait(5000));

        // The request has arrived but its reply is held, so once the limit of 50 runs out only the
        // kept record can be returned.
        QVERIFY(check.record(50) == kept);

        // The spy must exist before the reply is released, because it records only signals emitted
        // after its creation.
        QSignalSpy finished(&check, &ReleaseCheck::finished);
        server.answer_held();
        QVERIFY(finished.wait(5000));
        // The file must already be rewritten when finished is emitted; record(0) then gives the
        // new record without waiting.
        QVERIFY(::parse_release_record(read_file(cache_path())) == PARSED);
        QVERIFY(check.record(0) == PARSED);
    }

    void empty_address_asks_nothing_and_ignores_kept_record() {
        // A good record is on disk, so getting none shows that an empty address switches off the
        // fallback as well as the request.
        QVERIFY(write_file(cache_path(), RECORD));
        ReleaseCheck check(QUrl(), cache_path());
        check.start();
        QVERIFY(!check.record().has_value());
    }
};

// Runs with a QCoreApplication, which gives the event loop that networking needs without a
// display.
QTEST_GUILESS_MAIN(TestReleaseCheck)
#include "test_release_check.moc"
