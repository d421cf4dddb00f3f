/*
 * Checks SuggestionSearch from the typed text to the signal that reports on it, with real HTTP
 * requests to local servers. Environment variables point both suggestion sources at one server, so
 * the path of a request tells which source was asked. Each test starts with a fresh simulator,
 * search and pair of signal spies, asks something, waits until the spies hold one report between
 * them, and compares the report with the requests the server recorded. Where a reply has to be
 * delayed or made up byte by byte, a server with fixed replies stands in for the simulator.
 */
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "market/gbk.h"
#include "market/suggestion_fetcher.h"
#include "market/suggestion_search.h"
#include "quote_sim.h"
#include "support/scoped_env.h"
#include "support/static_http_server.h"
#include "support/test_certificates.h"
#include "support/under_wine.h"

Q_DECLARE_METATYPE(QuoteSourceChoice)
Q_DECLARE_METATYPE(SimForm)

namespace {

// The first request form as 'f', the second's as 's', of every request so far.
QString forms_of(const QList<SimRequest>& requests) {
    QString forms;
    for (const SimRequest& request : requests) {
        // Only the path prefix counts, so whatever is not under /s3/ reads as 's'. One request to
        // each source, the first asked first, gives "fs".
        forms += request.target.startsWith("/s3/") ? u'f' : u's';
    }
    return forms;
}

QStringList codes_of(const QList<Suggestion>& suggestions) {
    QStringList codes;
    for (const Suggestion& suggestion : suggestions) {
        codes << suggestion.code;
    }
    return codes;
}

}  // namespace

class TestSuggestionSearch : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QuoteSimServer> _sim;
    std::unique_ptr<ScopedEnv> _first_endpoint;
    std::unique_ptr<ScopedEnv> _second_endpoint;
    // Reaches the search through a callback over this field, so a test can set it after
    // _use_endpoint() and before it asks.
    QuoteSourceChoice _choice = QuoteSourceChoice::Automatic;
    std::unique_ptr<SuggestionSearch> _search;
    std::unique_ptr<QSignalSpy> _found;
    std::unique_ptr<QSignalSpy> _unavailable;

    // Both sources at `endpoint`, and a search that asks them.
    void _use_endpoint(const QByteArray& endpoint) {
        // Each override undone before the next, so that none restores a stale value.
        _second_endpoint.reset();
        _first_endpoint.reset();
        _first_endpoint = std::make_unique<ScopedEnv>(SUGGEST_ENDPOINT_ENV, endpoint);
        _second_endpoint = std::make_unique<ScopedEnv>(SECOND_SUGGEST_ENDPOINT_ENV, endpoint);
        // Built once both variables are set, so that the search finds them whenever it reads its
        // endpoints. New spies follow, as the old ones watch the old search.
        _search = std::make_unique<SuggestionSearch>([this] { return _choice; });
        _found = std::make_unique<QSignalSpy>(_search.get(), &SuggestionSearch::found);
        _unavailable = std::make_unique<QSignalSpy>(_search.get(), &SuggestionSearch::unavailable);
    }
    QTimer* _pause() const { return _search->findChild<QTimer*>("suggestion_pause"); }
    // The pause runs out, without waiting for it.
    void _pause_ends() {
        QVERIFY(_pause()->isActive());
        // Invoking the signal by name runs its slots at once; this does not by itself stop the
        // timer.
        QMetaObject::invokeMethod(_pause(), "timeout");
    }
    // Waits for the search's one report.
    void _settle() { QTRY_COMPARE_WITH_TIMEOUT(_found->size() + _unavailable->size(), 1, 10000); }

private slots:
    void init() {
        _choice = QuoteSourceChoice::Automatic;
        _sim = std::make_unique<QuoteSimServer>();
        QVERIFY(_sim->listen());
        _use_endpoint(_sim->endpoint().toLatin1());
    }
    // The spies go first, then the search, while the server it may still be talking to is alive.
    // The overrides are undone in the reverse of the order they were set, which puts back the
    // values from before the test.
    void cleanup() {
        _found.reset();
        _unavailable.reset();
        _search.reset();
        _second_endpoint.reset();
        _first_endpoint.reset();
        _sim.reset();
    }

    void endpoint_overrides_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("unset") << QByteArray() << DEFAULT_SUGGEST_ENDPOINT
                               << DEFAULT_SECOND_SUGGEST_ENDPOINT;
        // A lone slash after the port is dropped. The rows below have a longer path or the ftp
        // scheme, and there the whole value gives way to the built-in endpoint.
        QTest::newRow("http with port")
            << QByteArray("http://127.0.0.1:8080/") << "http://127.0.0.1:8080"
            << "http://127.0.0.1:8080";
        QTest::newRow("path") << QByteArray("http://127.0.0.1/s3/") << DEFAULT_SUGGEST_ENDPOINT
                              << DEFAULT_SECOND_SUGGEST_ENDPOINT;
        QTest::newRow("other scheme") << QByteArray("ftp://127.0.0.1") << DEFAULT_SUGGEST_ENDPOINT
                                      << DEFAULT_SECOND_SUGGEST_ENDPOINT;
    }
    void endpoint_overrides() {
        QFETCH(QByteArray, value);
        QFETCH(QString, first);
        QFETCH(QString, second);
        // An empty value stands for a variable that is not set at all. That has to be arranged
        // here, since init() has already pointed both variables at the simulator.
        const std::optional<QByteArray> set =
            value.isEmpty() ? std::nullopt : std::optional<QByteArray>(value);
        ScopedEnv first_env(SUGGEST_ENDPOINT_ENV, set);
        ScopedEnv second_env(SECOND_SUGGEST_ENDPOINT_ENV, set);
        QCOMPARE(suggest_endpoint().toString(), first);
        QCOMPARE(second_suggest_endpoint().toString(), second);
    }

    // Keys within the pause ask nothing; the pause's end asks once, for the text of the last key.
    void asks_once_the_typing_pauses() {
        _search->typed(QStringLiteral("g"));
        QCOMPARE(_pause()->interval(), SuggestionSearch::PAUSE_MS);
        QCOMPARE(SuggestionSearch::PAUSE_MS, 250);
        _search->typed(QStringLiteral("gz"));
        // Spaces around the text are trimmed: the request and the report below both have "gzmt".
        _search->typed(QStringLiteral(" gzmt "));
        QCoreApplication::processEvents();
        QVERIFY(_sim->requests().isEmpty());
        _pause_ends();
        _settle();
        QCOMPARE(_sim->requests().size(), 1);
        QCOMPARE(_sim->requests().first().target, QByteArray("/s3/?v=2&q=gzmt&t=all"));
        QCOMPARE(_found->first().at(0).toString(), QStringLiteral("gzmt"));
        const auto suggestions = _found->first().at(1).value<QList<Suggestion>>();
        QCOMPARE(suggestions.value(0), (Suggestion{"sh600519", "贵州茅台", "沪A"}));
    }

    void a_blank_text_asks_nothing_and_drops_the_search() {
        _search->typed(QStringLiteral("   "));
        QVERIFY(!_pause()->isActive());
        _search->typed(QStringLiteral("gz"));
        // The pause started for "gz" is still running here. Emptying the text has to stop it, or
        // its end would ask for a text no longer there.
        _search->typed(QString());
        QVERIFY(!_pause()->isActive());
        // search_now() goes without the pause, so blank text has to be turned away on this path as
        // well.
        _search->search_now(QStringLiteral(" "));
        QCoreApplication::processEvents();
        QVERIFY(_sim->requests().isEmpty());
        QCOMPARE(_found->size() + _unavailable->size(), 0);
    }

    // The request for the older text is dropped when a newer one is asked; its answer, coming
    // after all, is never reported.
    void a_newer_text_drops_the_older_request_and_its_answer() {
        StaticHttpServer server;
        QVERIFY(server.listen());
        StaticHttpServer::Reply held{200, "v_hint=\"sh~600519~\\u8d35~gzmt~GP-A\";", "text/html"};
        held.hold = true;
        server.set_reply(QStringLiteral("/s3/?v=2&q=gz&t=all"), held);
        server.set_reply(QStringLiteral("/s3/?v=2&q=txkg&t=all"),
                         {200, "v_hint=\"hk~00700~\\u817e~txkg~GP\";", "text/html"});
        _use_endpoint(server.url({}).toString().toLatin1());
        _search->search_now(QStringLiteral("gz"));
        // The older request has to reach the server first; otherwise the newer text could replace
        // it before there was any answer to hold back.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10000);
        _search->search_now(QStringLiteral("txkg"));
        _settle();
        server.answer_held();
        QTest::qWait(50);
        QCOMPARE(_found->size(), 1);
        QCOMPARE(_found->first().at(0).toString(), QStringLiteral("txkg"));

        // A source's answer for an older text, however it came, is dropped too.
        auto* source = _search->findChild<SuggestionFetcher*>();
        // Emitting the source's signals directly goes past the dropped request, and so tests that
        // the search itself turns away a text it is no longer asking about.
        emit source->suggested(QStringLiteral("gz"), {{"sh600519", "贵州茅台", "沪A"}});
        emit source->failed(QStringLiteral("gz"), QStringLiteral("x"));
        QCOMPARE(_found->size(), 1);
        QCOMPARE(_unavailable->size(), 0);
    }

    void asks_the_sources_the_user_allows_data() {
        QTest::addColumn<QuoteSourceChoice>("choice");
        QTest::addColumn<QList<SimForm>>("failing");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        using Forms = QList<SimForm>;
        const Forms first_fails{SimForm::FirstSuggestion};
        const Forms both_fail{SimForm::FirstSuggestion, SimForm::SecondSuggestion};
        // "asked" uses the letters of forms_of(). Under Automatic a failure leads on to the second
        // source, "fs"; under FirstOnly the same failure is final, "f". "found" tells which of the
        // two signals is due.
        QTest::newRow("automatic") << QuoteSourceChoice::Automatic << Forms{} << "f" << true;
        QTest::newRow("automatic, first fails")
            << QuoteSourceChoice::Automatic << first_fails << "fs" << true;
        QTest::newRow("automatic, both fail")
            << QuoteSourceChoice::Automatic << both_fail << "fs" << false;
        QTest::newRow("first only, it fails")
            << QuoteSourceChoice::FirstOnly << first_fails << "f" << false;
        QTest::newRow("second only") << QuoteSourceChoice::SecondOnly << Forms{} << "s" << true;
    }
    void asks_the_sources_the_user_allows() {
        QFETCH(QuoteSourceChoice, choice);
        QFETCH(QList<SimForm>, failing);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        _choice = choice;
        // A simulator that fails the second form as well answers it on a port of its own.
        QuoteSimServer failing_second;
        QVERIFY(failing_second.listen());
        failing_second.options().failing_form = SimForm::SecondSuggestion;
        // With two failing forms the second source moves to failing_second; otherwise it keeps the
        // simulator. The search is built again afterwards, so that it works with this endpoint.
        ScopedEnv second(SECOND_SUGGEST_ENDPOINT_ENV,
                         (failing.size() == 2 ? failing_second : *_sim).endpoint().toLatin1());
        _search = std::make_unique<SuggestionSearch>([this] { return _choice; });
        _found = std::make_unique<QSignalSpy>(_search.get(), &SuggestionSearch::found);
        _unavailable = std::make_unique<QSignalSpy>(_search.get(), &SuggestionSearch::unavailable);
        if (!failing.isEmpty()) {
            _sim->options().failing_form = failing.first();
        }
        _search->search_now(QStringLiteral("txkg"));
        _settle();
        // The lists are joined server by server, not by time. When both sources fail, "f" comes
        // from one server and "s" from the other, so "fs" proves that each was asked once, but
        // proves their order only where one server took both.
        QCOMPARE(forms_of(_sim->requests() + failing_second.requests()), asked);
        QCOMPARE(_found->size(), found ? 1 : 0);
        if (found) {
            QCOMPARE(codes_of(_found->first().at(1).value<QList<Suggestion>>()),
                     QStringList{"hk00700"});
        } else {
            QCOMPARE(_unavailable->first().at(0).toString(), QStringLiteral("txkg"));
        }
    }

    // "Nothing matches" is an answer: the other source is not asked.
    void no_match_is_an_answer() {
        _search->search_now(QStringLiteral("zzzz"));
        _settle();
        QCOMPARE(_found->size(), 1);
        // An empty list still comes through found(), which sets it apart from a failure.
        QVERIFY(_found->first().at(1).value<QList<Suggestion>>().isEmpty());
        QCOMPARE(forms_of(_sim->requests()), QStringLiteral("f"));
    }

    // Whatever is typed stays one value of the question, sent as UTF-8, under each source's
    // Referer.
    void the_text_goes_out_as_one_escaped_value() {
        // Unescaped, these characters would break the address: & starts another value and # cuts
        // off the rest. The "&t=" even clashes with the first form's own "t=all".
        const QString typed = QStringLiteral("茅台&t=x/#");
        // The first source's failure leads on to the second, so one search produces both requests.
        _sim->options().failing_form = SimForm::FirstSuggestion;
        _search->search_now(typed);
        _settle();
        QCOMPARE(_sim->requests().size(), 2);
        const SimRequest& first = _sim->requests()[0];
        const SimRequest& second = _sim->requests()[1];
        // Each Chinese character is three bytes of UTF-8, %E8%8C%85 and %E5%8F%B0; then %26 is &,
        // %3D is =, %2F is / and %23 is #.
        QCOMPARE(first.target, QByteArray("/s3/?v=2&q=%E8%8C%85%E5%8F%B0%26t%3Dx%2F%23&t=all"));
        QCOMPARE(second.target, QByteArray("/suggest/type=&key=%E8%8C%85%E5%8F%B0%26t%3Dx%2F%23"));
        QCOMPARE(first.suggestion_text(), typed);
        QCOMPARE(second.suggestion_text(), typed);
        QCOMPARE(first.header("Referer"), QByteArray("https://gu.qq.com/"));
        QCOMPARE(second.header("Referer"), QByteArray("https://finance.sina.com.cn"));
    }

    // The second source answers GBK, unless its header says UTF-8.
    void the_second_sources_text_is_decoded_by_its_header_data() {
        QTest::addColumn<QByteArray>("content_type");
        QTest::addColumn<QByteArray>("name");
        // C6 BB and B9 FB are the GBK codes of the two characters expected below; read as UTF-8
        // these bytes could not give them.
        QTest::newRow("GBK") << QByteArray("application/javascript; charset=GBK")
                             << QByteArray("\xC6\xBB\xB9\xFB");
        QTest::newRow("no charset") << QByteArray("text/html") << QByteArray("\xC6\xBB\xB9\xFB");
        QTest::newRow("UTF-8") << QByteArray("application/javascript; charset=utf-8")
                               << QByteArray("苹果");
    }
    void the_second_sources_text_is_decoded_by_its_header() {
        QFETCH(QByteArray, content_type);
        QFETCH(QByteArray, name);
        StaticHttpServer server;
        QVERIFY(server.listen());
        server.set_reply(
            QStringLiteral("/suggest/type=&key=aapl"),
            {200, "var suggestvalue=\"" + name + ",41,aapl,aapl," + name + ",,,99,1,,,\";",
             content_type});
        _use_endpoint(server.url({}).toString().toLatin1());
        // The server has a reply for the second form only, so the first source is left out.
        _choice = QuoteSourceChoice::SecondOnly;
        _search->search_now(QStringLiteral("aapl"));
        _settle();
        QCOMPARE(_found->first().at(1).value<QList<Suggestion>>().value(0).name,
                 QStringLiteral("苹果"));
    }

    // Suggestions come over TLS as quotes do: a certificate the computer does not trust fails
    // the source, with nothing asked.
    void asks_over_tls_only() {
        if (running_under_wine()) {
            QSKIP(NO_TLS_SERVER_UNDER_WINE);
        }
        QuoteSimServer encrypted_sim;
        encrypted_sim.use_tls(test_server_certificate(), test_server_key());
        QVERIFY(encrypted_sim.listen());
        _use_endpoint(encrypted_sim.endpoint().toLatin1());
        _choice = QuoteSourceChoice::FirstOnly;
        _search->search_now(QStringLiteral("gzmt"));
        _settle();
        QCOMPARE(_unavailable->size(), 1);
        // The TLS handshake comes before the HTTP request, so a refused certificate means that the
        // typed text was never sent.
        QVERIFY(encrypted_sim.requests().isEmpty());

        TrustedTestAuthority trust;
        // The authority is trusted before this new search connects. The new spies matter too:
        // _settle() waits for a total of one report, and the old ones already hold one.
        _use_endpoint(encrypted_sim.endpoint().toLatin1());
        _search->search_now(QStringLiteral("gzmt"));
        _settle();
        QCOMPARE(codes_of(_found->first().at(1).value<QList<Suggestion>>()).value(0),
                 QStringLiteral("sh600519"));
    }

    // A reply is bounded in size and in time; either fault is the source's failure.
    void a_reply_too_large_or_too_late_fails() {
        StaticHttpServer server;
        QVERIFY(server.listen());
        // The wrapper around the value, v_hint="" with its semicolon, adds 10 bytes to the
        // MAX_BODY_BYTES inside it, so the body is over the limit by just those 10.
        server.set_reply(
            QStringLiteral("/s3/?v=2&q=big&t=all"),
            {200, "v_hint=\"" + QByteArray(SuggestionFetcher::MAX_BODY_BYTES, 'a') + "\";",
             "text/html"});
        StaticHttpServer::Reply never{200, "v_hint=\"N\";", "text/html"};
        never.hold = true;
        server.set_reply(QStringLiteral("/s3/?v=2&q=late&t=all"), never);
        SuggestionSource source = first_suggestion_source();
        source.endpoint = server.url({});
        // Used without a search, so that the time limit can be 100 ms, which the message below
        // gives as 0.1 seconds.
        SuggestionFetcher fetcher(source, nullptr, 100);
        QSignalSpy failed(&fetcher, &SuggestionFetcher::failed);
        fetcher.ask(QStringLiteral("big"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QCOMPARE(failed.last().at(1).toString(), QStringLiteral("接口返回数据过大"));
        fetcher.ask(QStringLiteral("late"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, 10000);
        QCOMPARE(failed.last().at(1).toString(), QStringLiteral("请求超时（0.1 秒）"));
    }
};

QTEST_GUILESS_MAIN(TestSuggestionSearch)
#include "test_suggestion_search.moc"
