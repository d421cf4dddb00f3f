/*
 * Builds the table of each market's time zone and daily sessions, and converts between an instant
 * and a market's own clock through that zone.
 */
#include "market/market_hours.h"

#include "base/clock.h"

namespace {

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
