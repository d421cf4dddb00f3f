#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <array>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "config/settings.h"
#include "market/codes.h"
#include "market/quote.h"
#include "market/quote_source_switch.h"

class QuoteFetcher;

// Decides when to ask for quotes, keeps the latest quote of every watched stock and
// broadcasts the snapshot and a status line after every attempt. Each watched market keeps its
// own sessions, closing fetch and day off; requests run while any of them is due.
class QuoteMonitor final : public QObject {
    Q_OBJECT

public:
    static constexpr int IDLE_INTERVAL_SEC = 60;
    static constexpr int MAX_BACKOFF_SEC = 60;
    // The closing values are published at or just after a session's end: requests go on at the
    // interval until a quote time is this far past the end, or until CLOSING_WAIT_SEC after it.
    static constexpr int CLOSING_SETTLED_SEC = 15;
    static constexpr int DEFAULT_INTERVAL_SEC = 4;
    static constexpr int MIN_INTERVAL_SEC = INTERVAL_MIN_SEC;

    // `clock` defaults to the system clock; it must outlive the monitor.
    explicit QuoteMonitor(QuoteFetcher* fetcher, int interval_sec = DEFAULT_INTERVAL_SEC,
                          QObject* parent = nullptr, const Clock* clock = nullptr);

    const QuoteSnapshot& quotes() const;
    int interval_sec() const;
    const Clock& clock() const { return *_clock; }
    // Whether values are meant to be live now: a fetch is due.
    bool in_session() const;
    void set_interval(int seconds);
    // A source to turn to while the first one fails; it must outlive the monitor.
    void set_second_source(QuoteFetcher* fetcher);
    void set_source_choice(QuoteSourceChoice choice);
    void set_codes(const QStringList& codes);
    void start();
    void stop();
    void refresh_now();
    // Shows values kept from an earlier run, replied at `replied_at`, for the watched stocks that
    // have no quote yet: they stand until replies replace them.
    void show_cached(const QuoteSnapshot& cached, const QDateTime& replied_at);

    // Whether the values of a code's market are meant to be live now: in its session or awaiting
    // its closing values, the day not judged closed. Values of other markets are their last
    // close, which stays true however old the newest reply is.
    bool is_live(const QString& code) const;

    // The delay the timer was last started with while it runs; none while it is stopped.
    std::optional<int> armed_delay_ms() const;

signals:
    void quotes_updated(QuoteSnapshot quotes);
    void status_changed(QString text);
    // A reply gave quotes, at `at`; `in_session` tells whether values are meant to be live now
    // (a fetch is due), as opposed to being the last close.
    void refreshed(QDateTime at, bool in_session);
    // The schedule woke or a request failed: a moment to judge how old the values are, without
    // a timer of its own.
    void heartbeat(QDateTime now, bool in_session);
    // Values kept from an earlier run are on show, from a reply at `replied_at`.
    void cached_shown(QDateTime replied_at);

private:
    void _tick();
    void _on_fetched(const QuoteSnapshot& batch, QuoteSourceKind source);
    void _on_failed(const QString& message, QuoteSourceKind source);
    QuoteFetcher* _fetcher_of(QuoteSourceKind source) const;
    bool _busy() const;
    // What the monitor knows of one market's day.
    struct MarketDay {
        bool closed_today = false;
        std::optional<QDate> closed_checked_for;  // on the market's clock
        std::optional<QDateTime> newest_quote_time;
    };

    bool _should_fetch();
    // Whether the market's values are meant to be live now: in a session or awaiting its
    // closing values, and the day not judged closed.
    bool _market_due(Market market, const QDateTime& now);
    bool _market_live(Market market, const QDateTime& now) const;
    bool _awaiting_closing_values(Market market, const QDateTime& now) const;
    // The markets of the watched codes, the mainland's when there is none.
    void _find_watched_markets();
    int _next_delay_ms();
    void _schedule();

    QuoteFetcher* _fetcher;
    QuoteFetcher* _second = nullptr;
    QuoteSourceChoice _source_choice = QuoteSourceChoice::Automatic;
    // Without a second source every refresh asks the first.
    QuoteSourceSwitch _switch{QuoteSourceChoice::FirstOnly};
    const Clock* _clock;
    int _interval_sec;
    QStringList _codes;
    QuoteSnapshot _quotes;
    qint64 _failures = 0;
    // Failed refreshes that slow the next ones down: those after which no source was left to try.
    qint64 _backoff_failures = 0;
    std::vector<Market> _markets{Market::China};
    std::array<MarketDay, 3> _days;  // by Market
    bool _force_once = false;
    QTimer* _timer;
};
