#include <QTest>
#include <memory>

#include "market/first_source_quote.h"
#include "market/gbk.h"
#include "market/market_hours.h"
#include "market/monitor.h"
#include "market/quote_fetcher.h"
#include "market/quote_freshness.h"
#include "quote_sim.h"
#include "support/fake_clock.h"
#include "support/scoped_env.h"

namespace {

const QString REFRESHING = QStringLiteral("正在刷新行情…");

// The instant at a China date and time of day ("10:00:00" or "10:00:00.000").
QDateTime china(const QDate& date, const QString& time) {
    // Eight characters is the length without milliseconds ("10:00:00"), so a longer text is read
    // with them. fromString returns an invalid time when text and format disagree, and the
    // assertion stops there in builds that keep assertions.
    const QTime read = QTime::fromString(
        time, time.size() > 8 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    Q_ASSERT(read.isValid());
    return china_date_time(date, read);
}

// China time in January 2024; the 8th was a Monday.
QDateTime at(const QString& time, int day = 8) {
    // In this month the 9th is a Tuesday, the 12th a Friday, the 13th a Saturday and the 14th a
    // Sunday; the tests choose their day numbers by that.
    return china(QDate(2024, 1, day), time);
}

// One quote per time (four at most), in this order.
QuoteSnapshot batch_dated(const QStringList& times) {
    // These are all mainland codes, so their times are read in the mainland's form and clock. The
    // list holds four entries and is indexed by position, so a fifth time would run past its end.
    const QStringList codes = {"sh600000", "sh600519", "sz000001", "sz300750"};
    QuoteSnapshot quotes;
    for (qsizetype i = 0; i < times.size(); ++i) {
        // An empty time makes a quote that is present but has no date, which is a different case
        // from an empty batch.
        quotes.insert(Quote{codes[i], "名称", "10.00", "", "", times[i], "", ""});
    }
    return quotes;
}
QuoteSnapshot batch_dated(const QString& time) {
    return batch_dated(QStringList{time});
}

// One quote of a code at a quote time written as its market writes it.
QuoteSnapshot quote_of(const QString& code, const QString& time) {
    QuoteSnapshot quotes;
    quotes.insert(Quote{code, "名称", "10.00", "", "", time, "", ""});
    return quotes;
}

}  // namespace

class TestMonitor : public QObject {
    Q_OBJECT

private:
    // The monitor is given plain pointers to the fetchers and to _clock, so it must be destroyed
    // before them. Left to the destructor, _clock would go first, because it is declared later;
    // cleanup() therefore resets the pointers itself, users before what they use.
    std::unique_ptr<QuoteSimServer> _sim;
    std::unique_ptr<ScopedEnv> _endpoint;
    std::unique_ptr<QuoteFetcher> _fetcher;
    std::unique_ptr<QuoteFetcher> _second;  // only where a test gives the monitor one
    std::unique_ptr<QuoteMonitor> _monitor;
    FakeClock _clock;
    QStringList _statuses;
    QList<QuoteSnapshot> _updates;
    int _provider_lag_sec = 0;

    // Moves the program's clock and the simulator's clock to the same instant, or the
    // simulator's that much behind.
    void _set_now(const QDateTime& now) {
        // Example: with a lag of 600, setting 14:59:50 leaves the simulator at 14:49:50. A change
        // to _provider_lag_sec takes effect only at the next call, so it has to be made first.
        _clock.set(now);
        _sim->options().fixed_time = now.addSecs(-_provider_lag_sec);
    }
    int _requests() const { return static_cast<int>(_sim->requests().size()); }
    // Waits until the request in flight, if any, has been handled.
    void _settle() {
        // Both fetchers are watched because one refresh can fail on the first source and go on to
        // the second at once; waiting for the first alone could return between the two.
        const auto busy = [&] { return _fetcher->busy() || (_second && _second->busy()); };
        if (busy()) {
            // Running the event loop lets the reply arrive and the monitor's handlers run. QVERIFY
            // returns only from this helper: after a timeout the test is marked failed but its
            // caller goes on.
            QVERIFY(QTest::qWaitFor([&] { return !busy(); }, 10000));
        }
    }
    // Gives the monitor the second source, served by the simulator.
    void _add_second_source() {
        // Only the endpoint is replaced; the rest of the source stays as the program defines it,
        // so the request form and the Referer header that reach the simulator are the ones the
        // program really sends.
        QuoteSource source = second_quote_source();
        source.endpoint = QUrl(_sim->endpoint());
        _second = std::make_unique<QuoteFetcher>(nullptr, QuoteFetcher::TIMEOUT_MS, source);
        _monitor->set_second_source(_second.get());
    }
    // The request form of each request from the `from`th on: 'q' for the first source's, 'l'
    // for the second's.
    QString _forms_since(int from) const {
        // One letter per request lets a whole history be compared as a string: "qqql" is three
        // requests to the first source and then one to the second. A target that does not start
        // with /list= counts as the first source's.
        QString forms;
        for (qsizetype i = from; i < _sim->requests().size(); ++i) {
            forms += _sim->requests()[i].target.startsWith("/list=") ? u'l' : u'q';
        }
        return forms;
    }
    // What the timer does when its delay runs out: the clock moves on and the tick runs.
    void _fire() {
        // Reads the delay before the tick, since the tick arms a new one or stops the timer while
        // it fetches. An armed timer is a precondition: with none the helper fails the test and
        // leaves the clock where it is. Example: armed with 4000 at 10:00:00, the tick runs at
        // 10:00:04.
        const std::optional<int> delay = _monitor->armed_delay_ms();
        QVERIFY(delay.has_value());
        _set_now(_clock.now().addMSecs(*delay));
        _monitor->refresh_now();
        _settle();
    }

private slots:
    // The order matters: the simulator must listen before its endpoint is used, the environment
    // variable must hold that endpoint before the fetcher is built, and the monitor needs the
    // fetcher.
    void init() {
        // A machine in China unless a test says otherwise.
        _clock.set_zone(QTimeZone("Asia/Shanghai"));
        _provider_lag_sec = 0;
        _sim = std::make_unique<QuoteSimServer>(nullptr, 11);
        QVERIFY(_sim->listen());
        _endpoint = std::make_unique<ScopedEnv>(QUOTE_ENDPOINT_ENV, _sim->endpoint().toLatin1());
        _fetcher = std::make_unique<QuoteFetcher>();
        // An interval of 4 seconds: this is where the 4000 ms delays in the tests come from.
        _monitor = std::make_unique<QuoteMonitor>(_fetcher.get(), 4, nullptr, &_clock);
        _statuses.clear();
        _updates.clear();
        connect(_monitor.get(), &QuoteMonitor::status_changed, this,
                [this](const QString& text) { _statuses.append(text); });
        connect(_monitor.get(), &QuoteMonitor::quotes_updated, this,
                [this](const QuoteSnapshot& quotes) { _updates.append(quotes); });
        // Comes after the simulator is made because it writes to its options as well as the clock.
        // 10:00 on a Monday is well inside the morning session and past its grace, so a test that
        // sets no time gets plain interval refreshes.
        _set_now(at("10:00:00"));
    }
    void cleanup() {
        _monitor.reset();
        _second.reset();
        _fetcher.reset();
        _endpoint.reset();
        _sim.reset();
    }

    // The rows sit on the edges, one millisecond apart. A session includes both its ends
    // (11:30:00.000 still trades, 11:30:00.001 does not), the grace includes its start but not
    // 09:20:00.000, and the time just after a session includes the third minute exactly, so
    // 11:33:00.000 still reports 11:30:00 and 11:33:00.001 nothing.
    void trading_time_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("trading");
        QTest::addColumn<bool>("grace");
        QTest::addColumn<QDateTime>("ended");  // the session end just past; null for none
        const QDateTime none;
        QTest::newRow("before the open") << at("09:14:59.999") << false << false << none;
        QTest::newRow("the open") << at("09:15:00.000") << true << true << none;
        QTest::newRow("end of the grace") << at("09:19:59.999") << true << true << none;
        QTest::newRow("after the grace") << at("09:20:00.000") << true << false << none;
        QTest::newRow("morning close") << at("11:30:00.000") << true << false << none;
        QTest::newRow("just after the morning")
            << at("11:30:00.001") << false << false << at("11:30:00");
        QTest::newRow("three minutes after the morning")
            << at("11:33:00.000") << false << false << at("11:30:00");
        QTest::newRow("lunch") << at("11:33:00.001") << false << false << none;
        QTest::newRow("end of lunch") << at("12:59:59.999") << false << false << none;
        QTest::newRow("afternoon open") << at("13:00:00.000") << true << false << none;
        QTest::newRow("afternoon close") << at("15:00:00.000") << true << false << none;
        QTest::newRow("just after the close")
            << at("15:00:00.001") << false << false << at("15:00:00");
        QTest::newRow("three minutes after the close")
            << at("15:03:00.000") << false << false << at("15:00:00");
        QTest::newRow("evening") << at("15:03:00.001") << false << false << none;
        QTest::newRow("Friday") << at("10:00:00", 12) << true << false << none;
        QTest::newRow("Saturday") << at("10:00:00", 13) << false << false << none;
        QTest::newRow("Saturday after the close") << at("15:01:00", 13) << false << false << none;
        QTest::newRow("Sunday in the grace") << at("09:16:00", 14) << false << false << none;
        // The instant decides, not the zone it is written in.
        QTest::newRow("the open, read in New York")
            << at("09:15:00").toOffsetFromUtc(-5 * 3600) << true << true << none;
        // Reads 21:00 on Friday the 12th in its own offset. A weekday check made without
        // converting to China time would call it a working day.
        QTest::newRow("Saturday in China, Friday evening in New York")
            << at("10:00:00", 13).toOffsetFromUtc(-5 * 3600) << false << false << none;
        QTest::newRow("after the close, read in UTC")
            << at("15:01:00").toUTC() << false << false << at("15:00:00");
    }
    void trading_time() {
        QFETCH(QDateTime, now);
        QFETCH(bool, trading);
        QFETCH(bool, grace);
        QFETCH(QDateTime, ended);
        QCOMPARE(is_trading_time(now), trading);
        QCOMPARE(in_close_judge_grace(now), grace);
        // QDateTime compares instants, so a result in another offset still matches. No session
        // becomes a null QDateTime, the value the table uses for none.
        QCOMPARE(recently_ended_session(now).value_or(QDateTime()), ended);
    }

    void market_date_of_a_batch() {
        QCOMPARE(market_date({}), std::nullopt);
        QCOMPARE(market_date(batch_dated("")), std::nullopt);
        // Mainland times are fourteen digits, of which the first eight are the date. Seven digits
        // are too few and the dashed form belongs to another market, so both give no date; spaces
        // around the digits are ignored.
        QCOMPARE(market_date(batch_dated("2024010")), std::nullopt);
        QCOMPARE(market_date(batch_dated("2024-01-05")), std::nullopt);
        QCOMPARE(market_date(batch_dated("20240105")), QDate(2024, 1, 5));
        QCOMPARE(market_date(batch_dated(" 20240105150000 ")), QDate(2024, 1, 5));

        // Impossible dates are passed over; the newest date wins wherever it stands.
        QCOMPARE(market_date(batch_dated({"20241305093000", "20240132093000", "20240105150000"})),
                 QDate(2024, 1, 5));
        QCOMPARE(market_date(batch_dated({"20231205150000", "20240108100000", "20240105150000"})),
                 QDate(2024, 1, 8));
    }

    void newest_quote_time_of_a_batch() {
        QCOMPARE(newest_quote_time({}), std::nullopt);
        QCOMPARE(newest_quote_time(batch_dated("20240108")), std::nullopt);  // a date alone
        QCOMPARE(newest_quote_time(batch_dated("20240108256000")), std::nullopt);
        QCOMPARE(newest_quote_time(batch_dated("2024010815000x")), std::nullopt);
        QCOMPARE(newest_quote_time(batch_dated(" 20240108150015 ")), at("15:00:15"));
        QCOMPARE(newest_quote_time(batch_dated(
                     {"20240108150015", "20231205150000", "20240108150016", "20240108150014"})),
                 at("15:00:16"));
        // A later time that is no time of day is passed over, wherever it stands.
        QCOMPARE(
            newest_quote_time(batch_dated({"20240108256000", "20240108150015", "20240108240000"})),
            at("15:00:15"));
    }

    // Undecided means the quotes cannot settle the matter: no date among them, a moment outside
    // the sessions, or the grace, when an old date may only mean that the day's first quotes are
    // not out yet. After that an old newest date means Closed and today's date Open.
    void judging_the_day_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("time");
        QTest::addColumn<MarketJudgement>("expected");
        QTest::newRow("no date") << at("10:00:00") << "" << MarketJudgement::Undecided;
        QTest::newRow("evening") << at("20:00:00") << "20240105150000"
                                 << MarketJudgement::Undecided;
        QTest::newRow("Saturday") << at("10:00:00", 13) << "20240112150000"
                                  << MarketJudgement::Undecided;
        QTest::newRow("last instant of the grace")
            << at("09:19:59.999") << "20240105150000" << MarketJudgement::Undecided;
        QTest::newRow("grace over, old date")
            << at("09:20:00.000") << "20240105150000" << MarketJudgement::Closed;
        QTest::newRow("grace over, today")
            << at("09:20:00.000") << "20240108092000" << MarketJudgement::Open;
        QTest::newRow("afternoon, old date")
            << at("13:30:00") << "20240105150000" << MarketJudgement::Closed;
        // The newest date of the batch decides, so one stock that has not traded for a month does
        // not make a working day look like a holiday.
        QTest::newRow("first stock suspended since last month")
            << at("09:25:00") << "20231205150000,20240108092500" << MarketJudgement::Open;
        QTest::newRow("a suspended stock on a holiday")
            << at("09:25:00") << "20231205150000,20240105150000" << MarketJudgement::Closed;
        QTest::newRow("today's date only on the last stock")
            << at("10:00:00") << "20240105150000,,20240108100000" << MarketJudgement::Open;
        // 08:20 in China is 09:20 in Tokyo: the quotes still carry Friday's date.
        QTest::newRow("Tokyo's 09:20")
            << at("08:20:00") << "20240105150000" << MarketJudgement::Undecided;
    }
    void judging_the_day() {
        QFETCH(QDateTime, now);
        QFETCH(QString, time);
        QFETCH(MarketJudgement, expected);
        // Splitting an empty text gives one empty part, so the first row is one quote without a
        // time. At most four parts fit batch_dated().
        QCOMPARE(judge_market_closed(now, batch_dated(time.split(u','))), expected);
    }

    // With nothing to fetch, the tick only arms the timer: the delay rules alone.
    void delay_without_requests_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("delay_ms");
        QTest::newRow("session") << at("10:00:00") << 4 << 4000;
        // The grace waits a minute, as closed hours do, although it counts as trading time.
        QTest::newRow("grace") << at("09:16:00") << 4 << 60000;
        QTest::newRow("lunch") << at("12:00:00") << 4 << 60000;
        QTest::newRow("night") << at("23:00:00") << 4 << 60000;
        QTest::newRow("Saturday") << at("10:00:00", 13) << 4 << 60000;
        // After each session's end, until its closing values have come.
        QTest::newRow("just after the morning") << at("11:30:00.001") << 4 << 4000;
        QTest::newRow("after the morning's wait") << at("11:33:00.001") << 4 << 60000;
        QTest::newRow("end of the close's wait") << at("15:03:00") << 4 << 4000;
        QTest::newRow("after the close's wait") << at("15:03:00.001") << 4 << 60000;
        QTest::newRow("Saturday after the close") << at("15:01:00", 13) << 4 << 60000;
        // Outside the sessions the delay is the longer of one minute and the interval, so 90
        // seconds stays 90 at night.
        QTest::newRow("long interval, session") << at("10:00:00") << 90 << 90000;
        QTest::newRow("long interval, night") << at("23:00:00") << 90 << 90000;
        QTest::newRow("interval 0 is 1") << at("10:00:00") << 0 << 1000;
        // 2,000,000,000 s * 1000 is 2 * 10^12 ms, far beyond the 2,147,483,647 a 32-bit int holds,
        // so the delay stops at that maximum.
        QTest::newRow("huge interval does not wrap")
            << at("10:00:00") << 2000000000 << std::numeric_limits<int>::max();
    }
    void delay_without_requests() {
        QFETCH(QDateTime, now);
        QFETCH(int, interval);
        QFETCH(int, delay_ms);
        _set_now(now);
        _monitor->set_interval(interval);
        _monitor->start();
        QCOMPARE(_monitor->armed_delay_ms(), delay_ms);
        QCOMPARE(_requests(), 0);
        QCOMPARE(_statuses, QStringList());
        QCOMPARE(_updates.size(), 0);
    }

    void set_interval_rearms_a_running_timer() {
        QCOMPARE(_monitor->interval_sec(), 4);
        _monitor->set_interval(10);  // not running: nothing armed
        QCOMPARE(_monitor->armed_delay_ms(), std::nullopt);
        _monitor->start();
        QCOMPARE(_monitor->armed_delay_ms(), 10000);
        _monitor->set_interval(2);
        QCOMPARE(_monitor->armed_delay_ms(), 2000);
        _monitor->stop();
        QCOMPARE(_monitor->armed_delay_ms(), std::nullopt);
    }

    void trading_day_refreshes_at_the_interval() {
        _monitor->set_codes({"sh600519", "sz000001", "sz300750"});
        _monitor->start();
        QCOMPARE(_statuses, QStringList{REFRESHING});
        // No timer runs while the request is out: the 4 seconds start at the reply, so a slow
        // reply stretches the cycle.
        QCOMPARE(_monitor->armed_delay_ms(), std::nullopt);  // stopped while fetching
        _settle();
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 3 只 · 10:00:00"));
        QCOMPARE(_updates.size(), 1);
        QCOMPARE(_updates.last().codes(), (QStringList{"sh600519", "sz000001", "sz300750"}));
        QCOMPARE(_monitor->armed_delay_ms(), 4000);

        _fire();
        QCOMPARE(_requests(), 2);
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 3 只 · 10:00:04"));

        // The morning's closing values have come (quote time 11:30:18): ticks every minute
        // without requests until the afternoon.
        _set_now(at("11:30:18"));
        // The quote time is more than 15 s past the session's end, so this reply settles the
        // morning and the delay goes from 4 s to a minute.
        _monitor->refresh_now();
        _settle();
        QCOMPARE(_requests(), 3);
        _fire();  // 11:31:18
        QCOMPARE(_requests(), 3);
        QCOMPARE(_monitor->armed_delay_ms(), 60000);
        const qsizetype statuses = _statuses.size();
        // Minute steps from 11:31:18 do not land on 13:00:00; the first at or after it is
        // 13:00:18. Its request is the fourth, and it adds two statuses: the refreshing text and
        // the result.
        while (_clock.now() < at("13:00:00")) {
            _fire();
        }
        QCOMPARE(_clock.now(), at("13:00:18"));
        QCOMPARE(_requests(), 4);
        QCOMPARE(_statuses.size(), statuses + 2);
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 3 只 · 13:00:18"));
    }

    void weekday_holiday_started_in_the_session() {
        // The simulator's clock moves on but its quotes stay dated the 5th, which is how a weekday
        // holiday looks from outside. At 10:00 the grace is over, so the first reply is enough to
        // judge the day.
        _sim->options().fixed_date = QDate(2024, 1, 5);  // the quotes keep Friday's date
        _monitor->set_codes({"sh600519"});
        _monitor->start();
        _settle();
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 1 只 · 10:00:00 · 今日休市"));
        QCOMPARE(_monitor->armed_delay_ms(), 60000);
        _fire();
        // The judgement holds for the rest of the day: neither the next tick nor one in the
        // afternoon session makes a request.
        _set_now(at("14:00:00"));
        _monitor->refresh_now();
        QCOMPARE(_requests(), 1);
        QCOMPARE(_statuses.size(), 2);

        // The first tick after midnight clears the judgement; the next session is fetched.
        _set_now(at("00:00:30", 9));
        _monitor->refresh_now();
        QCOMPARE(_monitor->armed_delay_ms(), 60000);
        _sim->options().fixed_date.reset();
        _set_now(at("09:15:00", 9));
        _monitor->refresh_now();
        _settle();
        QCOMPARE(_requests(), 2);
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 1 只 · 09:15:00"));
    }

    void weekday_holiday_started_in_the_grace() {
        _sim->options().fixed_date = QDate(2024, 1, 5);
        // Started at 09:16 with minute delays, the requests fall at 09:16, 09:17, 09:18 and 09:19
        // while the day is undecided, and the fifth at 09:20 decides it. A delay of 4 seconds in
        // the grace would make some sixty requests for the same answer.
        _set_now(at("09:16:00"));
        _monitor->set_codes({"sh600519", "sz000001"});
        _monitor->start();
        _settle();
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 2 只 · 09:16:00"));
        QCOMPARE(_monitor->armed_delay_ms(), 60000);
        _fire();  // 09:17:00, still undecided
        _fire();  // 09:18:00
        _fire();  // 09:19:00
        QCOMPARE(_requests(), 4);
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 2 只 · 09:19:00"));
        _fire();  // 09:20:00: decided
        QCOMPARE(_requests(), 5);
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 2 只 · 09:20:00 · 今日休市"));
        _fire();
        QCOMPARE(_requests(), 5);
    }

    void start_outside_the_sessions_makes_one_request() {
        _set_now(at("10:00:00", 13));
        _monitor->set_codes({"sh600519"});
        _monitor->start();
        _settle();
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 1 只 · 10:00:00 · 非交易时段"));
        QCOMPARE(_monitor->armed_delay_ms(), 60000);
        // start() asks once so that there is something to show; later ticks, and refresh_now()
        // too, keep to the sessions.
        _fire();
        _monitor->refresh_now();
        QCOMPARE(_requests(), 1);

        // A stock added now waits for the next session.
        _monitor->set_codes({"sh600519", "sz000001"});
        QCOMPARE(_requests(), 1);
        QCOMPARE(_monitor->armed_delay_ms(), 60000);
    }

    void first_stock_is_fetched_at_once_whatever_the_time() {
        _set_now(at("22:00:00"));
        _monitor->start();
        QCOMPARE(_monitor->armed_delay_ms(), 60000);
        QCOMPARE(_requests(), 0);
        // The step from an empty list to the first stock is the exception: nothing is on show yet,
        // so it is fetched even at 22:00, while a stock added to a list that has others waits.
        _monitor->set_codes({"sz300750"});
        QCOMPARE(_statuses, QStringList{REFRESHING});
        _settle();
        QCOMPARE(_requests(), 1);
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 1 只 · 22:00:00 · 非交易时段"));
    }

    void reports_every_wake_and_reply_with_whether_values_should_be_live() {
        using Moment = QPair<QDateTime, bool>;
        // Moment keeps the comma of QPair<QDateTime, bool> out of the QCOMPARE arguments below,
        // where the preprocessor would take it for the start of another argument.
        QList<Moment> beats;
        QList<Moment> replies;
        connect(_monitor.get(), &QuoteMonitor::heartbeat, this,
                [&beats](const QDateTime& now, bool live) {
                    beats.append({now, live});
                });
        connect(_monitor.get(), &QuoteMonitor::refreshed, this,
                [&replies](const QDateTime& at, bool live) {
                    replies.append({at, live});
                });
        _monitor->set_codes({"sh600519"});
        _monitor->start();
        _settle();
        QCOMPARE(beats, QList<Moment>{Moment(at("10:00:00"), true)});
        QCOMPARE(replies, QList<Moment>{Moment(at("10:00:00"), true)});

        _sim->options().http_status = 500;
        _fire();  // the wake and its failure
        // A failed reply sends a second heartbeat but no refreshed signal, so heartbeat shows that
        // the monitor is alive and refreshed shows that values came.
        QCOMPARE(beats.size(), 3);
        QCOMPARE(beats.last(), Moment(at("10:00:04"), true));
        QCOMPARE(replies.size(), 1);

        _set_now(at("20:00:00"));
        _monitor->refresh_now();
        QCOMPARE(beats.last(), Moment(at("20:00:00"), false));

        // A holiday's reply in session hours: the values are the last close.
        _sim->options().http_status = 200;
        _sim->options().fixed_date = QDate(2024, 1, 5);
        _set_now(at("10:00:00", 9));
        _monitor->refresh_now();
        _settle();
        QCOMPARE(replies.last(), Moment(at("10:00:00", 9), false));
    }

    void failures_back_off_and_keep_the_snapshot() {
        _monitor->set_codes({"sh600519", "sz000001"});
        _monitor->start();
        _settle();
        const QuoteSnapshot good = _monitor->quotes();
        QCOMPARE(good.size(), 2);

        _sim->options().http_status = 500;
        // Doubling from the 4 s interval gives 8, 16, 32 and then 64, which is cut to the longest
        // back-off of 60 s.
        const QList<int> delays = {8000, 16000, 32000, 60000, 60000};
        for (int failure = 1; failure <= 5; ++failure) {
            _fire();
            QCOMPARE(_requests(), 1 + failure);
            QVERIFY2(_statuses.last().startsWith(
                         QStringLiteral("行情获取失败（第 %1 次）：").arg(failure)),
                     qPrintable(_statuses.last()));
            // The last snapshot on record is still the good one, so a failure does not blank the
            // prices on show.
            QCOMPARE(_updates.last(), good);
            QCOMPARE(_monitor->armed_delay_ms(), delays[failure - 1]);
        }
        _sim->options().http_status = 200;
        _fire();
        QCOMPARE(_monitor->armed_delay_ms(), 4000);
        QVERIFY(_statuses.last().startsWith(QStringLiteral("已更新 2 只")));
    }

    // Three failed refreshes on the first source, then the second, at the interval: no back-off
    // while a source is left to try. Every 20th refresh on the second asks the first again; a
    // failure there is followed at once by the second's request, a good reply brings it back.
    void switches_to_the_second_source_and_back() {
        _add_second_source();
        _monitor->set_codes({"sh600519", "hk00700", "usAAPL"});
        _monitor->start();
        _settle();
        QCOMPARE(_forms_since(0), QStringLiteral("q"));
        QVERIFY(_statuses.last().startsWith(QStringLiteral("已更新 3 只")));

        _sim->options().failing_form = SimForm::First;
        for (int failure = 1; failure <= 3; ++failure) {
            _fire();
            QCOMPARE(
                _statuses.last(),
                QStringLiteral("行情获取失败（第 %1 次）：服务器返回错误（HTTP 503） · 主行情源")
                    .arg(failure));
            QCOMPARE(_monitor->armed_delay_ms(), 4000);
        }
        QCOMPARE(_forms_since(0), QStringLiteral("qqqq"));
        // The fourth refresh goes to the second source, which names codes its own way: hk00700 is
        // asked as rt_hk00700 and usAAPL as gb_aapl. The updates below still carry the program's
        // codes.
        _fire();
        QCOMPARE(_forms_since(4), QStringLiteral("l"));
        const SimRequest& asked = _sim->requests().last();
        QCOMPARE(asked.target, QByteArray("/list=sh600519,rt_hk00700,gb_aapl"));
        QCOMPARE(asked.header("Referer"), QByteArray("https://finance.sina.com.cn"));
        QVERIFY2(_statuses.last().startsWith(QStringLiteral("已更新 3 只")) &&
                     _statuses.last().endsWith(QStringLiteral("（备用行情源）")),
                 qPrintable(_statuses.last()));
        QCOMPARE(_updates.last().codes(), (QStringList{"sh600519", "hk00700", "usAAPL"}));
        QCOMPARE(_monitor->armed_delay_ms(), 4000);

        // The _fire() above was refresh 1 on the second source. Refreshes 2 to 19 bring the count
        // of plain l requests to 19; the 20th sends q, fails, and sends l in the same refresh,
        // hence 19 l and then ql.
        for (int refresh = 2; refresh <= 20; ++refresh) {
            _fire();
        }
        // The 20th refresh on the second source tried the first, then asked the second at once.
        QCOMPARE(_forms_since(4), QString(19, u'l') + QStringLiteral("ql"));
        QVERIFY(_statuses.last().endsWith(QStringLiteral("（备用行情源）")));
        QCOMPARE(_monitor->armed_delay_ms(), 4000);

        _sim->options().failing_form.reset();
        const int before_return = _requests();
        int refreshes = 0;
        // Runs until a success without the second source's mark. A new round takes 19 requests to
        // the second source and one to the first, so 20 steps; the limit of 21 ends the test if
        // the return does not happen.
        while (!_statuses.last().startsWith(QStringLiteral("已更新")) ||
               _statuses.last().endsWith(QStringLiteral("（备用行情源）"))) {
            _fire();
            QVERIFY(++refreshes <= 21);
        }
        QCOMPARE(_forms_since(before_return), QString(19, u'l') + u'q');
        _fire();
        QCOMPARE(_forms_since(_requests() - 1), QStringLiteral("q"));
    }

    // With both sources failing they take turns and the refreshes back off with each failure
    // of the second; the failure names the source that failed.
    void both_sources_failing_back_off() {
        _add_second_source();
        _monitor->set_codes({"sh600519"});
        _sim->options().http_status = 500;
        _monitor->start();
        _settle();
        for (int refresh = 1; refresh <= 3; ++refresh) {
            QCOMPARE(_monitor->armed_delay_ms(), 4000);
            _fire();
        }
        QCOMPARE(_forms_since(0), QStringLiteral("qqql"));
        QCOMPARE(
            _statuses.last(),
            QStringLiteral("行情获取失败（第 4 次）：服务器返回错误（HTTP 500） · 备用行情源"));
        QList<int> delays{*_monitor->armed_delay_ms()};
        for (int refresh = 1; refresh <= 5; ++refresh) {
            _fire();
            delays.append(*_monitor->armed_delay_ms());
        }
        QCOMPARE(_forms_since(4), QStringLiteral("qlqlq"));
        QCOMPARE(delays, (QList<int>{8000, 8000, 16000, 16000, 32000, 32000}));
        QVERIFY(_statuses.last().endsWith(QStringLiteral(" · 主行情源")));
    }

    // The first source down for three refreshes, the second refusing: once the second has
    // failed, the next refresh tries the first again, which is back by then.
    void a_failing_second_source_sends_the_next_refresh_to_the_first() {
        _add_second_source();
        _monitor->set_codes({"sh600519"});
        _monitor->start();
        _settle();
        _sim->options().failing_form = SimForm::First;
        for (int refresh = 1; refresh <= 3; ++refresh) {
            _fire();
        }
        _sim->options().failing_form = SimForm::Second;
        _fire();
        QCOMPARE(_forms_since(0), QStringLiteral("qqqql"));
        QCOMPARE(
            _statuses.last(),
            QStringLiteral("行情获取失败（第 4 次）：服务器返回错误（HTTP 503） · 备用行情源"));
        _fire();
        QCOMPARE(_forms_since(5), QStringLiteral("q"));
        QVERIFY2(_statuses.last().startsWith(QStringLiteral("已更新 1 只")) &&
                     !_statuses.last().endsWith(QStringLiteral("（备用行情源）")),
                 qPrintable(_statuses.last()));
        QCOMPARE(_monitor->armed_delay_ms(), 4000);
    }

    void a_chosen_source_is_the_only_one_asked_data() {
        QTest::addColumn<QuoteSourceChoice>("choice");
        QTest::addColumn<QString>("forms");
        QTest::addColumn<QList<int>>("delays");
        // With one source chosen there is nothing to switch to, so the first failure already backs
        // off, and more than three in a row do not lead to the other source.
        QTest::newRow("first only") << QuoteSourceChoice::FirstOnly << "qqqqq"
                                    << QList<int>{8000, 16000, 32000, 60000, 60000};
        QTest::newRow("second only") << QuoteSourceChoice::SecondOnly << "lllll"
                                     << QList<int>{8000, 16000, 32000, 60000, 60000};
    }
    void a_chosen_source_is_the_only_one_asked() {
        QFETCH(QuoteSourceChoice, choice);
        QFETCH(QString, forms);
        QFETCH(QList<int>, delays);
        _add_second_source();
        _monitor->set_source_choice(choice);
        _monitor->set_codes({"sh600519"});
        _sim->options().http_status = 503;
        _monitor->start();
        _settle();
        QList<int> seen{*_monitor->armed_delay_ms()};
        for (int refresh = 1; refresh < forms.size(); ++refresh) {
            _fire();
            seen.append(*_monitor->armed_delay_ms());
        }
        QCOMPARE(_forms_since(0), forms);
        QCOMPARE(seen, delays);
    }

    void failure_at_night_waits_for_the_session() {
        _set_now(at("22:00:00"));
        _sim->options().http_status = 404;
        _monitor->set_codes({"sh600519"});
        _monitor->start();
        _settle();
        QCOMPARE(_statuses.size(), 2);
        QVERIFY(_statuses.last().startsWith(QStringLiteral("行情获取失败（第 1 次）：")));
        QCOMPARE(_updates.size(), 0);  // nothing to keep showing
        QCOMPARE(_monitor->armed_delay_ms(), 8000);
        _sim->options().http_status = 200;
        int wakeups = 0;
        while (_requests() == 1) {
            // These ticks make no request, and the delay stays at 8 s because the failure count
            // does not change without one. 22:00 to 09:15 is 40500 s, or 5062.5 steps of 8, so the
            // 5063rd tick is the first in the session.
            _fire();
            ++wakeups;
        }
        QCOMPARE(_clock.now(), at("09:15:04", 9));  // 22:00 plus whole 8-second steps
        QCOMPARE(wakeups, (11 * 3600 + 15 * 60 + 4) / 8);
        QCOMPARE(_monitor->armed_delay_ms(), 60000);  // success reset the count; in the grace
    }

    void backoff_never_overflows() {
        _monitor->set_codes({"sh600519"});
        // Emitting the fetcher's signal directly skips the network; the monitor counts the
        // failures and arms the timer without start(). Doubling 4 s ten thousand times would
        // overflow any built-in integer, so the cap has to apply before the number grows.
        for (int i = 0; i < 10000; ++i) {
            emit _fetcher->failed(QStringLiteral("x"));
        }
        QCOMPARE(_statuses.last(), QStringLiteral("行情获取失败（第 10000 次）：x"));
        QCOMPARE(_monitor->armed_delay_ms(), 60000);
    }

    // Twenty minutes without the provider, then the provider back: the values stay, marked
    // stale, the retries never wait longer than the longest back-off, and the first retry
    // after the provider is back brings fresh values.
    void provider_outage_keeps_the_values_marked_stale() {
        // Made before the first refresh so that it can follow the monitor from the start, and
        // destroyed at the end of this test, before cleanup() destroys the monitor it was given.
        const QuoteFreshness freshness(*_monitor);
        _monitor->set_interval(1);
        _monitor->set_codes({"sh600519", "sz000001"});
        _monitor->start();
        _settle();
        const QuoteSnapshot good = _monitor->quotes();
        const QDateTime outage_ends = _clock.now().addSecs(20 * 60);

        _sim->options().http_status = 503;
        int delay_sec = 1;
        while (_clock.now() < outage_ends) {
            _fire();
            // Repeats the back-off rule from an interval of 1 s: 2, 4, 8, 16, 32, then 60 for the
            // rest of the twenty minutes.
            delay_sec = std::min(delay_sec * 2, QuoteMonitor::MAX_BACKOFF_SEC);
            QCOMPARE(_monitor->armed_delay_ms(), delay_sec * 1000);
            QCOMPARE(_updates.last(), good);
        }
        QCOMPARE(freshness.stale_since().has_value(), true);

        _sim->options().http_status = 200;
        _fire();
        QVERIFY(_statuses.last().startsWith(QStringLiteral("已更新 2 只")));
        QCOMPARE(freshness.stale_since(), std::nullopt);
        QCOMPARE(_monitor->armed_delay_ms(), 1000);
    }

    // The computer's clock jumped (a laptop that slept) or was set: the next wake-up reads the
    // new time, and the schedule follows it with one request at most.
    void clock_jumps_data() {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<int>("requests");  // at the first wake-up after the jump
        QTest::addColumn<int>("delay_ms");  // armed after it
        QTest::newRow("asleep ten minutes in the session")
            << at("10:00:00") << at("10:10:00") << 1 << 4000;
        QTest::newRow("slept through lunch into the afternoon")
            << at("11:45:00") << at("13:45:00") << 1 << 4000;
        QTest::newRow("slept from Friday to Monday")
            << at("14:00:00", 12) << at("10:00:00", 15) << 1 << 4000;
        QTest::newRow("slept over the close") << at("14:50:00") << at("16:50:00") << 0 << 60000;
        QTest::newRow("set back from the afternoon into lunch")
            << at("13:10:00") << at("12:10:00") << 0 << 60000;
        QTest::newRow("set back before the open") << at("09:40:00") << at("08:40:00") << 0 << 60000;
    }
    void clock_jumps() {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(int, requests);
        QFETCH(int, delay_ms);
        _set_now(from);
        _monitor->set_codes({"sh600519"});
        _monitor->start();
        _settle();
        const int before = _requests();
        // Puts the clock one armed delay before the target, because _fire() adds that delay: to
        // wake at 10:10:00 with 4000 armed it is set to 10:09:56. The wake-up then lands on the
        // exact time of the table.
        _set_now(to.addMSecs(-*_monitor->armed_delay_ms()));
        _fire();
        QCOMPARE(_clock.now(), to);
        QCOMPARE(_requests() - before, requests);
        QCOMPARE(_monitor->armed_delay_ms(), delay_ms);
    }

    void missing_codes_keep_their_last_quote() {
        _monitor->set_codes({"sh600519", "sz000001"});
        _monitor->start();
        _settle();
        // A copy, since the next reply updates the snapshot. The status counts the quotes in the
        // reply (1), while the snapshot still has both, so the code left out keeps its old price
        // and time.
        const Quote kept = *_monitor->quotes().find("sz000001");
        _sim->options().unknown_codes = {"sz000001"};
        _fire();
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 1 只 · 10:00:04"));
        QCOMPARE(_monitor->quotes().size(), 2);
        QCOMPARE(*_monitor->quotes().find("sz000001"), kept);
        QCOMPARE(_updates.last().codes(), (QStringList{"sh600519", "sz000001"}));
    }

    void set_codes_changes_the_watch_list() {
        // The second sh600519 is dropped and the first keeps its place, as the request target
        // shows.
        _monitor->set_codes({"sh600519", "sz000001", "sh600519"});
        _monitor->start();
        _settle();
        QCOMPARE(_sim->requests().last().target, QByteArray("/q=sh600519,sz000001"));

        // The same list: nothing happens.
        _monitor->set_codes({"sh600519", "sz000001"});
        QCOMPARE(_requests(), 1);

        // A stock removed leaves the snapshot at once and the timer's tick runs now.
        _monitor->set_codes({"sz000001"});
        // Checked before _settle(): the removed stock is gone while the new request is still out.
        QCOMPARE(_monitor->quotes().codes(), QStringList{"sz000001"});
        _settle();
        QCOMPARE(_requests(), 2);
        QCOMPARE(_updates.last().codes(), QStringList{"sz000001"});

        // During a request the new list waits for the next tick; the reply still merges whole.
        _monitor->refresh_now();
        QVERIFY(_fetcher->busy());
        // The request in flight was made for sz000001. Its reply is taken in full even though that
        // code has left the list, so the snapshot shows sz000001 until the next tick asks for
        // sh600036.
        _monitor->set_codes({"sh600036"});
        QVERIFY(_fetcher->busy());
        _settle();
        QCOMPARE(_requests(), 3);
        QCOMPARE(_sim->requests().last().target, QByteArray("/q=sz000001"));
        QCOMPARE(_monitor->quotes().codes(), QStringList{"sz000001"});
        _fire();
        QCOMPARE(_sim->requests().last().target, QByteArray("/q=sh600036"));
    }

    void tick_while_busy_only_arms() {
        _monitor->set_codes({"sh600519"});
        _sim->options().delay_ms = 300;
        _monitor->start();
        QVERIFY(_fetcher->busy());
        _monitor->refresh_now();
        // The tick neither asks again nor reports; arming the timer keeps the schedule alive
        // should the reply take long.
        QCOMPARE(_monitor->armed_delay_ms(), 4000);
        QCOMPARE(_statuses.size(), 1);
        _settle();
        QCOMPARE(_requests(), 1);
        QCOMPARE(_monitor->armed_delay_ms(), 4000);
    }

    void a_request_in_flight_at_stop_is_still_handled() {
        _monitor->set_codes({"sh600519"});
        _sim->options().delay_ms = 100;
        _monitor->start();
        // stop() does not cancel a request; its reply is still merged, announced and followed by
        // an armed timer.
        _monitor->stop();
        _settle();
        QCOMPARE(_updates.size(), 1);
        QCOMPARE(_monitor->armed_delay_ms(), 4000);
    }

    // Sessions, the grace and the day are China's; the status shows the computer's own time.
    void machine_time_zones_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("monday");
        QTest::addColumn<QString>("local_time");  // of 10:30 that Monday in China
        // 10:30 in China is 02:30 UTC, so the rows read 21:30 the evening before, 22:30 the
        // evening before once daylight saving has begun, 03:30, 10:30 and 11:30.
        QTest::newRow("UTC-5, New York in winter")
            << QByteArray("America/New_York") << QDate(2024, 1, 8) << "21:30:00";
        QTest::newRow("UTC-4, New York after the spring switch")
            << QByteArray("America/New_York") << QDate(2024, 3, 11) << "22:30:00";
        QTest::newRow("UTC+1, Berlin")
            << QByteArray("Europe/Berlin") << QDate(2024, 1, 8) << "03:30:00";
        QTest::newRow("UTC+8, Shanghai")
            << QByteArray("Asia/Shanghai") << QDate(2024, 1, 8) << "10:30:00";
        QTest::newRow("UTC+9, Tokyo")
            << QByteArray("Asia/Tokyo") << QDate(2024, 1, 8) << "11:30:00";
    }
    void machine_time_zones() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, monday);
        QFETCH(QString, local_time);
        QVERIFY(QTimeZone(zone).isValid());
        _clock.set_zone(QTimeZone(zone));
        const QDate tuesday = monday.addDays(1);

        // China's morning session: a request at every interval.
        _set_now(china(monday, "10:30:00"));
        _monitor->set_codes({"sh600519"});
        _monitor->start();
        _settle();
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 1 只 · ") + local_time);
        _fire();
        _fire();
        QCOMPARE(_requests(), 3);
        QCOMPARE(_monitor->armed_delay_ms(), 4000);

        // China's evening, whatever the hour where the machine is.
        _set_now(china(monday, "22:30:00"));
        _monitor->refresh_now();
        QCOMPARE(_requests(), 3);
        QCOMPARE(_monitor->armed_delay_ms(), 60000);

        // Before the next session the quotes still carry Monday's date; that closes nothing.
        _sim->options().fixed_date = monday;
        _set_now(china(tuesday, "08:20:00"));
        // start() again makes the one request allowed outside the sessions, the fourth in all. Its
        // quotes are dated Monday on a Tuesday, and the status must say outside the sessions, not
        // a holiday.
        _monitor->start();
        _settle();
        QVERIFY2(_statuses.last().endsWith(QStringLiteral(" · 非交易时段")),
                 qPrintable(_statuses.last()));
        _sim->options().fixed_date.reset();
        // Ticks of one minute from 08:20:00 reach the open exactly, and there the fifth request
        // comes. Had the old date closed Tuesday, no request would be made then and the loop would
        // run on past the open.
        while (_requests() == 4) {
            _fire();
        }
        QCOMPARE(_clock.now(), china(tuesday, "09:15:00"));
    }

    // The closing values come at or just after a session's end: requests go on until a quote
    // time is 15 s past it, or for 3 minutes, backing off after failures as ever.
    void requests_after_a_session_end_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("provider_lag_sec");
        QTest::addColumn<int>("http_status");
        QTest::addColumn<QDateTime>("last_request");
        QTest::addColumn<int>("requests");
        // Every 4 s from the start; the reply to 15:00:18 is the first stamped 15:00:15 or later.
        QTest::newRow("afternoon close") << at("14:59:50") << 0 << 200 << at("15:00:18") << 8;
        // 11:29:50 plus seven steps of 4 s is 11:30:18, the first quote time at least 15 s past
        // the end, which makes eight requests.
        QTest::newRow("morning close") << at("11:29:50") << 0 << 200 << at("11:30:18") << 8;
        // Its quote times do not reach 15:00:15 while the wait lasts, so the three minutes end it:
        // 47 steps of 4 s from 14:59:50 give 15:02:58, and the next tick at 15:03:02 is too late.
        QTest::newRow("a provider ten minutes behind")
            << at("14:59:50") << 600 << 200 << at("15:02:58") << 48;
        // 8, 16, 32, 60, 60 s after the failures at 14:59:50 and on.
        QTest::newRow("failing provider") << at("14:59:50") << 0 << 500 << at("15:02:46") << 6;
    }
    void requests_after_a_session_end() {
        QFETCH(QDateTime, start);
        QFETCH(int, provider_lag_sec);
        QFETCH(int, http_status);
        QFETCH(QDateTime, last_request);
        QFETCH(int, requests);
        _provider_lag_sec = provider_lag_sec;
        _sim->options().http_status = http_status;
        _set_now(start);
        _monitor->set_codes({"sh600519", "sz000001"});
        _monitor->start();
        _settle();
        QDateTime last = start;
        // Runs well beyond the three minutes, so a request made too late would show up in both
        // results.
        while (_clock.now() < start.addSecs(15 * 60)) {
            const int before = _requests();
            _fire();
            if (_requests() > before) {
                last = _clock.now();
            }
        }
        QCOMPARE(last, last_request);
        QCOMPARE(_requests(), requests);
    }

    void the_close_is_shown_all_evening() {
        _sim->options().closing_auction = true;
        _set_now(at("14:59:50"));
        _monitor->set_codes({"sh600519", "sz000001"});
        _monitor->start();
        _settle();
        // Kept to prove that the closing price differs from the one seen in the session; otherwise
        // a monitor that stopped asking too early would pass as well.
        const QuoteSnapshot before_close = _monitor->quotes();
        while (_clock.now() < at("15:10:00")) {
            _fire();
        }
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 2 只 · 15:00:18 · 非交易时段"));
        // The provider's close, which holds from 15:00:00 on.
        const QuoteSnapshot close =
            parse_quotes(decode_gbk(_sim->reply_body({"sh600519", "sz000001"})));
        for (const QString& code : QStringList{"sh600519", "sz000001"}) {
            QCOMPARE(_updates.last().find(code)->price, close.find(code)->price);
            QVERIFY(close.find(code)->price != before_close.find(code)->price);
        }
    }

    void suspended_first_stock_keeps_the_day_open() {
        // sh600000 keeps a date in December and stands first in the list: taking the day from the
        // first quote would judge this Monday a holiday.
        _sim->options().suspended_since.insert("sh600000", QDate(2023, 12, 5));
        _set_now(at("09:25:00"));
        _monitor->set_codes({"sh600000", "sh600519"});
        _monitor->start();
        _settle();
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 2 只 · 09:25:00"));
        _fire();
        _fire();
        QCOMPARE(_requests(), 3);

        // On a real holiday the other stocks carry the last trading day's date.
        _sim->options().fixed_date = QDate(2024, 1, 5);
        _set_now(at("09:25:00", 9));
        _monitor->refresh_now();
        _settle();
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 2 只 · 09:25:00 · 今日休市"));
        _fire();
        QCOMPARE(_requests(), 4);
    }

    // Each market on its own clock: with only its stocks watched, the delay after a reply
    // tells whether requests run at the interval (4 s) or the monitor only wakes (60 s).
    void other_markets_refresh_in_their_own_sessions_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QDateTime>("now");  // built from China time
        QTest::addColumn<int>("delay_ms");
        // New York keeps standard time (UTC-5) in January: 09:30 there is 22:30 in China.
        const QDate winter_monday(2024, 1, 8);
        QTest::newRow("US winter, before the open")
            << "usAAPL" << china(winter_monday, "22:29:59") << 60000;
        QTest::newRow("US winter, the open's grace")
            << "usAAPL" << china(winter_monday, "22:30:00") << 60000;
        QTest::newRow("US winter, 09:45 in New York")
            << "usAAPL" << china(winter_monday, "22:45:00") << 4000;
        // 21:45 in China is 08:45 in New York in winter. A fixed offset taken from summer would
        // call this open.
        QTest::newRow("US winter, summer's open is too early")
            << "usAAPL" << china(winter_monday, "21:45:00") << 60000;
        QTest::newRow("US winter, the close")
            << "usAAPL" << china(winter_monday.addDays(1), "05:00:00") << 4000;
        QTest::newRow("US winter, after the close's wait")
            << "usAAPL" << china(winter_monday.addDays(1), "05:03:00.001") << 60000;
        QTest::newRow("US winter, A-share session")
            << "usAAPL" << china(winter_monday, "10:00:00") << 60000;
        // Daylight saving time (UTC-4) from July: 09:30 there is 21:30 in China.
        const QDate summer_monday(2024, 7, 8);
        QTest::newRow("US summer, before the open")
            << "usAAPL" << china(summer_monday, "21:29:59") << 60000;
        QTest::newRow("US summer, 09:45 in New York")
            << "usAAPL" << china(summer_monday, "21:45:00") << 4000;
        QTest::newRow("US summer, the close")
            << "usAAPL" << china(summer_monday.addDays(1), "04:00:00") << 4000;
        // This is 16:30 in New York; with the winter offset it would be 15:30 and in session.
        QTest::newRow("US summer, winter's close is too late")
            << "usAAPL" << china(summer_monday.addDays(1), "04:30:00") << 60000;
        // The clocks change on the second Sunday of March and the first Sunday of November.
        QTest::newRow("US, Friday before March's change")
            << "usAAPL" << china(QDate(2024, 3, 8), "21:45:00") << 60000;
        // The same 21:45 in China moves from 08:45 to 09:45 in New York over the weekend of 10
        // March, and back over that of 3 November.
        QTest::newRow("US, Monday after March's change")
            << "usAAPL" << china(QDate(2024, 3, 11), "21:45:00") << 4000;
        QTest::newRow("US, Friday before November's change")
            << "usAAPL" << china(QDate(2024, 11, 1), "21:45:00") << 4000;
        QTest::newRow("US, Monday after November's change")
            << "usAAPL" << china(QDate(2024, 11, 4), "21:45:00") << 60000;
        QTest::newRow("US, Monday after November's change, 09:45")
            << "usAAPL" << china(QDate(2024, 11, 4), "22:45:00") << 4000;
        // Monday to Friday in New York, whatever day it is in China.
        QTest::newRow("Saturday in China, Friday in New York")
            << "usAAPL" << china(QDate(2024, 1, 13), "00:00:00") << 4000;
        // Monday 03:00 in China is 14:00 on Sunday in New York: the hour is in session there, the
        // weekday is not.
        QTest::newRow("Monday in China, Sunday in New York")
            << "usAAPL" << china(winter_monday, "03:00:00") << 60000;
        // Hong Kong: 09:30-12:00 and 13:00-16:00, the first five minutes a grace as at home.
        QTest::newRow("HK before the open")
            << "hk00700" << china(winter_monday, "09:29:59") << 60000;
        QTest::newRow("HK grace") << "hk00700" << china(winter_monday, "09:30:00") << 60000;
        QTest::newRow("HK morning") << "hk00700" << china(winter_monday, "09:40:00") << 4000;
        QTest::newRow("HK noon") << "hk00700" << china(winter_monday, "12:00:00") << 4000;
        // Hong Kong's noon has no three-minute wait after it, unlike its 16:00 close and the
        // mainland's 11:30.
        QTest::newRow("HK lunch, at once")
            << "hk00700" << china(winter_monday, "12:00:00.001") << 60000;
        QTest::newRow("HK lunch") << "hk00700" << china(winter_monday, "12:59:59") << 60000;
        QTest::newRow("HK afternoon") << "hk00700" << china(winter_monday, "13:00:00") << 4000;
        QTest::newRow("HK close's wait") << "hk00700" << china(winter_monday, "16:03:00") << 4000;
        QTest::newRow("HK after the close's wait")
            << "hk00700" << china(winter_monday, "16:03:00.001") << 60000;
        QTest::newRow("HK Saturday") << "hk00700" << china(QDate(2024, 1, 13), "10:00:00") << 60000;
        QTest::newRow("HK in summer, A-share lunch")
            << "hk00700" << china(summer_monday, "11:45:00") << 4000;
        // An index keeps the mainland's clock.
        QTest::newRow("index in the A-share lunch")
            << "sh000001" << china(winter_monday, "12:00:00") << 60000;
        QTest::newRow("index in the session")
            << "sh000001" << china(winter_monday, "14:00:00") << 4000;
    }
    void other_markets_refresh_in_their_own_sessions() {
        QFETCH(QString, code);
        QFETCH(QDateTime, now);
        QFETCH(int, delay_ms);
        _set_now(now);
        _monitor->set_codes({code});
        _monitor->start();
        _settle();
        // start() makes its one request whatever the hour, so there is a reply, and a delay after
        // it, in closed hours too.
        QCOMPARE(_requests(), 1);
        QCOMPARE(_updates.last().codes(), QStringList{code});
        QCOMPARE(_monitor->armed_delay_ms(), delay_ms);
    }

    // Requests run while any watched market is in session; the status line says "outside the
    // sessions" only when none is, and keeps the computer's own time.
    void several_markets_share_one_request() {
        _clock.set_zone(QTimeZone("Europe/Berlin"));
        _monitor->set_codes({"sh600519", "hk00700", "usAAPL"});
        _set_now(china(QDate(2024, 1, 8), "12:30:00"));  // A-share lunch, Hong Kong's too
        _monitor->start();
        _settle();
        QCOMPARE(_sim->requests().last().codes(), (QStringList{"sh600519", "r_hk00700", "usAAPL"}));
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 3 只 · 05:30:00 · 非交易时段"));
        QCOMPARE(_monitor->armed_delay_ms(), 60000);

        // Thirty one-minute ticks from 12:30:00 lead to 13:00:00 exactly, with a request only at
        // the last.
        while (_clock.now() < china(QDate(2024, 1, 8), "13:00:00")) {
            _fire();
        }
        QCOMPARE(_requests(), 2);  // both afternoons began
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 3 只 · 06:00:00"));

        // Between Hong Kong's close and New York's open only the wake-ups run.
        _set_now(china(QDate(2024, 1, 8), "18:00:00"));
        _monitor->refresh_now();
        _settle();
        QCOMPARE(_monitor->armed_delay_ms(), 60000);
        // At 22:45 only New York is in session (09:45 there), and that is enough to bring the
        // interval back for the whole list. Berlin's clock shows 15:45.
        _set_now(china(QDate(2024, 1, 8), "22:45:00"));
        _monitor->refresh_now();
        _settle();
        QCOMPARE(_monitor->armed_delay_ms(), 4000);
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 3 只 · 15:45:00"));
    }

    // Each market's newest quote date is held against its own today.
    void judging_the_day_abroad_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("time");
        QTest::addColumn<MarketJudgement>("expected");
        const QDate tuesday(2024, 1, 9);
        // 00:00 Tuesday in China is 11:00 Monday in New York.
        QTest::newRow("US, today in New York") << "usAAPL" << china(tuesday, "00:00:00")
                                               << "2024-01-08 11:00:00" << MarketJudgement::Open;
        QTest::newRow("US, Friday's quote on Monday")
            << "usAAPL" << china(tuesday, "00:00:00") << "2024-01-05 16:00:00"
            << MarketJudgement::Closed;
        QTest::newRow("US, in its grace") << "usAAPL" << china(QDate(2024, 1, 8), "22:34:00")
                                          << "2024-01-05 16:00:00" << MarketJudgement::Undecided;
        // A time in another market's form is not read, so the quote counts as having no date and
        // the old day in it closes nothing.
        QTest::newRow("US, a mainland-form time") << "usAAPL" << china(tuesday, "00:00:00")
                                                  << "20240105160000" << MarketJudgement::Undecided;
        QTest::newRow("HK, today") << "hk00700" << china(tuesday, "10:00:00")
                                   << "2024/01/09 10:00:00" << MarketJudgement::Open;
        QTest::newRow("HK, holiday") << "hk00700" << china(tuesday, "10:00:00")
                                     << "2024/01/08 16:08:00" << MarketJudgement::Closed;
        QTest::newRow("HK, in the A-share lunch")
            << "hk00700" << china(tuesday, "11:45:00") << "2024/01/08 16:08:00"
            << MarketJudgement::Closed;
    }
    void judging_the_day_abroad() {
        QFETCH(QString, code);
        QFETCH(QDateTime, now);
        QFETCH(QString, time);
        QFETCH(MarketJudgement, expected);
        const Market market = *market_of(code);
        QCOMPARE(judge_market_closed(now, quote_of(code, time), market), expected);
    }

    void newest_quote_time_abroad() {
        // New York's 16:00:01 in November is 05:00:01 the next day in China.
        QCOMPARE(newest_quote_time(quote_of("usAAPL", "2026-11-12 16:00:01"), Market::US),
                 china(QDate(2026, 11, 13), "05:00:01"));
        // The time of day stays as in the quote, since Hong Kong and the mainland share UTC+8.
        // Written with dashes, as New York's times are, it is not read as a Hong Kong time.
        QCOMPARE(newest_quote_time(quote_of("hk00700", "2026/09/04 16:08:06"), Market::HongKong),
                 china(QDate(2026, 9, 4), "16:08:06"));
        QCOMPARE(newest_quote_time(quote_of("hk00700", "2026-09-04 16:08:06"), Market::HongKong),
                 std::nullopt);
    }

    // A day off in one market leaves the others at work.
    void a_closed_market_does_not_close_the_others() {
        _sim->options().fixed_date = QDate(2024, 1, 5);  // every quote keeps Friday's date
        _monitor->set_codes({"hk00700"});
        _set_now(china(QDate(2024, 1, 8), "14:00:00"));
        _monitor->start();
        _settle();
        QCOMPARE(_statuses.last(), QStringLiteral("已更新 1 只 · 14:00:00 · 今日休市"));
        QCOMPARE(_monitor->armed_delay_ms(), 60000);

        // New York's Monday is still to come: its session runs whatever Hong Kong did.
        _sim->options().fixed_date.reset();
        // Hong Kong stays in the list with its Monday already judged. At 22:45 New York is the one
        // market that can bring back the 4 s delay, which shows that the judgement is kept per
        // market.
        _monitor->set_codes({"hk00700", "usAAPL"});
        _set_now(china(QDate(2024, 1, 8), "22:45:00"));
        _monitor->refresh_now();
        _settle();
        QCOMPARE(_monitor->armed_delay_ms(), 4000);
    }

    // Outside the sessions the monitor wakes once a minute at most.
    void wakes_once_a_minute_on_a_day_off() {
        _set_now(at("00:00:00", 13));
        _monitor->set_codes({"sh600519", "sz000001"});
        // refresh_now() without start() leaves out the one request that start() makes outside the
        // sessions, so the count of requests can stay 0.
        _monitor->refresh_now();
        int wakeups = 0;
        while (_clock.now() < at("00:00:00", 14)) {
            _fire();
            ++wakeups;
        }
        QCOMPARE(wakeups, 24 * 60);
        QCOMPARE(_requests(), 0);
        QCOMPARE(_statuses, QStringList());
    }
};

// Runs under a QCoreApplication: the timer and the HTTP replies need its event loop, but no window
// or display.
QTEST_GUILESS_MAIN(TestMonitor)
#include "test_monitor.moc"
