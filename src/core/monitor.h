#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <optional>

#include "core/clock.h"
#include "core/quote.h"

class QuoteFetcher;

enum class MarketJudgement { Closed, Open, Undecided };

bool is_trading_time(const QDateTime& now);
bool in_close_judge_grace(const QDateTime& now);
std::optional<QDate> market_date(const QuoteSnapshot& quotes);
MarketJudgement judge_market_closed(const QDateTime& now, const QuoteSnapshot& quotes);

// Decides when to ask for quotes, keeps the latest quote of every watched stock and
// broadcasts the snapshot and a status line after every attempt.
class QuoteMonitor final : public QObject {
    Q_OBJECT

public:
    static constexpr int IDLE_INTERVAL_SEC = 60;
    static constexpr int MAX_BACKOFF_SEC = 60;
    static constexpr int CLOSE_JUDGE_DELAY_SEC = 5 * 60;
    static constexpr int DEFAULT_INTERVAL_SEC = 4;

    // `clock` defaults to the system clock; it must outlive the monitor.
    explicit QuoteMonitor(QuoteFetcher* fetcher, int interval_sec = DEFAULT_INTERVAL_SEC,
                          QObject* parent = nullptr, const Clock* clock = nullptr);

    const QuoteSnapshot& quotes() const;
    int interval_sec() const;
    void set_interval(int seconds);
    void set_codes(const QStringList& codes);
    void start();
    void stop();
    void refresh_now();

signals:
    void quotes_updated(QuoteSnapshot quotes);
    void status_changed(QString text);
};
