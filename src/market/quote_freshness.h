#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

class QTimer;
class QuoteMonitor;

// Tells when the values on screen have stopped being live: during a session, once the newest
// successful reply is older than the larger of three intervals and STALE_FLOOR_SEC. Judged when
// the monitor's schedule wakes or a reply arrives, and at the deadline itself by one single-shot
// timer, so that a schedule spaced out by failures does not make the marker late. Values kept
// from an earlier run are stale until the first reply of this one.
class QuoteFreshness final : public QObject {
    Q_OBJECT

public:
    static constexpr int STALE_FLOOR_SEC = 20;
    static constexpr int STALE_INTERVALS = 3;

    explicit QuoteFreshness(const QuoteMonitor& monitor, QObject* parent = nullptr);

    // The moment of the newest successful reply while the values are stale; none while fresh.
    std::optional<QDateTime> stale_since() const;
    // The marker's text on the monitor's clock while the values are stale; none while fresh.
    std::optional<QString> stale_marker() const;
    // The delay the deadline timer was last started with while it runs; none while it is
    // stopped.
    std::optional<int> armed_deadline_ms() const;

signals:
    // The marker came or went; `stopped_at` is the newest successful reply's moment, or none.
    void stale_changed(std::optional<QDateTime> stopped_at);

private:
    void _on_refreshed(const QDateTime& at, bool in_session);
    void _on_cached_shown(const QDateTime& replied_at);
    void _on_deadline();
    void _judge(const QDateTime& now, bool in_session);
    void _set_stale(bool stale);
    std::optional<QDateTime> _stopped_at() const;

    const QuoteMonitor& _monitor;
    std::optional<QDateTime> _last_reply;
    // The reply moment of values kept from an earlier run, until this run has a reply.
    std::optional<QDateTime> _cached_reply;
    // When the current session was first seen: values that were the last close when it began
    // are not stale before a reply had its chance.
    std::optional<QDateTime> _session_seen_at;
    bool _stale = false;
    QTimer* _deadline;
};

// The marker's text for values that stopped at `stopped_at`, read on the local clock `now`:
// "停在 HH:mm:ss", with the date in front of the time when it is not today's.
QString stale_marker_text(const QDateTime& stopped_at, const QDateTime& now);
