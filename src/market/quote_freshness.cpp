#include "market/quote_freshness.h"

#include <algorithm>

#include "market/monitor.h"

QuoteFreshness::QuoteFreshness(const QuoteMonitor& monitor, QObject* parent)
    : QObject(parent), _monitor(monitor) {
    connect(&monitor, &QuoteMonitor::refreshed, this, &QuoteFreshness::_on_refreshed);
    connect(&monitor, &QuoteMonitor::heartbeat, this, &QuoteFreshness::_judge);
}

std::optional<QDateTime> QuoteFreshness::stale_since() const {
    return _stale ? _last_reply : std::nullopt;
}

void QuoteFreshness::_on_refreshed(const QDateTime& at, bool in_session) {
    _last_reply = at;
    _judge(at, in_session);
}

void QuoteFreshness::_judge(const QDateTime& now, bool in_session) {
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
    const qint64 limit_ms =
        1000 * std::max<qint64>(qint64{STALE_INTERVALS} * _monitor.interval_sec(), STALE_FLOOR_SEC);
    const QDateTime& fresh_from = std::max(*_last_reply, *_session_seen_at);
    _set_stale(fresh_from.msecsTo(now) > limit_ms);
}

void QuoteFreshness::_set_stale(bool stale) {
    if (stale == _stale) {
        return;
    }
    _stale = stale;
    emit stale_changed(stale_since());
}
