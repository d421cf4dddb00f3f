#include "market/monitor.h"

#include <algorithm>
#include <limits>

#include "market/quote_fetcher.h"

namespace {

const QTime MORNING_OPEN(9, 15);
const QTime MORNING_CLOSE(11, 30);
const QTime AFTERNOON_OPEN(13, 0);
const QTime AFTERNOON_CLOSE(15, 0);

bool is_weekday(const QDate& date) {
    return date.dayOfWeek() <= 5;
}

int clamp_interval(int seconds) {
    return std::max(seconds, QuoteMonitor::MIN_INTERVAL_SEC);
}

// The first `count` characters of a quote time as one number when they are all digits. For
// yyyyMMdd and yyyyMMddHHmmss the numbers compare as the moments do, so a batch is searched
// for its newest time without building a date for every quote.
std::optional<qint64> stamp_number(const Quote& quote, qsizetype count) {
    const QStringView text = QStringView(quote.time).trimmed();
    if (text.size() < count) {
        return std::nullopt;
    }
    qint64 number = 0;
    for (const QChar ch : text.first(count)) {
        if (ch < u'0' || ch > u'9') {
            return std::nullopt;
        }
        number = number * 10 + (ch.unicode() - u'0');
    }
    return number;
}

constexpr qsizetype DATE_DIGITS = 8;
constexpr qsizetype STAMP_DIGITS = 14;
constexpr qint64 TIME_SCALE = 1000000;  // hhmmss

QDate date_of(qint64 yyyymmdd) {
    return {static_cast<int>(yyyymmdd / 10000), static_cast<int>(yyyymmdd / 100 % 100),
            static_cast<int>(yyyymmdd % 100)};
}

QTime time_of(qint64 hhmmss) {
    return {static_cast<int>(hhmmss / 10000), static_cast<int>(hhmmss / 100 % 100),
            static_cast<int>(hhmmss % 100)};
}

bool valid_date(qint64 yyyymmdd) {
    return date_of(yyyymmdd).isValid();
}

bool valid_stamp(qint64 stamp) {
    return valid_date(stamp / TIME_SCALE) && time_of(stamp % TIME_SCALE).isValid();
}

// The greatest of the numbers of `digits` leading digits in the quote times of a batch that
// `valid` accepts.
std::optional<qint64> newest_stamp(const QuoteSnapshot& quotes, qsizetype digits,
                                   bool (*valid)(qint64)) {
    std::optional<qint64> best;
    for (const Quote& quote : quotes) {
        const std::optional<qint64> number = stamp_number(quote, digits);
        // Only a number that would win is checked for being a real date and time.
        if (number && (!best || *number > *best) && valid(*number)) {
            best = number;
        }
    }
    return best;
}

int to_timer_ms(qint64 seconds) {
    // A hand-edited interval of years must not wrap the timer's int of milliseconds.
    constexpr qint64 longest = std::numeric_limits<int>::max();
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
        if (since > 0 && since <= QuoteMonitor::CLOSING_WAIT_SEC * 1000) {
            return ended;
        }
    }
    return std::nullopt;
}

std::optional<QDate> market_date(const QuoteSnapshot& quotes) {
    const std::optional<qint64> newest = newest_stamp(quotes, DATE_DIGITS, valid_date);
    return newest ? std::optional<QDate>(date_of(*newest)) : std::nullopt;
}

std::optional<QDateTime> newest_quote_time(const QuoteSnapshot& quotes) {
    // The provider stamps its times in China time.
    const std::optional<qint64> newest = newest_stamp(quotes, STAMP_DIGITS, valid_stamp);
    return newest ? std::optional<QDateTime>(china_date_time(date_of(*newest / TIME_SCALE),
                                                             time_of(*newest % TIME_SCALE)))
                  : std::nullopt;
}

MarketJudgement judge_market_closed(const QDateTime& now, const QuoteSnapshot& quotes) {
    if (!market_date(quotes) || !is_trading_time(now) || in_close_judge_grace(now)) {
        return MarketJudgement::Undecided;
    }
    // One stock suspended for weeks, or delisted and still answering, must not close the day.
    const QDate today = to_china_time(now).date();
    const qint64 today_number = today.year() * 10000 + today.month() * 100 + today.day();
    const bool traded_today = std::any_of(quotes.begin(), quotes.end(), [&](const Quote& quote) {
        return stamp_number(quote, DATE_DIGITS) == today_number;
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

std::optional<int> QuoteMonitor::armed_delay_ms() const {
    if (!_timer->isActive()) {
        return std::nullopt;
    }
    return _timer->interval();
}

void QuoteMonitor::set_interval(int seconds) {
    _interval_sec = clamp_interval(seconds);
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

void QuoteMonitor::show_cached(const QuoteSnapshot& cached, const QDateTime& replied_at) {
    bool shown = false;
    for (const Quote& quote : cached) {
        if (_codes.contains(quote.code) && !_quotes.contains(quote.code)) {
            _quotes.insert(quote);
            shown = true;
        }
    }
    if (shown) {
        emit cached_shown(replied_at);
        emit quotes_updated(_quotes);
    }
}

void QuoteMonitor::_tick() {
    emit heartbeat(_clock->now(), _should_fetch());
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
    if (const std::optional<QDateTime> newest = newest_quote_time(batch);
        newest && (!_newest_quote_time || *newest > *_newest_quote_time)) {
        _newest_quote_time = newest;
    }
    const QDateTime now = _clock->now();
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
    _schedule();
}

void QuoteMonitor::_on_failed(const QString& message) {
    ++_failures;
    emit status_changed(QStringLiteral("行情获取失败（第 %1 次）：%2").arg(_failures).arg(message));
    if (!_quotes.empty()) {
        emit quotes_updated(_quotes);
    }
    emit heartbeat(_clock->now(), _should_fetch());
    _schedule();
}

bool QuoteMonitor::_should_fetch() {
    const QDateTime now = _clock->now();
    if (_closed_checked_for != to_china_time(now).date()) {
        _closed_today = false;
        _closed_checked_for.reset();
    }
    return in_session();
}

bool QuoteMonitor::in_session() const {
    const QDateTime now = _clock->now();
    // A judgement of another day no longer holds.
    const bool closed = _closed_today && _closed_checked_for == to_china_time(now).date();
    return !closed && (is_trading_time(now) || _awaiting_closing_values(now));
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
        for (qint64 doubled = 0; doubled < _failures && seconds < MAX_BACKOFF_SEC; ++doubled) {
            seconds *= 2;
        }
        return to_timer_ms(std::min<qint64>(seconds, MAX_BACKOFF_SEC));
    }
    const qint64 idle = std::max(_interval_sec, IDLE_INTERVAL_SEC);
    if (!_should_fetch() || in_close_judge_grace(_clock->now())) {
        return to_timer_ms(idle);
    }
    return to_timer_ms(_interval_sec);
}

void QuoteMonitor::_schedule() {
    _timer->start(_next_delay_ms());
}

#include "moc_monitor.cpp"
