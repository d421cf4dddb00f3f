/*
 * Tests the file that keeps the last quotes between runs, first as bytes written and read back,
 * then through QuoteCacheKeeper. Reading either gives a whole cache or nothing, except that single
 * broken quotes are dropped. The keeper listens to the monitor's refreshed signal, which the tests
 * emit themselves with chosen times, so neither a network nor waiting is needed. A file path per
 * test function keeps the cases apart.
 */
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "market/monitor.h"
#include "market/quote_cache.h"
#include "market/quote_fetcher.h"
#include "support/files.h"

namespace {

// A fixed time in UTC. The 250 milliseconds make the comparison after reading fail if the file
// kept whole seconds only.
const QDateTime REPLIED(QDate(2024, 1, 5), QTime(6, 59, 58, 250), Qt::UTC);

Quote quote_of(const QString& code, const QString& name, const QString& price) {
    // The values follow the order of Quote's members. With a price of 10.00 they fit together:
    // 10.00 - 9.50 = 0.50, and 0.50 / 9.50 is 5.26 %.
    return Quote{code,
                 name,
                 price,
                 QStringLiteral("9.50"),
                 QStringLiteral("9.60"),
                 QStringLiteral("20240105145958"),
                 QStringLiteral("0.50"),
                 QStringLiteral("5.26")};
}

// What the cache keeps of a quote: the shown values and the time, not the open or the
// previous close.
Quote as_kept(Quote quote) {
    // The quote was passed by value, so clearing these leaves the caller's unchanged.
    quote.prev_close.clear();
    quote.open.clear();
    return quote;
}

QuoteSnapshot two_stocks() {
    QuoteSnapshot quotes;
    quotes.insert(quote_of(QStringLiteral("sh600519"), QStringLiteral("贵州茅台"),
                           QStringLiteral("1700.00")));
    quotes.insert(
        quote_of(QStringLiteral("sz000001"), QStringLiteral("平安银行"), QStringLiteral("10.00")));
    return quotes;
}

// Gives what a read should return for a written snapshot, in the same order. Comparing with the
// original would fail on the two cleared members.
QuoteSnapshot kept(const QuoteSnapshot& quotes) {
    QuoteSnapshot result;
    for (const Quote& quote : quotes) {
        result.insert(as_kept(quote));
    }
    return result;
}

}  // namespace

class TestQuoteCache final : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _path;

private slots:
    void init() {
        // Named after the running test function. The directory is shared by all tests, and the
        // keeper test needs to start without a file; rows of one data table simply overwrite the
        // same one.
        _path = QDir(_dir.path())
                    .filePath(QTest::currentTestFunction() + QStringLiteral("-quotes.json"));
    }

    void what_is_written_reads_back_in_order() {
        QVERIFY(write_file(_path, quote_cache_bytes({two_stocks(), REPLIED})));
        const std::optional<CachedQuotes> read = read_quote_cache(_path);
        QVERIFY(read);
        QCOMPARE(read->replied_at, REPLIED);
        QVERIFY(read->quotes == kept(two_stocks()));
    }

    void a_damaged_or_foreign_file_is_no_cache_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The rows below mostly start from these valid bytes and spoil one thing each, so a
        // refusal can be traced to that thing.
        const QByteArray good = quote_cache_bytes({two_stocks(), REPLIED});
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut off") << good.left(good.size() / 2);
        QTest::newRow("not json") << QByteArray("\x89PNG\r\n");
        // Valid JSON and even an object, but without the members of a cache, so parsing alone is
        // not enough to accept a file.
        QTest::newRow("a configuration") << QByteArray(R"({"stocks": ["sh600519"]})");
        QTest::newRow("a list") << QByteArray(R"([1, 2])");
        QByteArray newer = good;
        // The replacement depends on the exact spelling and spacing of the written JSON. If the
        // writer's layout changes it replaces nothing, the file stays valid and the row fails; the
        // same holds for the edits below.
        newer.replace("\"version\": 1", "\"version\": 2");
        QTest::newRow("a later format") << newer;
        QByteArray no_time = good;
        no_time.replace("\"replied_at\": \"2024", "\"replied_at\": \"x024");
        QTest::newRow("no reply time") << no_time;
        QByteArray quotes_not_a_list = good;
        // The extra opening brace here and the one appended below balance each other, so the text
        // still parses as JSON and has to be refused for its content.
        quotes_not_a_list.replace("\"quotes\": [", "\"quotes\": {\"a\": [");
        quotes_not_a_list.append('}');
        QTest::newRow("quotes of another type") << quotes_not_a_list;
        // A reader that recurses once per bracket could run out of stack here; the file has to be
        // refused like any other.
        QTest::newRow("deeply nested") << QByteArray(100000, '[');
    }
    void a_damaged_or_foreign_file_is_no_cache() {
        QFETCH(QByteArray, bytes);
        QVERIFY(write_file(_path, bytes));
        QCOMPARE(read_quote_cache(_path).has_value(), false);
    }

    void broken_records_are_left_out() {
        QByteArray bytes = quote_cache_bytes({two_stocks(), REPLIED});
        // A code that is a number spoils just its own record; the other quote is still read.
        bytes.replace("\"code\": \"sz000001\"", "\"code\": 1");
        QVERIFY(write_file(_path, bytes));
        const std::optional<CachedQuotes> read = read_quote_cache(_path);
        QVERIFY(read);
        QCOMPARE(read->quotes.codes(), QStringList{"sh600519"});
    }

    // Written after a reply when the last write is a minute old, and at the end with the
    // newest reply; never from a start without a reply.
    void the_keeper_writes_at_most_once_a_minute_and_at_the_end() {
        QuoteFetcher fetcher;
        QuoteMonitor monitor(&fetcher);
        // Set before any quotes are shown, because the monitor takes only quotes of its own codes
        // from a cache.
        monitor.set_codes({"sh600519", "sz000001"});
        QuoteCacheKeeper keeper(_path, monitor);
        // Dereferences the result without a check, so it may be called only once the file exists.
        const auto replied_at = [this] { return read_quote_cache(_path)->replied_at; };

        monitor.show_cached(two_stocks(), REPLIED);
        // Quotes shown from a cache are not a reply. Writing them back would add nothing new, so
        // no file appears even on a direct request.
        keeper.write_now();
        QVERIFY(!QFileInfo::exists(_path));

        const QDateTime first = REPLIED.addDays(3);
        // The first reply is written at once, as there is no earlier write to wait for.
        emit monitor.refreshed(first, true);
        QCOMPARE(replied_at(), first);
        emit monitor.refreshed(first.addSecs(59), true);
        QCOMPARE(replied_at(), first);
        // The limit is inclusive: 59 seconds were too few, exactly 60 are enough. The minute then
        // counts from this write, so the reply four seconds later is held back.
        emit monitor.refreshed(first.addSecs(60), true);
        QCOMPARE(replied_at(), first.addSecs(60));
        emit monitor.refreshed(first.addSecs(64), true);
        QCOMPARE(replied_at(), first.addSecs(60));

        keeper.write_now();
        // write_now ignores the minute and stores the reply that was held back, first + 64 s,
        // which would otherwise be lost at the end.
        QCOMPARE(replied_at(), first.addSecs(64));
        QVERIFY(read_quote_cache(_path)->quotes == kept(two_stocks()));
        QVERIFY(!QFileInfo::exists(_path + QStringLiteral(".tmp")));
    }

    // A damaged file shows nothing, and the next write replaces it.
    void the_keeper_shows_what_it_kept_and_replaces_a_damaged_file() {
        QuoteFetcher fetcher;
        QuoteMonitor monitor(&fetcher);
        monitor.set_codes({"sh600519"});
        QSignalSpy shown(&monitor, &QuoteMonitor::cached_shown);
        QuoteCacheKeeper keeper(_path, monitor);

        // Starts like a cache but is never closed, as after an interrupted write.
        QVERIFY(write_file(_path, "{\"format\": \"lanmoor-quotes\""));
        keeper.show_kept();
        QCOMPARE(shown.size(), 0);
        QVERIFY(monitor.quotes().empty());

        QVERIFY(write_file(_path, quote_cache_bytes({two_stocks(), REPLIED})));
        keeper.show_kept();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().first().toDateTime(), REPLIED);
        // The file holds two stocks, but the monitor has been given one code, so the other is not
        // shown.
        QCOMPARE(monitor.quotes().codes(), QStringList{"sh600519"});

        QVERIFY(write_file(_path, "garbage"));
        // The damaged file doesn't block the keeper: this is its first reply, so it writes at once
        // over what is there.
        emit monitor.refreshed(REPLIED.addDays(1), true);
        QCOMPARE(read_quote_cache(_path)->replied_at, REPLIED.addDays(1));
    }
};

QTEST_GUILESS_MAIN(TestQuoteCache)
#include "test_quote_cache.moc"
