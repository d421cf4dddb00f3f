#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <array>
#include <vector>

#include "market/codes.h"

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
