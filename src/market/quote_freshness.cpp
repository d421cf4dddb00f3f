/*
 * Turns the monitor's signals into one stale flag and announces its changes. Replies and
 * heartbeats run through _judge(), which compares the newest reply with a time limit and arms the
 * deadline timer for the moment the answer would flip; the timer then asks _judge() again. Cached
 * values bypass that comparison and hold the flag until a first reply takes over.
 */
#include "market/quote_freshness.h"

#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "market/monitor.h"

QuoteFreshness::QuoteFreshness(const QuoteMonitor& monitor, QObject* parent)
    : QObject(parent), _monitor(monitor), _deadline(new QTimer(this)) {
    _deadline->setSingleShot(true);
    connect(_deadline, &QTimer::timeout, this, &QuoteFreshness::_on_deadline);
    connect(&monitor, &QuoteMonitor::refreshed, this, &QuoteFreshness::_on_refreshed);
    connect(&monitor, &QuoteMonitor::heartbeat, this, &QuoteFreshness::_judge);
    connect(&monitor, &QuoteMonitor::cached_shown, this, &QuoteFreshness::_on_cached_shown);
}

std::optional<QDateTime> QuoteFreshness::stale_since() const {
    // _stopped_at() also has a value while the quotes are fresh, so the flag decides whether it is
    // given out.
    return _stale ? _stopped_at() : std::nullopt;
}

std::optional<QString> QuoteFreshness::stale_marker() const {
    const std::optional<QDateTime> stopped_at = stale_since();
    if (!stopped_at) {
        return std::nullopt;
    }
    const Clock& clock = _monitor.clock();
    return stale_marker_text(*stopped_at, clock.local_time(clock.now()));
}

std::optional<int> QuoteFreshness::armed_deadline_ms() const {
    if (!_deadline->isActive()) {
        return std::nullopt;
    }
    return _deadline->interval();
}

std::optional<QDateTime> QuoteFreshness::_stopped_at() const {
    return _last_reply ? _last_reply : _cached_reply;
}

void QuoteFreshness::_on_refreshed(const QDateTime& at, bool in_session) {
    _last_reply = at;
    _cached_reply.reset();
    _judge(at, in_session);
}

void QuoteFreshness::_on_cached_shown(const QDateTime& replied_at) {
    if (_last_reply) {
        return;
    }
    _cached_reply = replied_at;
    _set_stale(true);
}

void QuoteFreshness::_on_deadline() {
    _judge(_monitor.clock().now(), _monitor.in_session());
}

void QuoteFreshness::_judge(const QDateTime& now, bool in_session) {
    // Stopped before the early returns, so that no path leaves an old deadline running.
    _deadline->stop();
    if (_cached_reply && !_last_reply) {
        // Values from an earlier run stay marked until this run has values of its own.
        return;
    }
    if (!in_session) {
        // Outside a session the values are the last close, which stays true.
        _session_seen_at.reset();
        _set_stale(false);
        return;
    }
    if (!_session_seen_at) {
        _session_seen_at = now;
    }
    // Without any reply there are no values to call stale, only placeholders.
    if (!_last_reply) {
        _set_stale(false);
        return;
    }
    // With an interval of 5 seconds the floor wins: max(15, 20) gives 20000 ms. With 10 seconds it
    // is 30000 ms.
    const qint64 limit_ms =
        1000 * std::max<qint64>(qint64{STALE_INTERVALS} * _monitor.interval_sec(), STALE_FLOOR_SEC);
    // Counting from the later moment spares a reply from before a break: with a 20 s limit, one
    // from 11:29:58 and a session first seen at 13:00:00 stay fresh through 13:00:20.
    const QDateTime& fresh_from = std::max(*_last_reply, *_session_seen_at);
    const qint64 left_ms = limit_ms - fresh_from.msecsTo(now);
    _set_stale(left_ms < 0);
    if (!_stale) {
        // Just past the limit, which is where the judgement above turns.
        constexpr qint64 longest = std::numeric_limits<int>::max();
        // At exactly the limit left_ms is 0 and still fresh, so the timer waits 1 ms more; the cap
        // keeps the delay within an int.
        _deadline->start(static_cast<int>(std::min(left_ms + 1, longest)));
    }
}

void QuoteFreshness::_set_stale(bool stale) {
    if (stale == _stale) {
        return;
    }
    // Set before the signal, since stale_since() reads the flag for the value sent.
    _stale = stale;
    emit stale_changed(stale_since());
}

QString stale_marker_text(const QDateTime& stopped_at, const QDateTime& now) {
    const QDateTime local = stopped_at.toTimeZone(now.timeZone());
    const QString format = local.date() == now.date() ? QStringLiteral("HH:mm:ss")
                                                      : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return QStringLiteral("停在 ") + local.toString(format);
}
