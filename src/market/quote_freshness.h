#pragma once

#include <QDateTime>
#include <QObject>
#include <optional>

class QuoteMonitor;

// Tells when the values on screen have stopped being live: during a session, once the newest
// successful reply is older than the larger of three intervals and STALE_FLOOR_SEC. Judged only
// when the monitor's schedule wakes or a reply arrives, so it costs no wake-up of its own.
class QuoteFreshness final : public QObject {
    Q_OBJECT

public:
    static constexpr int STALE_FLOOR_SEC = 20;
    static constexpr int STALE_INTERVALS = 3;

    explicit QuoteFreshness(const QuoteMonitor& monitor, QObject* parent = nullptr);

    // The moment of the newest successful reply while the values are stale; none while fresh.
    std::optional<QDateTime> stale_since() const;

signals:
    // The marker came or went; `stopped_at` is the newest successful reply's moment, or none.
    void stale_changed(std::optional<QDateTime> stopped_at);

private:
    void _on_refreshed(const QDateTime& at, bool in_session);
    void _judge(const QDateTime& now, bool in_session);
    void _set_stale(bool stale);

    const QuoteMonitor& _monitor;
    std::optional<QDateTime> _last_reply;
    // When the current session was first seen: values that were the last close when it began
    // are not stale before a reply had its chance.
    std::optional<QDateTime> _session_seen_at;
    bool _stale = false;
};
