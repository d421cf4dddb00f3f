#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <array>
#include <optional>
#include <vector>

#include "market/codes.h"
#include "market/quote.h"

inline constexpr std::array<Market, 3> ALL_MARKETS = {Market::China, Market::HongKong, Market::US};

// One trading session of a day, both ends included.
struct Session {
    QTime open;
    QTime close;
    // Whether requests go on after the end until the closing values have come. Hong Kong's
    // morning gets none: its last values are fetched at 12:00 itself, and the lunch break stays
    // quiet.
    bool awaits_closing_values = true;
};

// When a market trades: its sessions, in order, Monday to Friday in its exchange's time zone.
struct MarketHours {
    QTimeZone zone;
    std::vector<Session> sessions;
};

const MarketHours& market_hours(Market market);
// The instant as the market's own date and time.
QDateTime market_time(Market market, const QDateTime& instant);
// The instant at a date and time on the market's clock.
QDateTime market_date_time(Market market, QDate date, QTime time);

// The length of in_close_judge_grace.
inline constexpr int CLOSE_JUDGE_DELAY_SEC = 5 * 60;
// How long after a session's end its closing values are awaited at most.
inline constexpr int CLOSING_WAIT_SEC = 3 * 60;

enum class MarketJudgement { Closed, Open, Undecided };

// Every judgement of market time reads `now` on the market's own clock, whatever the computer's
// zone; the mainland market is the one meant when none is named.

// Monday to Friday within one of the market's sessions, both ends included.
bool is_trading_time(const QDateTime& now, Market market = Market::China);
// The first five minutes of the market's first session, when quotes may still carry the
// previous trading day's time.
bool in_close_judge_grace(const QDateTime& now, Market market = Market::China);
// The end of the session that ended at most `CLOSING_WAIT_SEC` before `now`, on a weekday, when
// that session awaits its closing values; none at any other time.
std::optional<QDateTime> recently_ended_session(const QDateTime& now,
                                                Market market = Market::China);
// The newest date among the quote times that start with a valid date.
std::optional<QDate> market_date(const QuoteSnapshot& quotes);
// The day the exchange stamped one quote with, on its market's clock; none for a time in
// another form.
std::optional<QDate> quote_date(const Quote& quote);
// The newest of the quote times that are a valid date and time, read on the market's clock.
std::optional<QDateTime> newest_quote_time(const QuoteSnapshot& quotes,
                                           Market market = Market::China);
// Closed when the batch has dates and none of them is the market's today; undecided while
// dates cannot be trusted. The batch holds quotes of that market only.
MarketJudgement judge_market_closed(const QDateTime& now, const QuoteSnapshot& quotes,
                                    Market market = Market::China);
// The quotes of one market, in their order.
QuoteSnapshot quotes_of(Market market, const QuoteSnapshot& quotes);
