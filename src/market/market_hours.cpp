#include "market/market_hours.h"

#include <algorithm>

#include "base/clock.h"

namespace {

bool is_weekday(const QDate& date) {
    return date.dayOfWeek() <= 5;
}

MarketHours hours_of(Market market) {
    switch (market) {
        case Market::HongKong:
            return {QTimeZone("Asia/Hong_Kong"),
                    {{QTime(9, 30), QTime(12, 0), false}, {QTime(13, 0), QTime(16, 0)}}};
        case Market::US:
            // A named zone, not an offset: New York keeps daylight saving time.
            return {QTimeZone("America/New_York"), {{QTime(9, 30), QTime(16, 0)}}};
        case Market::China:
            break;
    }
    // Sessions stay in time order: the first one's opening is read as the start of the trading
    // day.
    return {QTimeZone(CHINA_UTC_OFFSET_SEC),
            {{QTime(9, 15), QTime(11, 30)}, {QTime(13, 0), QTime(15, 0)}}};
}

// How a market writes its quote times, 'd' standing for a digit.
QStringView stamp_form(const Quote& quote) {
    switch (market_of(quote.code).value_or(Market::China)) {
        case Market::HongKong:
            return u"dddd/dd/dd dd:dd:dd";
        case Market::US:
            return u"dddd-dd-dd dd:dd:dd";
        case Market::China:
            break;
    }
    return u"dddddddddddddd";
}

// The first `count` digits of a quote time written in its market's form, as one number; none for
// a time in any other form. For yyyyMMdd and yyyyMMddHHmmss the numbers compare as the moments
// do, so a batch is searched for its newest time without building a date for every quote.
std::optional<qint64> stamp_number(const Quote& quote, qsizetype count) {
    const QStringView text = QStringView(quote.time).trimmed();
    const QStringView form = stamp_form(quote);
    qint64 number = 0;
    qsizetype digits = 0;
    for (qsizetype at = 0; digits < count; ++at) {
        if (at >= text.size() || at >= form.size()) {
            return std::nullopt;
        }
        const QChar ch = text[at];
        if (form[at] != u'd') {
            if (ch != form[at]) {
                return std::nullopt;
            }
        } else if (is_ascii_digit(ch)) {
            number = number * 10 + (ch.unicode() - u'0');
            ++digits;
        } else {
            return std::nullopt;
        }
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

}  // namespace

const MarketHours& market_hours(Market market) {
    // Built once, on the first call. The enum's numeric value is the index, so the entries must
    // follow the enum's order.
    static const std::array<MarketHours, ALL_MARKETS.size()> hours = {
        hours_of(Market::China), hours_of(Market::HongKong), hours_of(Market::US)};
    return hours[static_cast<std::size_t>(market)];
}

QDateTime market_time(Market market, const QDateTime& instant) {
    return instant.toTimeZone(market_hours(market).zone);
}

QDateTime market_date_time(Market market, QDate date, QTime time) {
    return QDateTime(date, time, market_hours(market).zone);
}

bool is_trading_time(const QDateTime& now, Market market) {
    const QDateTime local = market_time(market, now);
    if (!is_weekday(local.date())) {
        return false;
    }
    const QTime time = local.time();
    const std::vector<Session>& sessions = market_hours(market).sessions;
    return std::any_of(sessions.begin(), sessions.end(), [&](const Session& session) {
        return time >= session.open && time <= session.close;
    });
}

bool in_close_judge_grace(const QDateTime& now, Market market) {
    const qint64 since_open =
        market_hours(market).sessions.front().open.msecsTo(market_time(market, now).time());
    return is_trading_time(now, market) && since_open >= 0 &&
           since_open < CLOSE_JUDGE_DELAY_SEC * 1000;
}

std::optional<QDateTime> recently_ended_session(const QDateTime& now, Market market) {
    const QDate today = market_time(market, now).date();
    if (!is_weekday(today)) {
        return std::nullopt;
    }
    for (const Session& session : market_hours(market).sessions) {
        if (!session.awaits_closing_values) {
            continue;
        }
        const QDateTime ended = market_date_time(market, today, session.close);
        const qint64 since = ended.msecsTo(now);
        if (since > 0 && since <= CLOSING_WAIT_SEC * 1000) {
            return ended;
        }
    }
    return std::nullopt;
}

std::optional<QDate> market_date(const QuoteSnapshot& quotes) {
    const std::optional<qint64> newest = newest_stamp(quotes, DATE_DIGITS, valid_date);
    return newest ? std::optional<QDate>(date_of(*newest)) : std::nullopt;
}

std::optional<QDate> quote_date(const Quote& quote) {
    const std::optional<qint64> date = stamp_number(quote, DATE_DIGITS);
    return date && valid_date(*date) ? std::optional<QDate>(date_of(*date)) : std::nullopt;
}

std::optional<QDateTime> newest_quote_time(const QuoteSnapshot& quotes, Market market) {
    // The provider stamps each market's quotes on that market's clock.
    const std::optional<qint64> newest = newest_stamp(quotes, STAMP_DIGITS, valid_stamp);
    return newest ? std::optional<QDateTime>(market_date_time(market, date_of(*newest / TIME_SCALE),
                                                              time_of(*newest % TIME_SCALE)))
                  : std::nullopt;
}

MarketJudgement judge_market_closed(const QDateTime& now, const QuoteSnapshot& quotes,
                                    Market market) {
    if (!market_date(quotes) || !is_trading_time(now, market) ||
        in_close_judge_grace(now, market)) {
        return MarketJudgement::Undecided;
    }
    // One stock suspended for weeks, or delisted and still answering, must not close the day.
    const QDate today = market_time(market, now).date();
    const qint64 today_number = today.year() * 10000 + today.month() * 100 + today.day();
    const bool traded_today = std::any_of(quotes.begin(), quotes.end(), [&](const Quote& quote) {
        return stamp_number(quote, DATE_DIGITS) == today_number;
    });
    return traded_today ? MarketJudgement::Open : MarketJudgement::Closed;
}

QuoteSnapshot quotes_of(Market market, const QuoteSnapshot& quotes) {
    QuoteSnapshot own;
    for (const Quote& quote : quotes) {
        if (market_of(quote.code).value_or(Market::China) == market) {
            own.insert(quote);
        }
    }
    return own;
}
