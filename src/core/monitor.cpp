/*
 * Runs the polling loop for stock quotes on a single-shot timer. Each tick either starts a fetch,
 * whose reply re-arms the timer, or re-arms it at once. Replies are merged into a stored snapshot
 * and also used to judge whether the market is closed today, which in turn decides whether later
 * ticks fetch. Times are compared in China time whatever the local zone, and failures stretch the
 * delay between attempts.
 */
#include "core/monitor.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "core/quote_fetcher.h"

namespace {

const QTime MORNING_OPEN(9, 15);
const QTime MORNING_CLOSE(11, 30);
const QTime AFTERNOON_OPEN(13, 0);
const QTime AFTERNOON_CLOSE(15, 0);

// Qt counts Monday as 1 and Sunday as 7. Public holidays pass this test; they are detected from
// the quotes in judge_market_closed.
bool is_weekday(const QDate& date) {
    return date.dayOfWeek() <= 5;
}

int clamp_interval(int seconds) {
    return std::max(seconds, QuoteMonitor::MIN_INTERVAL_SEC);
}

// Compares against ASCII digits because QChar::isDigit would also accept digits of other scripts.
bool all_digits(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
}

// The date of a quote time that starts with a valid yyyyMMdd.
std::optional<QDate> quote_date(const Quote& quote) {
    const QString time = quote.time.trimmed();
    // The length is checked first, since taking the first 8 characters of a shorter view is not
    // allowed.
    if (time.size() < 8 || !all_digits(QStringView(time).first(8))) {
        return std::nullopt;
    }
    const QDate date(QStringView(time).sliced(0, 4).toInt(), QStringView(time).sliced(4, 2).toInt(),
                     QStringView(time).sliced(6, 2).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// A quote time of yyyyMMddHHmmss, which the provider stamps in China time.
std::optional<QDateTime> quote_time(const Quote& quote) {
    const std::optional<QDate> date = quote_date(quote);
    const QString text = quote.time.trimmed();
    // Needs 14 characters: after the 8 of the date, "093015" is read as 09:30:15. A text holding
    // just a date still serves quote_date but gives no time.
    if (!date || text.size() < 14 || !all_digits(QStringView(text).sliced(8, 6))) {
        return std::nullopt;
    }
    const QTime time(QStringView(text).sliced(8, 2).toInt(),
                     QStringView(text).sliced(10, 2).toInt(),
                     QStringView(text).sliced(12, 2).toInt());
    return time.isValid() ? std::optional<QDateTime>(china_date_time(*date, time)) : std::nullopt;
}

// The greatest of the values that `read` finds in the quotes of a batch.
template <typename Read>
std::invoke_result_t<Read, const Quote&> newest(const QuoteSnapshot& quotes, Read read) {
    std::invoke_result_t<Read, const Quote&> best;
    for (const Quote& quote : quotes) {
        const auto value = read(quote);
        // Quotes without a readable value are skipped, so the result is empty only when no quote
        // has one.
        if (value && (!best || *value > *best)) {
            best = value;
        }
    }
    return best;
}

int to_timer_ms(qint64 seconds) {
    // A hand-edited interval of years must not wrap the timer's int of milliseconds.
    constexpr qint64 longest = std::numeric_limits<int>::max();
    // The product is formed in 64 bits: 3,000,000 seconds is 3,000,000,000 ms and is cut to
    // 2,147,483,647.
    return static_cast<int>(std::min(seconds * 1000, longest));
}

}  // namespace

bool is_trading_time(const QDateTime& now) {
    const QDateTime china = to_china_time(now);
    if (!is_weekday(china.date())) {
        return false;
    }
    const QTime time = china.time();
    return (time >= MORNING_OPEN && time <= MORNING_CLOSE) ||
           (time >= AFTERNOON_OPEN && time <= AFTERNOON_CLOSE);
}

// True from 09:15:00 until just before 09:20:00 on a weekday: 09:19:59 is 299,000 ms after the
// opening, under the limit of 300,000. Quotes may still carry the previous trading day's date
// then, so no verdict is drawn from them.
bool in_close_judge_grace(const QDateTime& now) {
    const QTime time = to_china_time(now).time();
    return is_trading_time(now) &&
           MORNING_OPEN.msecsTo(time) < QuoteMonitor::CLOSE_JUDGE_DELAY_SEC * 1000 &&
           time < AFTERNOON_OPEN;
}

std::optional<QDateTime> recently_ended_session(const QDateTime& now) {
    const QDateTime china = to_china_time(now);
    if (!is_weekday(china.date())) {
        return std::nullopt;
    }
    for (const QTime& end : {MORNING_CLOSE, AFTERNOON_CLOSE}) {
        const QDateTime ended = china_date_time(china.date(), end);
        const qint64 since = ended.msecsTo(china);
        // At exactly 11:30:00 or 15:00:00 the difference is 0 and the session still counts as
        // trading, so the wait starts just after it.
        if (since > 0 && since <= QuoteMonitor::CLOSING_WAIT_SEC * 1000) {
            return ended;
        }
    }
    return std::nullopt;
}

std::optional<QDate> market_date(const QuoteSnapshot& quotes) {
    return newest(quotes, quote_date);
}

std::optional<QDateTime> newest_quote_time(const QuoteSnapshot& quotes) {
    return newest(quotes, quote_time);
}

// At 10:00 on a weekday, one quote dated today is enough for Open; if every readable date is
// another day, the answer is Closed. A batch with no readable date gives Undecided, so a malformed
// reply cannot close the day.
MarketJudgement judge_market_closed(const QDateTime& now, const QuoteSnapshot& quotes) {
    if (!market_date(quotes) || !is_trading_time(now) || in_close_judge_grace(now)) {
        return MarketJudgement::Undecided;
    }
    // One stock suspended for weeks, or delisted and still answering, must not close the day.
    const QDate today = to_china_time(now).date();
    const bool traded_today = std::any_of(quotes.begin(), quotes.end(), [&](const Quote& quote) {
        return quote_date(quote) == today;
    });
    return traded_today ? MarketJudgement::Open : MarketJudgement::Closed;
}

QuoteMonitor::QuoteMonitor(QuoteFetcher* fetcher, int interval_sec, QObject* parent,
                           const Clock* clock)
    : QObject(parent),
      _fetcher(fetcher),
      _clock(clock ? clock : &system_clock()),
      _interval_sec(clamp_interval(interval_sec)),
      _timer(new QTimer(this)) {
    // Single-shot, so the next attempt is timed from the end of the last one and a slow reply does
    // not let ticks pile up.
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &QuoteMonitor::_tick);
    connect(_fetcher, &QuoteFetcher::fetched, this, &QuoteMonitor::_on_fetched);
    connect(_fetcher, &QuoteFetcher::failed, this, &QuoteMonitor::_on_failed);
}

const QuoteSnapshot& QuoteMonitor::quotes() const {
    return _quotes;
}

int QuoteMonitor::interval_sec() const {
    return _interval_sec;
}

// Gives the full delay the timer was started with, not the time remaining.
std::optional<int> QuoteMonitor::armed_delay_ms() const {
    if (!_timer->isActive()) {
        return std::nullopt;
    }
    return _timer->interval();
}

void QuoteMonitor::set_interval(int seconds) {
    _interval_sec = clamp_interval(seconds);
    // An inactive timer means polling is stopped or a reply is pending; the new interval then
    // applies at the next scheduling.
    if (_timer->isActive()) {
        _schedule();
    }
}

void QuoteMonitor::set_codes(const QStringList& codes) {
    QStringList unique;
    unique.reserve(codes.size());
    for (const QString& code : codes) {
        if (!unique.contains(code)) {
            unique.append(code);
        }
    }
    // Duplicates are dropped in order of first appearance, so a list that differs only by repeats
    // causes no refresh.
    if (unique == _codes) {
        return;
    }
    _codes = unique;
    for (const QString& code : _quotes.codes()) {
        if (!_codes.contains(code)) {
            _quotes.remove(code);
        }
    }
    if (_timer->isActive()) {
        refresh_now();
    }
}

// Clears the backoff and forces one fetch, so quotes are requested even outside trading hours or
// on a day judged closed.
void QuoteMonitor::start() {
    _failures = 0;
    _force_once = true;
    _timer->stop();
    _tick();
}

void QuoteMonitor::stop() {
    _timer->stop();
}

void QuoteMonitor::refresh_now() {
    _timer->stop();
    _tick();
}

void QuoteMonitor::_tick() {
    emit heartbeat(_clock->now(), _should_fetch());
    // Checked before the forced fetch is used up, so an empty list or a busy fetcher leaves it for
    // a later tick.
    if (_codes.isEmpty() || _fetcher->busy()) {
        _schedule();
        return;
    }
    if (_force_once) {
        _force_once = false;
    } else if (!_should_fetch()) {
        _schedule();
        return;
    }
    // On success the timer stays unarmed, because the fetched or failed handler schedules the next
    // tick.
    if (_fetcher->fetch(_codes)) {
        emit status_changed(QStringLiteral("正在刷新行情…"));
    } else {
        _schedule();
    }
}

void QuoteMonitor::_on_fetched(const QuoteSnapshot& batch) {
    _failures = 0;
    for (const Quote& quote : batch) {
        _quotes.insert(quote);
    }
    // The stored time only moves forward, so a batch with older stamps cannot reopen the wait for
    // closing values.
    if (const std::optional<QDateTime> newest = newest_quote_time(batch);
        newest && (!_newest_quote_time || *newest > *_newest_quote_time)) {
        _newest_quote_time = newest;
    }
    const QDateTime now = _clock->now();
    // Judged on this batch alone, not the stored snapshot. Undecided leaves an earlier verdict of
    // the day in place.
    const MarketJudgement judgement = judge_market_closed(now, batch);
    if (judgement != MarketJudgement::Undecided) {
        _closed_checked_for = to_china_time(now).date();
        _closed_today = judgement == MarketJudgement::Closed;
    }
    QString note;
    if (_closed_today) {
        note = QStringLiteral(" · 今日休市");
    } else if (!is_trading_time(now)) {
        note = QStringLiteral(" · 非交易时段");
    }
    emit status_changed(QStringLiteral("已更新 %1 只 · %2")
                            .arg(batch.size())
                            .arg(_clock->local_time(now).toString(QStringLiteral("HH:mm:ss"))) +
                        note);
    emit quotes_updated(_quotes);
    emit refreshed(now, _should_fetch());
    // Scheduling comes last so that the delay reflects the reset failure count and the new
    // verdict.
    _schedule();
}

void QuoteMonitor::_on_failed(const QString& message) {
    ++_failures;
    emit status_changed(QStringLiteral("行情获取失败（第 %1 次）：%2").arg(_failures).arg(message));
    // The old quotes are sent again after a failure, so listeners keep the last known values.
    if (!_quotes.empty()) {
        emit quotes_updated(_quotes);
    }
    emit heartbeat(_clock->now(), _should_fetch());
    _schedule();
}

bool QuoteMonitor::_should_fetch() {
    const QDateTime now = _clock->now();
    // A verdict holds for one China date. After midnight there it is dropped, so a holiday does
    // not block the following day.
    if (_closed_checked_for != to_china_time(now).date()) {
        _closed_today = false;
        _closed_checked_for.reset();
    }
    return !_closed_today && (is_trading_time(now) || _awaiting_closing_values(now));
}

bool QuoteMonitor::_awaiting_closing_values(const QDateTime& now) const {
    const std::optional<QDateTime> ended = recently_ended_session(now);
    // The provider stamps replies with its own snapshot time, which runs on after the end: the
    // first one well past the end carries the closing values.
    return ended &&
           !(_newest_quote_time && *_newest_quote_time >= ended->addSecs(CLOSING_SETTLED_SEC));
}

int QuoteMonitor::_next_delay_ms() {
    if (_failures > 0) {
        // Double until the cap; the count itself has no bound, so never shift by it.
        qint64 seconds = _interval_sec;
        // With an interval of 4, failures one to three wait 8, 16 and 32 seconds; the fourth
        // reaches 64 and is capped at 60.
        for (qint64 doubled = 0; doubled < _failures && seconds < MAX_BACKOFF_SEC; ++doubled) {
            seconds *= 2;
        }
        return to_timer_ms(std::min<qint64>(seconds, MAX_BACKOFF_SEC));
    }
    const qint64 idle = std::max(_interval_sec, IDLE_INTERVAL_SEC);
    // During the opening grace the slower pace applies although fetching is allowed. An interval
    // of 4 becomes 60 seconds here, while one of 300 stays 300.
    if (!_should_fetch() || in_close_judge_grace(_clock->now())) {
        return to_timer_ms(idle);
    }
    return to_timer_ms(_interval_sec);
}

void QuoteMonitor::_schedule() {
    _timer->start(_next_delay_ms());
}

#include "moc_monitor.cpp"
