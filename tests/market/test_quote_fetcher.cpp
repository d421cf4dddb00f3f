/*
 * Runs the quote fetcher against simulated servers on the local machine, so that requests,
 * replies, redirects and TLS pass through the real network layer. Before each test function or
 * data row a fresh simulator starts and an environment variable points the first source at it.
 * Most tests then shape the answer through the simulator's options, attach an Outcome to a
 * fetcher, start the fetch, wait for its report and compare both what was reported and what the
 * server saw. The options belong to that one simulator, so they do not carry over into the next
 * row.
 */
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimeZone>
#include <memory>

#include "market/quote_fetcher.h"
#include "quote_sim.h"
#include "support/scoped_env.h"
#include "support/static_http_server.h"
#include "support/test_certificates.h"
#include "support/under_wine.h"

namespace {

// One text covers an HTML page, an empty body and a reply without known codes. What tells those
// cases apart is the Failure value sent along with the message, not the words.
const QString BAD_REPLY = QStringLiteral("接口返回数据异常（代码可能无效）");
const QString TOO_LARGE = QStringLiteral("接口返回数据过大");

// What a fetcher reported, and whether it was still busy when it did.
struct Outcome {
    QList<QuoteSnapshot> fetched;
    QStringList failed;
    // One entry per report of either kind. The tests expect false, because the fetcher must be
    // free again by the time a receiver hears from it.
    QList<bool> busy_when_reported;

    // A report adds to exactly one of the two lists, so their sum is the number of reports.
    int count() const { return static_cast<int>(fetched.size() + failed.size()); }
};

// The lambdas are connected without a context object and so run directly inside the emission. That
// is why busy() is read at the very moment of the report and not some time after it.
void record(QuoteFetcher& fetcher, Outcome& outcome) {
    QObject::connect(&fetcher, &QuoteFetcher::fetched, [&](const QuoteSnapshot& quotes) {
        outcome.fetched.append(quotes);
        outcome.busy_when_reported.append(fetcher.busy());
    });
    QObject::connect(&fetcher, &QuoteFetcher::failed, [&](const QString& message) {
        outcome.failed.append(message);
        outcome.busy_when_reported.append(fetcher.busy());
    });
}

// Waits for the one report of a fetch, then a little longer to catch a second one.
void settle(const QuoteFetcher& fetcher, const Outcome& outcome) {
    // A QVERIFY that fails here returns from this helper only; the calling test goes on to its own
    // checks, which then fail too if no report came.
    QVERIFY(QTest::qWaitFor([&] { return outcome.count() > 0; }, 10000));
    QVERIFY(!fetcher.busy());
    // The event loop keeps running during this wait, so a second report that was queued would
    // still be counted.
    QTest::qWait(50);
}

// Finds a port that refuses connections: the system picks a free one for the probe, and closing
// the probe leaves nobody listening on it. Returns 0 when the probe cannot listen, which the
// caller has to check.
quint16 closed_port() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) {
        return 0;
    }
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace

class TestQuoteFetcher : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QuoteSimServer> _sim;
    std::unique_ptr<ScopedEnv> _endpoint;

private slots:
    void init() {
        // The seed fixes the walk of the prices, so another simulator made with 7 gives the same
        // ones.
        _sim = std::make_unique<QuoteSimServer>(nullptr, 7);
        QVERIFY(_sim->listen());
        // The address is read only after listen() has succeeded, since it contains the port the
        // server listens on.
        _endpoint = std::make_unique<ScopedEnv>(QUOTE_ENDPOINT_ENV, _sim->endpoint().toLatin1());
    }
    void cleanup() {
        // Reverse order of init(): the override goes first, then the server it points to.
        _endpoint.reset();
        _sim.reset();
    }

    // An override is accepted only as http or https with a host and an optional port. A value with
    // anything more, or one that is malformed, is ignored as a whole and the default address is
    // used.
    void endpoint_override_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        const QString fallback = DEFAULT_QUOTE_ENDPOINT;
        // An empty value in this table stands for a variable that is not set at all.
        QTest::newRow("unset") << QByteArray() << fallback;
        QTest::newRow("http with port")
            << QByteArray("http://127.0.0.1:8080") << "http://127.0.0.1:8080";
        QTest::newRow("https host")
            << QByteArray("https://quotes.example") << "https://quotes.example";
        // A lone slash at the end is accepted and dropped, so that the request path can be
        // appended without doubling it.
        QTest::newRow("trailing slash")
            << QByteArray("http://localhost:9/") << "http://localhost:9";
        QTest::newRow("other scheme") << QByteArray("ftp://127.0.0.1") << fallback;
        QTest::newRow("no scheme") << QByteArray("127.0.0.1:8080") << fallback;
        QTest::newRow("path") << QByteArray("http://127.0.0.1/api") << fallback;
        QTest::newRow("query") << QByteArray("http://127.0.0.1?x=1") << fallback;
        QTest::newRow("fragment") << QByteArray("http://127.0.0.1#top") << fallback;
        QTest::newRow("user") << QByteArray("http://me@127.0.0.1") << fallback;
        QTest::newRow("no host") << QByteArray("http://") << fallback;
        // The highest port number is 65535.
        QTest::newRow("bad port") << QByteArray("http://127.0.0.1:99999") << fallback;
    }
    void endpoint_override() {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        // Replaces the override made in init(). For the unset row the variable has to be removed,
        // or the simulator's address would be found instead of the default.
        ScopedEnv env(QUOTE_ENDPOINT_ENV,
                      value.isEmpty() ? std::nullopt : std::optional<QByteArray>(value));
        QCOMPARE(quote_endpoint().toString(), expected);
    }

    void second_endpoint_override_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        const QString fallback = DEFAULT_SECOND_QUOTE_ENDPOINT;
        QTest::newRow("unset") << QByteArray() << fallback;
        QTest::newRow("http with port")
            << QByteArray("http://127.0.0.1:8080/") << "http://127.0.0.1:8080";
        // The fetcher adds "/list=" and the codes itself, so an address that already has a path is
        // turned down.
        QTest::newRow("path") << QByteArray("http://127.0.0.1/list=") << fallback;
    }
    void second_endpoint_override() {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        ScopedEnv env(SECOND_QUOTE_ENDPOINT_ENV,
                      value.isEmpty() ? std::nullopt : std::optional<QByteArray>(value));
        QCOMPARE(second_quote_endpoint().toString(), expected);
        QCOMPARE(quote_endpoint().toString(), _sim->endpoint());  // each source its own
    }

    // The same moment of every kind of instrument, asked of both sources, shows the same texts;
    // the second source is asked under its own names with its own Referer.
    void both_sources_show_the_same_texts() {
        QuoteSimServer second_sim(nullptr, 7);  // the seed of the first: the same price walk
        QVERIFY(second_sim.listen());
        ScopedEnv second_endpoint(SECOND_QUOTE_ENDPOINT_ENV, second_sim.endpoint().toLatin1());
        const QStringList codes = {"sh600519", "sz000001", "sh000001", "hk00700", "usAAPL"};
        // Fetches with the given fetcher and flattens the quotes into one list of texts: for each
        // code the displayed fields in their order, then the time.
        const auto shown_texts = [&](QuoteFetcher& fetcher) {
            Outcome outcome;
            record(fetcher, outcome);
            // QVERIFY leaves its function with a plain return, which does not compile in a lambda
            // that returns a list. The inner lambda returns nothing and gives it a place to stand.
            [&] {
                QVERIFY(fetcher.fetch(codes));
                settle(fetcher, outcome);
            }();
            QStringList texts;
            for (const Quote& quote : outcome.fetched.value(0)) {
                for (const QString& field : FIELD_ORDER) {
                    texts.append(quote.field(field));
                }
                texts.append(quote.time);
            }
            return texts;
        };
        // In the sessions of Hong Kong (Monday morning) and of New York (Monday evening).
        for (const QTime& time : {QTime(10, 0), QTime(22, 45)}) {
            const QDateTime moment(QDate(2024, 1, 8), time, QTimeZone(8 * 3600));
            // Both simulators are held at the same moment; with running clocks the two fetches
            // could differ in time and price.
            _sim->options().fixed_time = moment;
            second_sim.options().fixed_time = moment;
            QuoteFetcher first;
            QuoteFetcher second(nullptr, QuoteFetcher::TIMEOUT_MS, second_quote_source());
            const QStringList from_first = shown_texts(first);
            // Five fields and the time for each of five codes make 30 texts. Without this check
            // two failed fetches would pass, as both would give an empty list.
            QCOMPARE(from_first.size(), codes.size() * (FIELD_ORDER.size() + 1));
            QCOMPARE(shown_texts(second), from_first);
        }
        // The last request is the one of the evening round. It shows the second source's own
        // names: hk00700 is asked as rt_hk00700 and usAAPL as gb_aapl in lower case, while the
        // mainland codes stay as they are.
        const SimRequest& request = second_sim.requests().last();
        QCOMPARE(request.target, QByteArray("/list=sh600519,sz000001,sh000001,rt_hk00700,gb_aapl"));
        QCOMPARE(request.header("Referer"), QByteArray("https://finance.sina.com.cn"));
    }

    // Like the real one, the simulator refuses the second source's requests without its
    // Referer, and fails the form it is told to.
    void simulator_refuses_and_fails_as_told() {
        // Points the second source at the same simulator as the first, so one server gets requests
        // in both forms and has to tell them apart.
        ScopedEnv second_endpoint(SECOND_QUOTE_ENDPOINT_ENV, _sim->endpoint().toLatin1());
        QuoteSource no_referer = second_quote_source();
        no_referer.referer.clear();
        QuoteFetcher refused(nullptr, QuoteFetcher::TIMEOUT_MS, no_referer);
        QuoteFetcher second(nullptr, QuoteFetcher::TIMEOUT_MS, second_quote_source());
        QuoteFetcher first;
        const auto outcome_of = [&](QuoteFetcher& fetcher) {
            Outcome outcome;
            record(fetcher, outcome);
            [&] {
                QVERIFY(fetcher.fetch({"sh600519"}));
                settle(fetcher, outcome);
            }();
            // Gives the message of a failure, or the word "fetched" if there was none, so that
            // both results can be compared as text.
            return outcome.failed.value(0, QStringLiteral("fetched"));
        };
        QCOMPARE(outcome_of(refused), QStringLiteral("服务器返回错误（HTTP 403）"));
        // Only requests in the chosen form fail. The other source is asked as well each time, to
        // show that the server as a whole is still answering.
        _sim->options().failing_form = SimForm::First;
        QCOMPARE(outcome_of(first), QStringLiteral("服务器返回错误（HTTP 503）"));
        QCOMPARE(outcome_of(second), QStringLiteral("fetched"));
        _sim->options().failing_form = SimForm::Second;
        QCOMPARE(outcome_of(first), QStringLiteral("fetched"));
        QCOMPARE(outcome_of(second), QStringLiteral("服务器返回错误（HTTP 503）"));
    }

    void sends_one_request_with_the_provider_headers() {
        QuoteFetcher fetcher;
        Outcome outcome;
        record(fetcher, outcome);

        // The repeated code and the empty one are left out of the request: four entries go in, two
        // codes go out.
        QVERIFY(fetcher.fetch({"sh600577", "sh600577", "", "sz000001"}));
        QVERIFY(fetcher.busy());
        // A second fetch during the first is refused and leaves it undisturbed: further down the
        // server has seen one request, with the codes of the first call.
        QVERIFY(!fetcher.fetch({"sh600519"}));
        QCOMPARE(outcome.count(), 0);  // never inside fetch
        settle(fetcher, outcome);

        QCOMPARE(_sim->requests().size(), 1);
        const SimRequest& request = _sim->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/q=sh600577,sz000001"));
        QCOMPARE(request.header("User-Agent"),
                 QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));
        QCOMPARE(request.header("Referer"), QByteArray("https://gu.qq.com/"));

        QCOMPARE(outcome.failed, QStringList());
        QCOMPARE(outcome.fetched.size(), 1);
        QCOMPARE(outcome.busy_when_reported, QList<bool>{false});
        const QuoteSnapshot& quotes = outcome.fetched.first();
        QCOMPARE(quotes.codes(), (QStringList{"sh600577", "sz000001"}));
        QCOMPARE(quotes.find("sh600577")->name, QStringLiteral("精达股份"));
        QCOMPARE(quotes.find("sz000001")->name, QStringLiteral("平安银行"));
        QCOMPARE(quotes.find("sz000001")->prev_close, QStringLiteral("11.52"));
        // Fourteen digits: four for the year and two each for month, day, hour, minute and second.
        QCOMPARE(quotes.find("sz000001")->time.size(), 14);
    }

    // A long watch list goes out in batches of at most 500 codes, one after another, and comes
    // back as one reply in the order of the list.
    // The simulator answers every market in the provider's shapes, each moving in its own
    // sessions only.
    void simulator_answers_every_market_as_the_provider_does() {
        // Sets the simulator's clock and takes its reply directly, without the network. The result
        // maps the name before the equals sign to the list of fields behind it.
        const auto fields_at = [&](const QDateTime& china_time) {
            _sim->options().fixed_time = china_time;
            QHash<QString, QStringList> fields;
            for (const QByteArray& line :
                 _sim->reply_body({"sh000001", "r_hk00700", "usAAPL"}).split('\n')) {
                const qsizetype equals = line.indexOf('=');
                // The empty piece behind the last line break has no equals sign and is skipped
                // here.
                if (equals > 0) {
                    // Skips the equals sign and the opening quote, then cuts the closing quote and
                    // semicolon: v_x="a~b"; becomes the fields a and b under the name v_x.
                    fields.insert(QString::fromLatin1(line.left(equals)),
                                  QString::fromLatin1(line.mid(equals + 2).chopped(2)).split('~'));
                }
            }
            return fields;
        };
        // Monday 10:00 in China and Hong Kong, Sunday night in New York.
        const QDate monday(2024, 1, 8);
        const auto at_ten = fields_at(QDateTime(monday, QTime(10, 0), QTimeZone(8 * 3600)));
        QCOMPARE(at_ten.keys().size(), 3);
        const QStringList hong_kong = at_ten.value("v_r_hk00700");
        QCOMPARE(hong_kong.size(), 78);
        // Each market writes its time in its own form and its own local time: slashes for Hong
        // Kong, dashes for New York, fourteen bare digits for the mainland.
        QCOMPARE(hong_kong[30], QStringLiteral("2024/01/08 10:00:00"));
        // Hong Kong prices carry exactly three decimals.
        QVERIFY(QRegularExpression("^\\d+\\.\\d{3}$").match(hong_kong[3]).hasMatch());
        const QStringList us = at_ten.value("v_usAAPL");
        QCOMPARE(us.size(), 71);
        QCOMPARE(us[2], QStringLiteral("AAPL.OQ"));
        QCOMPARE(us[30], QStringLiteral("2024-01-05 16:00:00"));  // Friday's close stands
        QCOMPARE(us[35], QStringLiteral("USD"));
        const QStringList index = at_ten.value("v_sh000001");
        QCOMPARE(index[30], QStringLiteral("20240108100000"));
        QCOMPARE(index[9], QStringLiteral("0.00"));
        QCOMPARE(index.last(), QStringLiteral("ZS"));

        // 22:45 in China is 09:45 in New York, in January; Hong Kong has closed.
        const auto evening = fields_at(QDateTime(monday, QTime(22, 45), QTimeZone(8 * 3600)));
        QCOMPARE(evening.value("v_usAAPL")[30], QStringLiteral("2024-01-08 09:45:00"));
        QCOMPARE(evening.value("v_r_hk00700")[30], QStringLiteral("2024/01/08 16:00:00"));
        // The price is still the one given at ten: a reply after the close of Hong Kong does not
        // move it.
        QCOMPARE(evening.value("v_r_hk00700")[3], hong_kong[3]);
    }

    void long_lists_go_in_batches_and_come_back_as_one_reply() {
        QStringList codes;
        for (int n = 0; n < 1200; ++n) {
            // The number is padded with zeros to five digits, so n = 42 gives sh900042 and all
            // codes differ.
            codes << QStringLiteral("sh9%1").arg(n, 5, 10, QLatin1Char('0'));
        }
        // The three codes the simulator knows are spread over the batches: position 0 falls in the
        // first, 700 in the second and 1199 at the end of the third. The other codes get no quote,
        // so the joined reply must hold just these three, in this order.
        codes[0] = "sh600577";
        codes[700] = "sz000001";
        codes[1199] = "sh600519";
        QuoteFetcher fetcher;
        Outcome outcome;
        record(fetcher, outcome);
        QVERIFY(fetcher.fetch(codes));
        settle(fetcher, outcome);

        QCOMPARE(_sim->requests().size(), 3);
        QCOMPARE(_sim->requests()[0].codes(), codes.mid(0, 500));
        QCOMPARE(_sim->requests()[1].codes(), codes.mid(500, 500));
        // 1200 codes make two full batches of 500 and a last one of 200.
        QCOMPARE(_sim->requests()[2].codes(), codes.mid(1000));
        QCOMPARE(outcome.failed, QStringList());
        // Three requests, yet a single report, made after the last batch.
        QCOMPARE(outcome.busy_when_reported, QList<bool>{false});
        QCOMPARE(outcome.fetched.first().codes(),
                 (QStringList{"sh600577", "sz000001", "sh600519"}));
    }

    // A provider that sends entries nobody asked for cannot grow the reply beyond the list.
    void keeps_only_the_requested_codes() {
        _sim->options().unrequested_entries = 3000;
        QuoteFetcher fetcher;
        Outcome outcome;
        record(fetcher, outcome);
        QVERIFY(fetcher.fetch({"sz000001", "sh600519"}));
        settle(fetcher, outcome);
        QCOMPARE(outcome.failed, QStringList());
        QCOMPARE(outcome.fetched.first().codes(), (QStringList{"sz000001", "sh600519"}));
    }

    void a_batch_that_fails_fails_the_whole_list() {
        // The delay leaves time to abort while the second batch is still waiting for its answer.
        _sim->options().delay_ms = 300;
        // 1001 is the smallest list that needs a third batch, which would hold a single code.
        QStringList codes(1001, QString());
        for (int n = 0; n < codes.size(); ++n) {
            codes[n] = QStringLiteral("sz3%1").arg(n, 5, 10, QLatin1Char('0'));
        }
        QuoteFetcher fetcher;
        Outcome outcome;
        record(fetcher, outcome);
        QVERIFY(fetcher.fetch(codes));
        // Batches go out one after another, so a second request means that the first batch has
        // already been answered. Its quotes must be dropped when the list fails.
        QVERIFY(QTest::qWaitFor([&] { return _sim->requests().size() == 2; }, 5000));
        fetcher.abort();
        settle(fetcher, outcome);
        QCOMPARE(outcome.fetched.size(), 0);
        QCOMPARE(outcome.failed.size(), 1);
        // Longer than the delay of 300 ms, so a third batch sent after the second answer would
        // have arrived by now.
        QTest::qWait(400);
        QCOMPARE(_sim->requests().size(), 2);  // the third batch never went out
    }

    void refuses_lists_without_a_code() {
        QuoteFetcher fetcher;
        Outcome outcome;
        record(fetcher, outcome);
        // An empty list and a list of empty codes are refused by the return value alone: no signal
        // follows and no request goes out.
        QVERIFY(!fetcher.fetch({}));
        QVERIFY(!fetcher.fetch({"", ""}));
        QVERIFY(!fetcher.busy());
        QTest::qWait(50);
        QCOMPARE(outcome.count(), 0);
        QVERIFY(_sim->requests().isEmpty());
    }

    void reports_failures_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");  // exact text, or empty for the network layer's own

        // For the rows without an expected text the test only asks for a message in Chinese that
        // is neither of the two fixed ones; the 404 and the time limit are compared exactly at the
        // end.
        QTest::newRow("connection refused") << "refused" << QString();
        QTest::newRow("HTTP 404") << "404" << QString();
        QTest::newRow("HTTP 500") << "500" << QString();
        QTest::newRow("closed mid-body") << "close" << QString();
        QTest::newRow("time limit") << "slow" << QString();
        QTest::newRow("HTML page with 200") << "html" << BAD_REPLY;
        QTest::newRow("empty body") << "empty" << BAD_REPLY;
        QTest::newRow("unknown codes only") << "unknown" << BAD_REPLY;
        QTest::newRow("oversized body") << "oversized" << TOO_LARGE;
    }
    void reports_failures() {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        QuoteSimOptions& options = _sim->options();
        // Declared outside the branches so that the override lasts until the fetch is over. It
        // stays empty in the other rows, which keep the simulator's address.
        std::optional<ScopedEnv> refused;
        if (setup == "refused") {
            const quint16 port = closed_port();
            QVERIFY(port != 0);
            refused.emplace(QUOTE_ENDPOINT_ENV, "http://127.0.0.1:" + QByteArray::number(port));
        } else if (setup == "404" || setup == "500") {
            options.http_status = setup.toInt();
        } else if (setup == "close") {
            options.close_mid_body = true;
        } else if (setup == "slow") {
            // Far beyond the limit of 200 ms this row gives its fetcher, so the limit ends the
            // request and not the answer.
            options.delay_ms = 3000;
        } else if (setup == "html") {
            options.html_page = true;
        } else if (setup == "empty") {
            options.empty_body = true;
        } else if (setup == "oversized") {
            options.oversized_body = true;
        }
        // The unknown row needs no server option: the simulator has no quotes for these codes and
        // answers without them.
        const QStringList codes =
            setup == "unknown" ? QStringList{"sh999999", "sz999998"} : QStringList{"sh600519"};

        // Only the slow server should meet the time limit.
        QuoteFetcher fetcher(nullptr, setup == "slow" ? 200 : 5000);
        Outcome outcome;
        record(fetcher, outcome);
        QVERIFY(fetcher.fetch(codes));
        settle(fetcher, outcome);

        QCOMPARE(outcome.fetched.size(), 0);
        QCOMPARE(outcome.failed.size(), 1);
        QCOMPARE(outcome.busy_when_reported, QList<bool>{false});
        const QString message = outcome.failed.first();
        if (expected.isEmpty()) {
            QVERIFY2(!message.isEmpty() && message != BAD_REPLY && message != TOO_LARGE,
                     qPrintable(message));
        } else {
            QCOMPARE(message, expected);
        }
        // Reasons are the user's words, whatever the network layer says.
        QVERIFY2(message.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))),
                 qPrintable(message));
        if (setup == "404") {
            QCOMPARE(message, QStringLiteral("服务器返回错误（HTTP 404）"));
        }
        // The limit is given in milliseconds and shown in seconds, so 200 becomes 0.2.
        if (setup == "slow") {
            QCOMPARE(message, QStringLiteral("请求超时（0.2 秒）"));
            QCOMPARE(fetcher.timeout_text(), message);
        }
    }

    // A source that answers that it knows none of the codes is told apart from one that gave
    // no usable answer; a code it does know among them makes the request a success.
    void tells_unknown_codes_from_no_answer_data() {
        QTest::addColumn<bool>("second_source");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QuoteFetcher::Failure>("failure");
        using Failure = QuoteFetcher::Failure;
        QTest::newRow("first, unknown codes") << false << "unknown" << Failure::UnknownCodes;
        QTest::newRow("second, unknown codes") << true << "unknown" << Failure::UnknownCodes;
        QTest::newRow("first, HTML page") << false << "html" << Failure::NoAnswer;
        QTest::newRow("second, empty body") << true << "empty" << Failure::NoAnswer;
        QTest::newRow("first, HTTP 500") << false << "500" << Failure::NoAnswer;
    }
    void tells_unknown_codes_from_no_answer() {
        QFETCH(bool, second_source);
        QFETCH(QString, setup);
        QFETCH(QuoteFetcher::Failure, failure);
        // Both sources now lead to the one simulator, so its options apply whichever source the
        // row picks.
        ScopedEnv second_endpoint(SECOND_QUOTE_ENDPOINT_ENV, _sim->endpoint().toLatin1());
        QuoteFetcher fetcher(nullptr, QuoteFetcher::TIMEOUT_MS,
                             second_source ? second_quote_source() : first_quote_source());
        QSignalSpy failed(&fetcher, &QuoteFetcher::failed);
        QSignalSpy fetched(&fetcher, &QuoteFetcher::fetched);
        // For the unknown row all three lines leave the normal behaviour in place, and only the
        // codes decide the result.
        _sim->options().html_page = setup == "html";
        _sim->options().empty_body = setup == "empty";
        _sim->options().http_status = setup == "500" ? 500 : 200;
        QVERIFY(fetcher.fetch({"sh999999", "usUSB"}));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        // The kind of failure is the second argument of the signal, after the message.
        QCOMPARE(failed.first().at(1).value<QuoteFetcher::Failure>(), failure);

        // Back to default options, so the server answers normally again. The same fetcher is used
        // once more, which also shows that a failure does not block the next request.
        _sim->options() = {};
        QVERIFY(fetcher.fetch({"sh999999", "sh600519"}));
        QTRY_COMPARE_WITH_TIMEOUT(fetched.size(), 1, 10000);
    }

    // A redirect is followed within the provider's host only, and never from https to http.
    void follows_redirects_only_within_the_host_data() {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("refusal");  // empty: followed
        // The redirecting server and the simulator listen on different ports, so following this
        // redirect means that a change of port alone is allowed.
        QTest::newRow("same host, other port") << false << "127.0.0.1" << QString();
        // Both names lead to this computer, but hosts are compared as written and not by the
        // address behind them.
        QTest::newRow("another host") << false << "localhost"
                                      << "接口重定向到其他主机，已拒绝";
        QTest::newRow("from https to http") << true << "127.0.0.1"
                                            << "接口重定向到不加密的地址，已拒绝";
    }
    void follows_redirects_only_within_the_host() {
        QFETCH(bool, encrypted);
        QFETCH(QString, host);
        QFETCH(QString, refusal);
        if (encrypted && running_under_wine()) {
            QSKIP(NO_TLS_SERVER_UNDER_WINE);
        }
        // Trusts the test certificate, so that the encrypted row gets past the handshake and fails
        // because of the redirect itself.
        const TrustedTestAuthority trusted;
        StaticHttpServer redirecting;
        if (encrypted) {
            redirecting.use_tls(test_server_certificate(), test_server_key());
        }
        QVERIFY(redirecting.listen());
        const QByteArray target =
            QStringLiteral("http://%1:%2/q=sz000001").arg(host).arg(_sim->port()).toLatin1();
        // Only this path answers with a redirect, which leads to the same path on the simulator.
        redirecting.set_reply("/q=sz000001", {302, {}, "text/plain", false, target});
        ScopedEnv endpoint(QUOTE_ENDPOINT_ENV, redirecting.url({}).toString().toLatin1());

        QuoteFetcher fetcher;
        Outcome outcome;
        record(fetcher, outcome);
        QVERIFY(fetcher.fetch({"sz000001"}));
        settle(fetcher, outcome);
        QCOMPARE(redirecting.requests(), QList<QString>{"/q=sz000001"});
        // A refused redirect must not reach its target at all, so the simulator's count of
        // requests is checked as well as the message.
        QCOMPARE(_sim->requests().size(), refusal.isEmpty() ? 1 : 0);
        if (refusal.isEmpty()) {
            QCOMPARE(outcome.fetched.first().codes(), QStringList{"sz000001"});
        } else {
            QCOMPARE(outcome.failed, QStringList{refusal});
        }
    }

    // Over https the request goes out encrypted, with its Referer, and its quotes come back
    // when the computer trusts the certificate. A fault of the certificate refuses the
    // connection and says why; the request is not sent again in any other way.
    void asks_over_tls_only_data() {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("failure");  // empty: fetched
        QTest::newRow("trusted") << true << "127.0.0.1" << QString();
        QTest::newRow("untrusted") << false << "127.0.0.1"
                                   << "安全连接失败：证书不受信任";
        QTest::newRow("for another name") << true << "localhost"
                                          << "安全连接失败：证书与服务器名称不符";
    }
    void asks_over_tls_only() {
        QFETCH(bool, trusted);
        QFETCH(QString, host);
        QFETCH(QString, failure);
        if (running_under_wine()) {
            QSKIP(NO_TLS_SERVER_UNDER_WINE);
        }
        // A simulator of its own for TLS. The plain one from init() keeps running but is not
        // asked, as only the second source's address matters here.
        QuoteSimServer encrypted_sim(nullptr, 7);
        encrypted_sim.use_tls(test_server_certificate(), test_server_key());
        QVERIFY(encrypted_sim.listen());
        ScopedEnv endpoint(
            SECOND_QUOTE_ENDPOINT_ENV,
            QStringLiteral("https://%1:%2").arg(host).arg(encrypted_sim.port()).toLatin1());
        // Held in an optional outside the branch, so that the trust lasts for the whole fetch and
        // not just for the if block.
        std::optional<TrustedTestAuthority> trust;
        if (trusted) {
            trust.emplace();
        }
        QuoteFetcher fetcher(nullptr, QuoteFetcher::TIMEOUT_MS, second_quote_source());
        Outcome outcome;
        record(fetcher, outcome);
        QVERIFY(fetcher.fetch({"sh600519"}));
        settle(fetcher, outcome);

        // Exactly one connection in every row: after a certificate fault the fetcher does not try
        // again.
        QCOMPARE(encrypted_sim.connections(), 1);
        if (failure.isEmpty()) {
            QCOMPARE(outcome.fetched.value(0).codes(), QStringList{"sh600519"});
            QCOMPARE(encrypted_sim.requests().size(), 1);
            QCOMPARE(encrypted_sim.requests().first().header("Referer"),
                     QByteArray("https://finance.sina.com.cn"));
        } else {
            QCOMPARE(outcome.failed, QStringList{failure});
            // The handshake fails before any HTTP is sent, so neither the codes nor the Referer
            // reach the server.
            QVERIFY(encrypted_sim.requests().isEmpty());
        }
    }

    void delivers_quotes_despite_invalid_gbk() {
        _sim->options().invalid_gbk = true;
        QuoteFetcher fetcher;
        Outcome outcome;
        record(fetcher, outcome);
        QVERIFY(fetcher.fetch({"sh600519", "bj920118"}));
        settle(fetcher, outcome);
        QCOMPARE(outcome.fetched.size(), 1);
        const QuoteSnapshot& quotes = outcome.fetched.first();
        QCOMPARE(quotes.size(), 2);
        // The bytes that cannot be decoded become two replacement characters behind the first
        // letter. Decoding then picks up again, and the rest of the name is whole.
        QCOMPARE(quotes.find("sh600519")->name, QString::fromUtf16(u"贵\uFFFD\uFFFD州茅台"));
        QCOMPARE(quotes.find("bj920118")->name, QString::fromUtf16(u"太\uFFFD\uFFFD湖远大"));
        // A field well behind the name is still filled, so the bad bytes did not swallow a
        // separator.
        QVERIFY(!quotes.find("bj920118")->change_pct.isEmpty());
    }

    void a_receiver_may_fetch_again() {
        QuoteFetcher fetcher;
        QStringList order;
        bool accepted_again = false;
        connect(&fetcher, &QuoteFetcher::fetched, this, [&](const QuoteSnapshot& quotes) {
            order.append(quotes.codes().first());
            // Only the first report starts another fetch; without this condition each answer would
            // ask again without end.
            if (order.size() == 1) {
                // Called from inside the signal. It is accepted only because the fetcher stops
                // being busy before it reports; otherwise this would return false and the second
                // code would not arrive.
                accepted_again = fetcher.fetch({"sz300750"});
            }
        });
        QVERIFY(fetcher.fetch({"sh688981"}));
        QVERIFY(QTest::qWaitFor([&] { return order.size() == 2; }, 10000));
        QVERIFY(accepted_again);
        QCOMPARE(order, (QStringList{"sh688981", "sz300750"}));
    }

    void abort_fails_the_request_in_flight() {
        QuoteFetcher fetcher;
        Outcome outcome;
        record(fetcher, outcome);
        fetcher.abort();  // nothing in flight: nothing happens
        QTest::qWait(20);
        QCOMPARE(outcome.count(), 0);

        // Keeps the answer back long enough for the abort to come first.
        _sim->options().delay_ms = 3000;
        QVERIFY(fetcher.fetch({"sh600519"}));
        // Waits until the server holds the request, so that the abort meets one that is really
        // under way.
        QVERIFY(QTest::qWaitFor([&] { return !_sim->requests().isEmpty(); }, 10000));
        fetcher.abort();
        // Checked with no wait in between: abort() reports the failure before it returns.
        QCOMPARE(outcome.failed.size(), 1);
        QCOMPARE(outcome.busy_when_reported, QList<bool>{false});
        QTest::qWait(50);
        // The network layer's own end of the aborted request must not lead to a second report.
        QCOMPARE(outcome.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestQuoteFetcher)
#include "test_quote_fetcher.moc"
