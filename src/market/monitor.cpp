/*
 * Runs the loop that keeps quotes fresh. A timer fires _tick, which either starts a fetch or arms
 * the timer again; the reply handlers merge the batch or count the failure and then arm it
 * themselves. Each path that leaves no fetch under way ends in _schedule, or the loop would stall.
 * A switch picks which of up to two fetchers to ask, while a record per market of its newest quote
 * time and its closed verdict decides whether asking is worthwhile and how long to wait.
 */
#include "market/monitor.h"

#include <algorithm>
#include <limits>

#include "market/market_hours.h"
#include "market/quote_fetcher.h"

namespace {

int clamp_interval(int seconds) {
    return std::max(seconds, QuoteMonitor::MIN_INTERVAL_SEC);
}

int to_timer_ms(qint64 seconds) {
    // A hand-edited interval of years must not wrap the timer's int of milliseconds.
    constexpr qint64 longest = std::numeric_limits<int>::max();
    // The product is formed in 64 bits and capped at 2147483647 ms, about 24.8 days, before it is
    // narrowed.
    return static_cast<int>(std::min(seconds * 1000, longest));
}

}  // namespace

QuoteMonitor::QuoteMonitor(QuoteFetcher* fetcher, int interval_sec, QObject* parent,
                           const Clock* clock)
    : QObject(parent),
      _fetcher(fetcher),
      _clock(clock ? clock : &system_clock()),
      _interval_sec(clamp_interval(interval_sec)),
      _timer(new QTimer(this)) {
    // Single shot, because the next delay depends on how this round ends.
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &QuoteMonitor::_tick);
    // The signals do not say which fetcher sent them, so each connection adds its source.
    connect(_fetcher, &QuoteFetcher::fetched, this,
            [this](const QuoteSnapshot& batch) { _on_fetched(batch, QuoteSourceKind::First); });
    connect(_fetcher, &QuoteFetcher::failed, this,
            [this](const QString& message) { _on_failed(message, QuoteSourceKind::First); });
}

void QuoteMonitor::set_second_source(QuoteFetcher* fetcher) {
    _second = fetcher;
    connect(_second, &QuoteFetcher::fetched, this,
            [this](const QuoteSnapshot& batch) { _on_fetched(batch, QuoteSourceKind::Second); });
    connect(_second, &QuoteFetcher::failed, this,
            [this](const QString& message) { _on_failed(message, QuoteSourceKind::Second); });
    // A choice made before there was a second source was only remembered; it takes effect here.
    _switch.set_choice(_source_choice);
}

void QuoteMonitor::set_source_choice(QuoteSourceChoice choice) {
    _source_choice = choice;
    if (_second) {
        _switch.set_choice(choice);
    }
}

QuoteFetcher* QuoteMonitor::_fetcher_of(QuoteSourceKind source) const {
    return source == QuoteSourceKind::Second && _second ? _second : _fetcher;
}

bool QuoteMonitor::_busy() const {
    return _fetcher->busy() || (_second && _second->busy());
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
    // This is the full delay the timer was armed with, not the time left.
    return _timer->interval();
}

void QuoteMonitor::set_interval(int seconds) {
    _interval_sec = clamp_interval(seconds);
    // Rearming counts the new delay from now. With the timer idle nothing is armed; if a fetch is
    // out, its handler will use the new interval.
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
    // The comparison heeds order, so a mere reordering counts as a change.
    if (unique == _codes) {
        return;
    }
    _codes = unique;
    _find_watched_markets();
    for (const QString& code : _quotes.codes()) {
        if (!_codes.contains(code)) {
            _quotes.remove(code);
        }
    }
    // An idle timer means the loop is stopped or a fetch is out. In the second case the reply
    // handler arms the next tick, which asks for the new list.
    if (_timer->isActive()) {
        refresh_now();
    }
}

void QuoteMonitor::start() {
    _failures = 0;
    _backoff_failures = 0;
    _force_once = true;
    _timer->stop();
    _tick();
}

void QuoteMonitor::stop() {
    _timer->stop();
}

void QuoteMonitor::refresh_now() {
    _timer->stop();
    // This still passes the trading-time test in _tick, so outside the sessions it only rearms the
    // timer, unless the forced first fetch is still pending.
    _tick();
}

void QuoteMonitor::show_cached(const QuoteSnapshot& cached, const QDateTime& replied_at) {
    bool shown = false;
    for (const Quote& quote : cached) {
        // Cached quotes only fill gaps; one already held is never overwritten.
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
    if (_codes.isEmpty() || _busy()) {
        _schedule();
        return;
    }
    // The flag lets the first fetch after start() go out at any hour. It is cleared only past the
    // check above, so a start without codes keeps it until there are some.
    if (_force_once) {
        _force_once = false;
    } else if (!_should_fetch()) {
        _schedule();
        return;
    }
    // When fetch() accepts, the reply handler arms the timer; when it refuses, that has to happen
    // here.
    if (_fetcher_of(_switch.begin_refresh())->fetch(_codes)) {
        emit status_changed(QStringLiteral("正在刷新行情…"));
    } else {
        _schedule();
    }
}

void QuoteMonitor::_on_fetched(const QuoteSnapshot& batch, QuoteSourceKind source) {
    _switch.succeeded(source);
    _failures = 0;
    _backoff_failures = 0;
    for (const Quote& quote : batch) {
        // Codes missing from the batch keep their earlier quotes.
        _quotes.insert(quote);
    }
    const QDateTime now = _clock->now();
    bool all_closed_today = true;
    bool any_in_session = false;
    for (const Market market : _markets) {
        MarketDay& day = _days[static_cast<std::size_t>(market)];
        // Each market is judged by its own quotes, since their stamps are read on that market's
        // clock.
        const QuoteSnapshot own = quotes_of(market, batch);
        if (const std::optional<QDateTime> newest = newest_quote_time(own, market);
            newest && (!day.newest_quote_time || *newest > *day.newest_quote_time)) {
            // The newest time only moves forward, so a reply with older stamps cannot restart the
            // wait for closing values.
            day.newest_quote_time = newest;
        }
        const MarketJudgement judgement = judge_market_closed(now, own, market);
        // An undecided judgement leaves the earlier verdict standing: a holiday found in the
        // morning still holds through the lunch break.
        if (judgement != MarketJudgement::Undecided) {
            day.closed_checked_for = market_time(market, now).date();
            day.closed_today = judgement == MarketJudgement::Closed;
        }
        all_closed_today = all_closed_today && day.closed_today;
        any_in_session = any_in_session || is_trading_time(now, market);
    }
    QString note;
    if (all_closed_today) {
        note = QStringLiteral(" · 今日休市");
    } else if (!any_in_session) {
        note = QStringLiteral(" · 非交易时段");
    }
    if (source == QuoteSourceKind::Second) {
        note += QStringLiteral("（备用行情源）");
    }
    emit status_changed(QStringLiteral("已更新 %1 只 · %2")
                            .arg(batch.size())
                            .arg(_clock->local_time(now).toString(QStringLiteral("HH:mm:ss"))) +
                        note);
    emit quotes_updated(_quotes);
    emit refreshed(now, _should_fetch());
    _schedule();
}

void QuoteMonitor::_on_failed(const QString& message, QuoteSourceKind source) {
    const QuoteSourceSwitch::AfterFailure after = _switch.failed(source);
    // If the other source takes over at once, this failure is neither counted nor shown, and that
    // source's reply carries the loop on.
    if (after.ask_now && _fetcher_of(*after.ask_now)->fetch(_codes)) {
        return;
    }
    ++_failures;
    // _failures is the number shown; this one lengthens the delay, and only when the switch asks
    // for it. A success resets both.
    if (after.back_off) {
        ++_backoff_failures;
    }
    // With two sources the text says which one failed.
    const QString reason =
        _second ? message + QStringLiteral(" · ") + _fetcher_of(source)->source().name : message;
    emit status_changed(QStringLiteral("行情获取失败（第 %1 次）：%2").arg(_failures).arg(reason));
    if (!_quotes.empty()) {
        emit quotes_updated(_quotes);
    }
    emit heartbeat(_clock->now(), _should_fetch());
    _schedule();
}

void QuoteMonitor::_find_watched_markets() {
    _markets.clear();
    for (const Market market : ALL_MARKETS) {
        if (std::any_of(_codes.begin(), _codes.end(), [&](const QString& code) {
                return market_of(code).value_or(Market::China) == market;
            })) {
            _markets.push_back(market);
        }
    }
    if (_markets.empty()) {
        // China stands in when nothing is watched; with no market at all, _on_fetched would find
        // every market closed.
        _markets.push_back(Market::China);
    }
}

bool QuoteMonitor::_market_due(Market market, const QDateTime& now) {
    MarketDay& day = _days[static_cast<std::size_t>(market)];
    // A closed verdict holds for one date on the market's own clock, so it lapses at that market's
    // midnight.
    if (day.closed_checked_for != market_time(market, now).date()) {
        day.closed_today = false;
        day.closed_checked_for.reset();
    }
    return _market_live(market, now);
}

bool QuoteMonitor::_market_live(Market market, const QDateTime& now) const {
    const MarketDay& day = _days[static_cast<std::size_t>(market)];
    // The date is compared again because is_live and in_session can run before _market_due has
    // cleared an old verdict.
    const bool closed_today =
        day.closed_today && day.closed_checked_for == market_time(market, now).date();
    return !closed_today && (is_trading_time(now, market) || _awaiting_closing_values(market, now));
}

bool QuoteMonitor::is_live(const QString& code) const {
    return _market_live(market_of(code).value_or(Market::China), _clock->now());
}

bool QuoteMonitor::in_session() const {
    const QDateTime now = _clock->now();
    return std::any_of(_markets.begin(), _markets.end(),
                       [&](Market market) { return _market_live(market, now); });
}

bool QuoteMonitor::_should_fetch() {
    const QDateTime now = _clock->now();
    return std::any_of(_markets.begin(), _markets.end(),
                       [&](Market market) { return _market_due(market, now); });
}

bool QuoteMonitor::_awaiting_closing_values(Market market, const QDateTime& now) const {
    const std::optional<QDateTime> ended = recently_ended_session(now, market);
    const std::optional<QDateTime>& newest =
        _days[static_cast<std::size_t>(market)].newest_quote_time;
    // The provider stamps replies with its own snapshot time, which runs on after the end: the
    // first one well past the end carries the closing values.
    return ended && !(newest && *newest >= ended->addSecs(CLOSING_SETTLED_SEC));
}

int QuoteMonitor::_next_delay_ms() {
    if (_backoff_failures > 0) {
        // Double until the cap; the count itself has no bound, so never shift by it.
        qint64 seconds = _interval_sec;
        // The first failure already doubles: from 30 seconds, three failures give 60, 120, then
        // 240, unless the cap comes first.
        for (qint64 doubled = 0; doubled < _backoff_failures && seconds < MAX_BACKOFF_SEC;
             ++doubled) {
            seconds *= 2;
        }
        return to_timer_ms(std::min<qint64>(seconds, MAX_BACKOFF_SEC));
    }
    // At the interval while some market's values are live and past the start-of-day grace.
    const QDateTime now = _clock->now();
    const bool live = std::any_of(_markets.begin(), _markets.end(), [&](Market market) {
        return _market_due(market, now) && !in_close_judge_grace(now, market);
    });
    // Taking the larger value keeps a configured interval above the idle one from being shortened.
    return to_timer_ms(live ? _interval_sec : std::max(_interval_sec, IDLE_INTERVAL_SEC));
}

void QuoteMonitor::_schedule() {
    // Starting a running timer restarts it, so at most one tick is pending.
    _timer->start(_next_delay_ms());
}

#include "moc_monitor.cpp"
