/*
 * Checks when quotes on show count as stale, and when that mark goes away again. A real
 * QuoteFetcher asks a simulator, QuoteMonitor turns the results into signals, and QuoteFreshness
 * judges them by the time of the last good reply. Monitor and simulator run on a time set by the
 * test, so hours pass without waiting. Where the network adds nothing, tests emit the monitor's
 * signals by hand. The objects build on one another, so they are created in that order and torn
 * down in reverse.
 */
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <memory>

#include "market/monitor.h"
#include "market/quote_fetcher.h"
#include "market/quote_freshness.h"
#include "quote_sim.h"
#include "support/fake_clock.h"
#include "support/scoped_env.h"

namespace {

// China time in January 2024; the 8th was a Monday.
QDateTime at(const QString& time, int day = 8) {
    // The text must have the full HH:mm:ss form, since anything else parses to an invalid time.
    // at("09:15:00", 9) is the Tuesday morning.
    return china_date_time(QDate(2024, 1, day),
                           QTime::fromString(time, QStringLiteral("HH:mm:ss")));
}

// Apart from the code, the quotes are identical; the test that uses them looks at codes and times,
// not at prices.
QuoteSnapshot snapshot_with(const QStringList& codes) {
    QuoteSnapshot snapshot;
    for (const QString& code : codes) {
        snapshot.insert(Quote{code, QStringLiteral("名称"), QStringLiteral("10.00"),
                              QStringLiteral("9.50"), QStringLiteral("9.60"),
                              QStringLiteral("20240105150000"), QStringLiteral("0.50"),
                              QStringLiteral("5.26")});
    }
    return snapshot;
}

}  // namespace

class TestQuoteFreshness final : public QObject {
    Q_OBJECT

    std::unique_ptr<QuoteSimServer> _sim;
    std::unique_ptr<ScopedEnv> _endpoint;
    std::unique_ptr<QuoteFetcher> _fetcher;
    std::unique_ptr<QuoteMonitor> _monitor;
    std::unique_ptr<QuoteFreshness> _freshness;
    // Handed to the monitor by address and not rebuilt between tests, so it keeps the last time
    // set. A test that depends on the current time has to set it first.
    FakeClock _clock;

    // Moves both clocks together, so the simulator answers for the same moment that the monitor
    // takes as now.
    void _set_now(const QDateTime& now) {
        _clock.set(now);
        _sim->options().fixed_time = now;
    }
    // One wake of the schedule at `now`, with its request handled.
    void _wake_at(const QDateTime& now) {
        _set_now(now);
        _monitor->refresh_now();
        // A wake need not lead to a request, for example outside the sessions, and then there is
        // nothing to wait for.
        if (_fetcher->busy()) {
            QVERIFY(QTest::qWaitFor([&] { return !_fetcher->busy(); }, 10000));
        }
    }
    bool _stale() const { return _freshness->stale_since().has_value(); }
    // The deadline timer's wake, at `now`, without waiting for it.
    void _deadline_at(const QDateTime& now) {
        // No request follows, so the monitor's clock is enough and the simulator's time can stay
        // behind.
        _clock.set(now);
        auto* timer = _freshness->findChild<QTimer*>();
        // An inactive timer would mean that no deadline was armed, and forcing its signal would
        // then prove nothing.
        QVERIFY(timer && timer->isActive());
        // timeout is a private signal of QTimer and cannot be emitted from here, so it is invoked
        // by name through the meta-object.
        QMetaObject::invokeMethod(timer, "timeout");
    }

private slots:
    void init() {
        _sim = std::make_unique<QuoteSimServer>(nullptr, 11);
        QVERIFY(_sim->listen());
        _endpoint = std::make_unique<ScopedEnv>(QUOTE_ENDPOINT_ENV, _sim->endpoint().toLatin1());
        _fetcher = std::make_unique<QuoteFetcher>();
        // With an interval of 4 s, three intervals make 12 s, so the floor of 20 s is the limit in
        // the tests that keep this setting.
        _monitor = std::make_unique<QuoteMonitor>(_fetcher.get(), 4, nullptr, &_clock);
        _freshness = std::make_unique<QuoteFreshness>(*_monitor);
        _monitor->set_codes({"sh600519"});
    }
    void cleanup() {
        // Freshness refers to the monitor and the monitor to the fetcher, so the users go before
        // what they use.
        _freshness.reset();
        _monitor.reset();
        _fetcher.reset();
        _endpoint.reset();
        _sim.reset();
    }

    void an_hour_without_a_good_reply_is_stale_until_the_next_one() {
        QSignalSpy changes(_freshness.get(), &QuoteFreshness::stale_changed);
        _set_now(at("10:00:00"));
        _monitor->start();
        QVERIFY(QTest::qWaitFor([&] { return !_fetcher->busy(); }, 10000));
        QVERIFY(!_stale());

        _sim->options().http_status = 500;
        _wake_at(at("10:00:20"));  // exactly the limit: not yet
        QVERIFY(!_stale());
        _wake_at(at("10:00:21"));
        // Names the time of the last good reply, not the moment at which the limit was found to be
        // passed.
        QCOMPARE(_freshness->stale_since(), at("10:00:00"));
        _wake_at(at("11:00:00"));
        // The failed wake at 11:00:00 leaves the state as it was, and an unchanged state sends no
        // second signal.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.last().first().value<std::optional<QDateTime>>(), at("10:00:00"));

        _sim->options().http_status = 200;
        _wake_at(at("11:00:04"));
        QVERIFY(!_stale());
        QCOMPARE(changes.size(), 2);
        // The signal carries the same optional as stale_since(), so recovery arrives as an empty
        // one.
        QCOMPARE(changes.last().first().value<std::optional<QDateTime>>(), std::nullopt);
    }

    void outside_the_sessions_nothing_is_stale() {
        _set_now(at("11:29:00"));
        _monitor->start();
        QVERIFY(QTest::qWaitFor([&] { return !_fetcher->busy(); }, 10000));
        _sim->options().http_status = 500;
        // 50 s after the last good reply and still inside the morning session, so the mark is due.
        _wake_at(at("11:29:50"));
        QVERIFY(_stale());
        // While the closing values are still awaited the values are meant to be live...
        _wake_at(at("11:31:00"));
        QVERIFY(_stale());
        // ...and once the wait for them is over, the last ones are the close.
        _wake_at(at("11:33:01"));
        QVERIFY(!_stale());
        _wake_at(at("20:00:00"));
        QVERIFY(!_stale());
    }

    void a_session_start_gives_the_first_reply_its_chance() {
        _set_now(at("15:00:00"));
        _monitor->start();
        QVERIFY(QTest::qWaitFor([&] { return !_fetcher->busy(); }, 10000));
        _sim->options().http_status = 500;
        _wake_at(at("20:00:00"));  // the idle schedule wakes through the night
        // Next morning: the values from yesterday's close are not stale at the first wake.
        _wake_at(at("09:15:00", 9));
        QVERIFY(!_stale());
        // The limit is counted from the session's start at 09:15:00, not from the last reply the
        // day before. Twenty seconds later is exactly the limit and not yet past it.
        _wake_at(at("09:15:20", 9));
        QVERIFY(!_stale());
        _wake_at(at("09:15:21", 9));
        // Although the wait was counted from this morning, the time reported is still that of the
        // values on show.
        QCOMPARE(_freshness->stale_since(), at("15:00:00"));
    }

    void a_holiday_is_no_session() {
        // The clock says Monday the 8th while the simulator dates its quotes Friday the 5th, which
        // is what a weekday without trading looks like.
        _sim->options().fixed_date = QDate(2024, 1, 5);
        _set_now(at("10:00:00"));
        _monitor->start();
        QVERIFY(QTest::qWaitFor([&] { return !_fetcher->busy(); }, 10000));
        _wake_at(at("11:00:00"));
        QVERIFY(!_stale());
    }

    // The limit is the larger of three intervals and 20 s. The rows sit around the crossover: 6 s
    // would give 18 and is raised to 20, while 7 s gives 21.
    void the_limit_is_three_intervals_or_twenty_seconds_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("limit_sec");
        QTest::newRow("1 s") << 1 << 20;
        QTest::newRow("6 s") << 6 << 20;
        QTest::newRow("7 s") << 7 << 21;
        QTest::newRow("30 s") << 30 << 90;
    }
    void the_limit_is_three_intervals_or_twenty_seconds() {
        QFETCH(int, interval);
        QFETCH(int, limit_sec);
        _monitor->set_interval(interval);
        const QDateTime reply = at("10:00:00");
        // Emitted by hand, so neither a request nor the clock is involved; the times in the
        // signals are the ones compared.
        emit _monitor->refreshed(reply, true);
        emit _monitor->heartbeat(reply.addSecs(limit_sec), true);
        QVERIFY(!_stale());
        // One millisecond decides: exactly the limit still passes, anything beyond it is stale.
        emit _monitor->heartbeat(reply.addSecs(limit_sec).addMSecs(1), true);
        QVERIFY(_stale());
    }

    // After failures the schedule wakes at 8, 16, 32 s...: the marker must not wait for it.
    void the_marker_comes_at_its_deadline_whatever_the_back_off() {
        _set_now(at("10:00:00"));
        _monitor->start();
        QVERIFY(QTest::qWaitFor([&] { return !_fetcher->busy(); }, 10000));
        // The limit of 20000 ms plus one, because a timer firing exactly at the limit would find
        // the values not yet stale.
        QCOMPARE(_freshness->armed_deadline_ms(), 20001);

        _sim->options().http_status = 500;
        _wake_at(at("10:00:04"));
        QVERIFY(!_stale());
        // Four of the twenty seconds are used up, so 20001 - 4000 is left. The failed request did
        // not restart the count.
        QCOMPARE(_freshness->armed_deadline_ms(), 16001);  // one timer, moved, not a second
        QCOMPARE(_freshness->findChildren<QTimer*>().size(), 1);

        // No wake of the monitor takes part here; the timer alone must bring the mark.
        _deadline_at(at("10:00:20").addMSecs(1));
        QCOMPARE(_freshness->stale_since(), at("10:00:00"));
        QCOMPARE(_freshness->armed_deadline_ms(), std::nullopt);  // none while stale

        _sim->options().http_status = 200;
        _wake_at(at("10:00:30"));
        QVERIFY(!_stale());
        // The good reply starts a full new limit, counted from 10:00:30.
        QCOMPARE(_freshness->armed_deadline_ms(), 20001);
    }

    void no_deadline_without_values_or_outside_a_session() {
        // No reply has come yet, so there are no values that could grow old, even in a session.
        emit _monitor->heartbeat(at("10:00:00"), true);
        QCOMPARE(_freshness->armed_deadline_ms(), std::nullopt);
        // Here there are values, but the false says that no session is on, so no deadline is armed
        // for them.
        emit _monitor->refreshed(at("15:10:00"), false);
        QCOMPARE(_freshness->armed_deadline_ms(), std::nullopt);
    }

    // Kept from the last run: stale from the start, through failures and outside the
    // sessions, until this run's first reply.
    void values_of_an_earlier_run_are_stale_until_the_first_reply() {
        QSignalSpy changes(_freshness.get(), &QuoteFreshness::stale_changed);
        const QDateTime kept = at("14:59:58", 5);
        // Offers two codes while init had the monitor watch sh600519 alone; the other one must be
        // left out.
        _monitor->show_cached(snapshot_with({"sh600519", "sz000001"}), kept);
        QCOMPARE(_monitor->quotes().codes(), QStringList{"sh600519"});  // only the watched
        QCOMPARE(_freshness->stale_since(), kept);
        QCOMPARE(changes.size(), 1);

        _sim->options().http_status = 500;
        _set_now(at("20:00:00"));
        _monitor->start();
        QVERIFY(QTest::qWaitFor([&] { return !_fetcher->busy(); }, 10000));
        // A failing wake inside a session must neither clear the mark nor replace the kept time
        // with a newer one.
        _wake_at(at("10:00:00", 9));
        QCOMPARE(_freshness->stale_since(), kept);
        // The values are stale already, so there is no deadline left to wait for.
        QCOMPARE(_freshness->armed_deadline_ms(), std::nullopt);

        _sim->options().http_status = 200;
        _wake_at(at("10:00:04", 9));
        QVERIFY(!_stale());
        QCOMPARE(changes.size(), 2);
    }

    // The date is compared in the zone of now, which is UTC+8. 23:30 UTC on the 7th is 07:30 on
    // the 8th there, the same day as now, so the text shows the time without a date.
    void the_marker_names_the_date_when_not_today_data() {
        QTest::addColumn<QDateTime>("stopped_at");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        const QTimeZone utc8(8 * 3600);
        const QDateTime now(QDate(2024, 1, 8), QTime(10, 0), utc8);
        QTest::newRow("today") << now.addSecs(-75) << now << "停在 09:58:45";
        // Three days back is Friday at 10:00, and five more hours make it 15:00, hence the full
        // date in the text.
        QTest::newRow("yesterday")
            << now.addDays(-3).addSecs(5 * 3600) << now << "停在 2024-01-05 15:00:00";
        // The user's own day: 23:30 in UTC is already tomorrow in China.
        QTest::newRow("another zone")
            << QDateTime(QDate(2024, 1, 7), QTime(23, 30), QTimeZone::utc()) << now
            << "停在 07:30:00";
    }
    void the_marker_names_the_date_when_not_today() {
        QFETCH(QDateTime, stopped_at);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QCOMPARE(stale_marker_text(stopped_at, now), text);
    }

    void without_any_reply_there_is_nothing_to_mark() {
        // Two heartbeats an hour apart are far beyond the limit, but without a refreshed signal
        // there is no reply time to measure from.
        emit _monitor->heartbeat(at("10:00:00"), true);
        emit _monitor->heartbeat(at("11:00:00"), true);
        QVERIFY(!_stale());
    }
};

QTEST_GUILESS_MAIN(TestQuoteFreshness)
#include "test_quote_freshness.moc"
