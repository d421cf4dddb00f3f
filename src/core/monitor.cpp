#include "core/monitor.h"

#include <algorithm>
#include <limits>

#include "core/quote_fetcher.h"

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

int to_timer_ms(qint64 seconds) {
    // A hand-edited interval of years must not wrap the timer's int of milliseconds.
    constexpr qint64 longest = std::numeric_limits<int>::max();
    return static_cast<int>(std::min(seconds * 1000, longest));
}

}  // namespace

bool is_trading_time(const QDateTime& now) {
    if (!is_weekday(now.date())) {
        return false;
    }
    const QTime time = now.time();
    return (time >= MORNING_OPEN && time <= MORNING_CLOSE) ||
           (time >= AFTERNOON_OPEN && time <= AFTERNOON_CLOSE);
}

bool in_close_judge_grace(const QDateTime& now) {
    const QTime time = now.time();
    return is_trading_time(now) &&
           MORNING_OPEN.msecsTo(time) < QuoteMonitor::CLOSE_JUDGE_DELAY_SEC * 1000 &&
           time < AFTERNOON_OPEN;
}

std::optional<QDate> market_date(const QuoteSnapshot& quotes) {
    for (const Quote& quote : quotes) {
        const QString time = quote.time.trimmed();
        if (time.size() < 8) {
            continue;
        }
        const QStringView digits = QStringView(time).first(8);
        if (!std::all_of(digits.begin(), digits.end(),
                         [](QChar ch) { return ch >= u'0' && ch <= u'9'; })) {
            continue;
        }
        const QDate date(digits.sliced(0, 4).toInt(), digits.sliced(4, 2).toInt(),
                         digits.sliced(6, 2).toInt());
        if (date.isValid()) {
            return date;
        }
    }
    return std::nullopt;
}

MarketJudgement judge_market_closed(const QDateTime& now, const QuoteSnapshot& quotes) {
    const std::optional<QDate> date = market_date(quotes);
    if (!date || !is_trading_time(now) || in_close_judge_grace(now)) {
        return MarketJudgement::Undecided;
    }
    return *date != now.date() ? MarketJudgement::Closed : MarketJudgement::Open;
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
    const QDateTime now = _clock->now();
    const MarketJudgement judgement = judge_market_closed(now, batch);
    if (judgement != MarketJudgement::Undecided) {
        _closed_checked_for = now.date();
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
                            .arg(now.time().toString(QStringLiteral("HH:mm:ss"))) +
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
    if (_closed_checked_for != now.date()) {
        _closed_today = false;
        _closed_checked_for.reset();
    }
    return !_closed_today && is_trading_time(now);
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
