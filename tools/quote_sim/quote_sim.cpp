/*
 * Runs a small HTTP server on the loopback address that answers stock quote and suggestion
 * requests with generated text. A connection's bytes go from _on_new_connection to _on_ready_read,
 * which cuts off and parses one request head, and on to _answer, which picks an error page or a
 * body builder. The quote builders take price and time from _tick, which may move the stock's
 * price one random step, so both quote forms share one walk kept in _price_cents. Prices and
 * volumes draw from a single generator, so with a given seed the order of the draws decides the
 * numbers.
 */
#include "quote_sim.h"

#include "tls_listener.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// 65536 bytes. A connection that has sent this much without the blank line that ends a head is
// aborted.
constexpr qsizetype MAX_REQUEST_HEAD = 64 * 1024;
constexpr int CHINA_UTC_OFFSET_SEC = 8 * 3600;
const QTime CLOSING_AUCTION_START(14, 57);
// Also the time of day stamped on quotes of a suspended stock.
const QTime CLOSING_AUCTION_END(15, 0);
// 4456448 bytes, 256 KiB past 4 MiB, so the body is clearly over that mark; whole entries are
// added until it is reached.
constexpr qsizetype OVERSIZED_BODY_BYTES = 4 * 1024 * 1024 + 256 * 1024;

// Writes hundredths with two decimals, for prices and percentages alike: 1205 gives "12.05". The
// sign is taken apart first because -5 / 100 is 0 and would lose it; this way -5 gives "-0.05".
QByteArray cents_text(qint64 cents) {
    const QByteArray sign = cents < 0 ? "-" : "";
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return sign + QByteArray::number(magnitude / 100) + '.' +
           QByteArray::number(magnitude % 100).rightJustified(2, '0');
}

// Hundredths of a percent of `part` against `whole`, rounded half away from zero.
qint64 percent_hundredths(qint64 part, qint64 whole) {
    // A change of 5 cents on 1234 gives 40.52, rounded to 41, which cents_text writes as "0.41".
    // `whole` must not be zero.
    const double exact = static_cast<double>(part) * 10000.0 / static_cast<double>(whole);
    return static_cast<qint64>(std::llround(exact));
}

// Codes that start with neither sh nor sz fall through to the last value, so callers pass mainland
// codes only.
QByteArray market_id(const QString& code) {
    if (code.startsWith(u"sh")) {
        return "1";
    }
    if (code.startsWith(u"sz")) {
        return "51";
    }
    return "62";
}

// Daily price limit in percent: 20 on ChiNext and STAR, 30 in Beijing, else 10.
qint64 limit_percent(const QString& code) {
    // Hong Kong and US codes come here too, through _step_price, and match no prefix; the 10 at
    // the end then bounds their walk.
    if (code.startsWith(u"bj")) {
        return 30;
    }
    if (code.startsWith(u"sz30") || code.startsWith(u"sh688")) {
        return 20;
    }
    return 10;
}

// The provider's fields of a Hong Kong and of a US stock, as recorded in real replies (Tencent
// 00700 on 2026-09-04 and AAPL on 2026-04-17); the fields a quote watcher reads are replaced.
// clang-format off
constexpr const char* HONG_KONG_TEMPLATE =
    "100~~~~~~24025286.0~0~0~~0~0~0~0~0~0~0~0~0~~0~0~0~0~0~0~0~0~0~24025286.0~~~~~~~"
    "24025286.0~10664922337.702~0~16.19~~0~0~1.76~40308.7654~40308.7654~TENCENT~1.20~677.700~"
    "411.000~1.12~-26.08~0~0~0~0~0~14.87~3.10~0.26~100~-25.42~-2.72~GP~20.41~11.00~-3.11~-7.52~"
    "-4.90~9103153877.00~9103153877.00~15.34~5.309~443.904~-25.85~HKD~1~50";
// Split at each '~' and then overwritten by index in _overseas_entry, so the number of tildes is
// part of the format: one more or less would shift every later field.
constexpr const char* US_TEMPLATE =
    "200~~~~~~28298056~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~0~~~~~~~USD~28298056~"
    "7614043089~0.19~34.36~~36.38~~2.12~39822.92935~39847.55019~Apple Inc.~7.90~288.36~189.00~0~"
    "45.18~0.38~39847.55019~-0.07~4.20~GP~152.02~32.56~6.06~9.02~9.70~14681140000~14672068878~"
    "1.41~23.89~1.04~269.07~~~";
// clang-format on

// Where and when a market abroad trades, on its own clock, Monday to Friday.
struct OverseasClock {
    // A named zone rather than a fixed offset, so New York's daylight saving time is followed.
    QTimeZone zone;
    // Opening and closing times in ascending order, without overlap; last_trade_time walks them
    // backwards and takes the first one that has ended.
    std::vector<std::pair<QTime, QTime>> sessions;
    QString time_format;
};

// The clocks are built on the first call and live until the program ends, so the reference stays
// valid. Every kind but US gets the Hong Kong clock; callers check first that the stock trades
// abroad.
const OverseasClock& overseas_clock(SimKind kind) {
    static const OverseasClock hong_kong{
        QTimeZone("Asia/Hong_Kong"),
        {{QTime(9, 30), QTime(12, 0)}, {QTime(13, 0), QTime(16, 0)}},
        QStringLiteral("yyyy/MM/dd HH:mm:ss")};
    static const OverseasClock us{QTimeZone("America/New_York"),
                                  {{QTime(9, 30), QTime(16, 0)}},
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss")};
    return kind == SimKind::US ? us : hong_kong;
}

// The moment of the newest trade on the market's clock: `now` within a session, else the end of
// the latest session before it.
QDateTime last_trade_time(const OverseasClock& clock, const QDateTime& now) {
    // Traced for Hong Kong: at 12:30 the afternoon has neither begun nor ended, so the morning's
    // end, 12:00, is returned. On a Monday at 08:00 no session of the day fits, the weekend is
    // skipped, and the result is Friday 16:00.
    const QDateTime local = now.toTimeZone(clock.zone);
    // Looks at today and the seven days before it, which is more than enough to pass a weekend and
    // keeps the loop finite.
    for (QDate day = local.date(); day > local.date().addDays(-8); day = day.addDays(-1)) {
        if (day.dayOfWeek() > 5) {
            continue;
        }
        for (auto session = clock.sessions.rbegin(); session != clock.sessions.rend(); ++session) {
            const QDateTime open(day, session->first, clock.zone);
            const QDateTime close(day, session->second, clock.zone);
            // Both ends belong to the session. Returning `local` itself is a signal: _tick
            // compares the result with the current time to learn whether the market is trading.
            if (open <= local && local <= close) {
                return local;
            }
            if (close < local) {
                return close;
            }
        }
    }
    return local;
}

// The last character of the code picks a shift of -3 to +3 thousandths of the previous close, so a
// stock opens at the same price in every reply. For '0', 48 % 7 - 3 is 3, and 10000 cents open at
// 10030. The code must not be empty.
qint64 open_cents(const SimStock& stock) {
    const qint64 prev = stock.prev_close_cents;
    return prev + (prev * ((stock.code.back().unicode() % 7) - 3)) / 1000;
}

// A price in cents with `decimals` digits after the point, as the second source writes it.
QByteArray decimals_text(qint64 cents, int decimals) {
    // Cents hold two decimals, so the rest is zeros: 12345 with 3 decimals gives "123.450".
    // `decimals` must be at least 2.
    return cents_text(cents) + QByteArray(decimals - 2, '0');
}

// The fields of the second source's Hong Kong and US entries, as recorded in real replies
// (rt_hk00700 and gb_aapl on 2026-11-02); the fields a quote watcher reads are replaced.
// clang-format off
constexpr const char* SECOND_HONG_KONG_TEMPLATE =
    "TENCENT,,,,397.600,384.600,,,,392.000,392.200,8881214407.650,22621767,14.252,0.000,654.376,"
    "375.200,,,100|0,N|Y|Y,392.000|372.400|411.600,0|||0.000|0.000|0.000, |0,Y";
// Split at ',' and filled by index. The closing comma counts: it leaves an empty last field, which
// _second_form_entry replaces with the previous close.
constexpr const char* SECOND_US_TEMPLATE =
    ",,,,,,343.8000,339.7100,351.7300,242.8900,6541136,42134306,4959814018616,8.30,40.930000,"
    "0.00,0.68,0.00,0.00,14598637268,63,0.0000,0.00,0.00,,Nov 02 09:58AM EST,,0,1,2026,"
    "2236707574.0000,0.0000,0.0000,0.0000,0.0000,";
// clang-format on

// The code the second source's name stands for: "rt_hk00700" for "hk00700", "gb_aapl" for
// "usAAPL", a mainland code for itself.
QString code_of_second_form_name(const QString& name) {
    // Three characters are cut, not five, so that "hk" stays as the market prefix.
    if (name.startsWith(u"rt_hk")) {
        return name.mid(3);
    }
    if (name.startsWith(u"gb_")) {
        // Upper case matters because the lookup in _stocks is case-sensitive.
        return QStringLiteral("us") + name.mid(3).toUpper();
    }
    return name;
}

// The stocks a suggestion interface offers for a text, in the simulator's order.
std::vector<const SimStock*> suggested_stocks(const QString& text) {
    // Lower case on both sides makes the match ignore case. The pinyin is compared as stored, so
    // it has to be lower case in the stock list.
    const QString typed = text.trimmed().toLower();
    std::vector<const SimStock*> found;
    for (const SimStock& stock : sim_stocks()) {
        // The code without its two-letter market prefix: digits, or the ticker of a US stock.
        const QString number = stock.code.mid(2).toLower();
        // The check for empty text is needed because every string starts with an empty one, so the
        // first ten stocks would match. Matching the end of the number lets "700" find hk00700. At
        // most ten stocks are collected.
        if (!typed.isEmpty() && found.size() < 10 &&
            (stock.name.contains(typed, Qt::CaseInsensitive) || stock.pinyin.startsWith(typed) ||
             number.startsWith(typed) || number.endsWith(typed) ||
             stock.code.toLower().startsWith(typed))) {
            // A pointer into the stock list, not a copy, so it is good only as long as that list
            // stays in place.
            found.push_back(&stock);
        }
    }
    return found;
}

// The name as the first source writes it: ASCII, every other character a \uXXXX escape.
QByteArray escaped_name(const QString& name) {
    QByteArray escaped;
    for (const QChar ch : name) {
        // Works on UTF-16 units, padded to four hex digits: U+00E9 is written as 00e9. A character
        // outside the basic plane becomes two escapes, one for each surrogate.
        escaped += ch.unicode() < 0x80
                       ? QByteArray(1, static_cast<char>(ch.unicode()))
                       : "\\u" + QByteArray::number(ch.unicode(), 16).rightJustified(4, '0');
    }
    return escaped;
}

// The first source's kind of a stock: the STAR Market and ChiNext are boards of their own.
QByteArray first_suggestion_kind(const SimStock& stock) {
    // Only mainland stocks leave the switch; their board is then read from the code's prefix.
    switch (stock.kind) {
        case SimKind::Index:
            return "ZS";
        case SimKind::HongKong:
        case SimKind::US:
            return "GP";
        case SimKind::Stock:
            break;
    }
    if (stock.code.startsWith(u"sh688")) {
        return "GP-A-KCB";
    }
    return stock.code.startsWith(u"sz30") ? "GP-A-CYB" : "GP-A";
}

QByteArray status_text(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            // A status without a case, such as one chosen with --status, still needs some reason
            // text in the reply line.
            return "Error";
    }
}

// Serves error replies and, with status 200, the html_page option. The text is pure ASCII, so it
// agrees with the GBK charset that _answer announces.
QByteArray html_page(int status) {
    return "<!DOCTYPE html>\n<html><head><title>" + QByteArray::number(status) + ' ' +
           status_text(status) + "</title></head>\n<body><h1>" + status_text(status) +
           "</h1><p>The requested URL was not found or the service is busy.</p></body></html>\n";
}

// The announced length is a parameter of its own, so a reply can promise the whole body and carry
// only part of it; _answer uses this for close_mid_body.
QByteArray response(int status, const QByteArray& content_type, const QByteArray& body,
                    qsizetype announced_length, bool keep_alive) {
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + status_text(status) +
           "\r\nContent-Type: " + content_type +
           "\r\nContent-Length: " + QByteArray::number(announced_length) +
           (keep_alive ? "\r\nConnection: keep-alive" : "\r\nConnection: close") + "\r\n\r\n" +
           body;
}

// The form of a request by its target; none for a target of no form.
std::optional<SimForm> form_of(const QByteArray& target) {
    // No start is a prefix of another, so the order of the entries does not matter.
    const std::pair<const char*, SimForm> forms[] = {{"/q=", SimForm::First},
                                                     {"/list=", SimForm::Second},
                                                     {"/s3/", SimForm::FirstSuggestion},
                                                     {"/suggest/", SimForm::SecondSuggestion}};
    for (const auto& [start, form] : forms) {
        if (target.startsWith(start)) {
            return form;
        }
    }
    return std::nullopt;
}

// The presence test comes first because reading an empty optional is undefined behaviour; a target
// of no form equals none of them.
bool form_is(const std::optional<SimForm>& form, SimForm expected) {
    return form.has_value() && *form == expected;
}

// HTTP/1.1 keeps the connection unless the client asks to close it, as the real server does.
bool wants_keep_alive(const SimRequest& request) {
    // A request without the header gives an empty value here, which differs from "close" and so
    // keeps the connection.
    return request.header("Connection").compare("close", Qt::CaseInsensitive) != 0;
}

}  // namespace

// Header names ignore case, as HTTP requires, and the first match wins. A missing header and one
// with an empty value look the same to the caller.
QByteArray SimRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

QStringList SimRequest::list_names() const {
    if (!target.startsWith("/list=")) {
        return {};
    }
    const QString list = QString::fromLatin1(target.mid(6));
    // Splitting an empty string would give a list with one empty name, and so a reply entry for
    // nothing; the test keeps the list empty.
    return list.isEmpty() ? QStringList() : list.split(u',');
}

QString SimRequest::suggestion_text() const {
    const QUrl url(QString::fromLatin1(target));
    if (target.startsWith("/s3/")) {
        return QUrlQuery(url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    }
    // The second source's target has no '?', so its text is not part of a URL query and is
    // searched for by hand. Everything after the marker counts: "/suggest/type=&key=abc" gives
    // "abc".
    const QByteArray key = "&key=";
    const qsizetype at = target.indexOf(key);
    if (!target.startsWith("/suggest/") || at < 0) {
        return {};
    }
    return QUrl::fromPercentEncoding(target.mid(at + key.size()));
}

// Codes keep the order and the repeats of the request, and reply_body answers each one in turn.
QStringList SimRequest::codes() const {
    if (!target.startsWith("/q=")) {
        return {};
    }
    const QString list = QString::fromLatin1(target.mid(3));
    return list.isEmpty() ? QStringList() : list.split(u',');
}

// The listener is a child of this object and is deleted with it. The moment of construction is
// stored because a simulated clock with a start time runs on from there.
QuoteSimServer::QuoteSimServer(QObject* parent, quint32 seed)
    : QObject(parent),
      _server(new TlsListener(this)),
      _random(seed != 0 ? seed : QRandomGenerator::global()->generate()),
      _started_at(QDateTime::currentDateTime()) {
    for (const SimStock& stock : sim_stocks()) {
        // The table holds addresses of the list's elements, so the list must outlive the server
        // and never move them. Looking up an unknown code gives a null pointer.
        _stocks.insert(stock.code, &stock);
    }
    connect(_server, &QTcpServer::newConnection, this, &QuoteSimServer::_on_new_connection);
}

void QuoteSimServer::use_tls(const QSslCertificate& certificate, const QSslKey& key) {
    _server->use_tls(certificate, key);
}

bool QuoteSimServer::listen(quint16 port) {
    // Binds to the IPv4 loopback address, so other machines cannot connect. Port 0 lets the system
    // choose; false comes back when the port cannot be had.
    return _server->listen(QHostAddress::LocalHost, port);
}

quint16 QuoteSimServer::port() const {
    return _server->serverPort();
}

// Meaningful only after listen() has succeeded; before that the port is 0.
QString QuoteSimServer::endpoint() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(_server->scheme()).arg(port());
}

QDateTime QuoteSimServer::now() const {
    QDateTime now = QDateTime::currentDateTimeUtc();
    // A fixed time takes precedence over a start time; with neither, the computer's clock is used.
    if (_options.fixed_time) {
        now = *_options.fixed_time;
    } else if (_options.start_time) {
        // Adds the time passed since construction: started at 09:25:00, the clock reads 09:26:30
        // after 90 seconds.
        now = _options.start_time->addMSecs(_started_at.msecsTo(now));
    }
    // Comes before the date is replaced, so that the time of day kept below is China's.
    now = now.toOffsetFromUtc(CHINA_UTC_OFFSET_SEC);
    if (_options.fixed_date) {
        // Swaps only the day; the time of day runs on, or stands still under a fixed time.
        now.setDate(*_options.fixed_date);
    }
    return now;
}

qint64 QuoteSimServer::_step_price(const SimStock& stock, const QDateTime& now) {
    // A stock not quoted yet starts its walk from the previous close.
    const qint64 previous = _price_cents.value(stock.code, stock.prev_close_cents);
    // The closing auction is the mainland's.
    const bool auction =
        _options.closing_auction && (stock.kind == SimKind::Stock || stock.kind == SimKind::Index);
    // True from 15:00 until midnight, and only with the closing auction on; 14:57 up to 15:00 is
    // the still period tested next.
    const bool closing_step = auction && now.time() >= CLOSING_AUCTION_END;
    if (auction && (now.time() >= CLOSING_AUCTION_START && !closing_step)) {
        return previous;
    }
    // The step to the close happens once a day, at the first request after 15:00. A stock without
    // an entry yields an invalid date, which equals no real one. Both early returns draw no random
    // number.
    if (closing_step && _closed_on.value(stock.code) == now.date()) {
        return previous;
    }
    // A step of up to 0.3 % either way, at least a cent, kept inside the daily limit.
    const qint64 span = std::max<qint64>(1, stock.prev_close_cents * 3 / 1000);
    // bounded(n) gives 0 to n - 1. For a previous close of 10000 the span is 30, the draw is 0 to
    // 60, and the step is -30 to 30. For 250 cents the division gives 0 and the minimum of one
    // cent applies.
    const qint64 step =
        static_cast<qint64>(_random.bounded(static_cast<quint32>(2 * span + 1))) - span;
    // Whole cents, cut off: 1055 at 10 percent gives 105, so the price stays between 950 and 1160.
    const qint64 limit = stock.prev_close_cents * limit_percent(stock.code) / 100;
    const qint64 low = stock.prev_close_cents - limit;
    const qint64 high = stock.prev_close_cents + limit;
    qint64 price = std::clamp(previous + step, low, high);
    if (closing_step) {
        // The close always differs from the last price before the auction.
        if (price == previous) {
            // One cent up, or one down when the price already stands at the upper limit, so the
            // limit holds here too.
            price = previous < high ? previous + 1 : previous - 1;
        }
        _closed_on.insert(stock.code, now.date());
    }
    // The next step starts from this price, whichever form of request asks for it.
    _price_cents.insert(stock.code, price);
    return price;
}

// `name` is the label the client asked under and may differ from the stock's code, as r_hk00700
// does from hk00700.
QByteArray QuoteSimServer::entry(const SimStock& stock, const QString& name) {
    if (stock.kind == SimKind::HongKong || stock.kind == SimKind::US) {
        return _overseas_entry(stock, name);
    }
    return _mainland_entry(stock, name);
}

// Gives the price and time for one entry and may advance the walk, so each builder calls it once
// and works out all its fields from that result.
QuoteSimServer::Tick QuoteSimServer::_tick(const SimStock& stock) {
    const qint64 prev = stock.prev_close_cents;
    if (stock.kind == SimKind::HongKong || stock.kind == SimKind::US) {
        const OverseasClock& clock = overseas_clock(stock.kind);
        // Read once, so the session test and the price step see the same moment; a second reading
        // could fall just past the close.
        const QDateTime now = this->now();
        const QDateTime traded = last_trade_time(clock, now);
        // Prices move only while the market trades; between sessions the last one stands.
        const qint64 price = traded == now.toTimeZone(clock.zone)
                                 ? _step_price(stock, now)
                                 : _price_cents.value(stock.code, prev);
        return {price, traded};
    }
    // A suspended stock keeps its last price and carries the end of trading on the day stored for
    // it. The walk and the random generator are left untouched.
    const auto suspended = _options.suspended_since.constFind(stock.code);
    if (suspended != _options.suspended_since.constEnd()) {
        return {_price_cents.value(stock.code, prev), QDateTime(*suspended, CLOSING_AUCTION_END)};
    }
    const QDateTime now = this->now();
    return {_step_price(stock, now), now};
}

QByteArray QuoteSimServer::_overseas_entry(const SimStock& stock, const QString& entry_name) {
    const OverseasClock& clock = overseas_clock(stock.kind);
    const auto [price, traded] = _tick(stock);
    const qint64 prev = stock.prev_close_cents;
    const qint64 open = open_cents(stock);
    const qint64 change = price - prev;
    // Hong Kong prices come with three decimals.
    const auto price_text = [&](qint64 cents) {
        // The third decimal is always 0, because prices are held in whole cents.
        return stock.kind == SimKind::HongKong ? cents_text(cents) + '0' : cents_text(cents);
    };

    QList<QByteArray> fields =
        QByteArray(stock.kind == SimKind::US ? US_TEMPLATE : HONG_KONG_TEMPLATE).split('~');
    fields[1] = _options.invalid_gbk ? stock.name_gbk + "\x80\xFF" : stock.name_gbk;
    // The US entry takes the stock's separate symbol field, the Hong Kong one the digits of its
    // code, such as 00700.
    fields[2] = stock.kind == SimKind::US ? stock.symbol : stock.code.mid(2).toLatin1();
    fields[3] = price_text(price);
    fields[4] = price_text(prev);
    fields[5] = price_text(open);
    if (stock.kind == SimKind::HongKong) {
        // Only the Hong Kong entry repeats the price in these three places; a US entry keeps what
        // its template has there.
        fields[9] = price_text(price);
        fields[19] = price_text(price);
        fields[35] = price_text(price);
    }
    // Already in the market's own zone, since last_trade_time works in it throughout.
    fields[30] = traded.toString(clock.time_format).toLatin1();
    fields[31] = price_text(change);
    fields[32] = cents_text(percent_hundredths(change, prev));
    // High and low come from this reply's price, the open and the previous close, not from earlier
    // prices, so the current price cannot lie outside them.
    fields[33] = price_text(std::max({price, open, prev}));
    fields[34] = price_text(std::min({price, open, prev}));
    return "v_" + entry_name.toLatin1() + "=\"" + fields.join('~') + "\";\n";
}

// Fields are filled by position, and the client finds each by its index, so none may be moved.
// Numbers that belong together, such as change, percentage, high and low, come from the same tick.
QByteArray QuoteSimServer::_mainland_entry(const SimStock& stock, const QString& entry_name) {
    const auto [price, now] = _tick(stock);
    const qint64 prev = stock.prev_close_cents;
    const qint64 open = open_cents(stock);
    // The margins keep a range even when the price has not moved: with 10000 as previous close and
    // open, the high is 10050 and the low 9960.
    const qint64 high = std::max({price, open, prev + prev / 200});
    const qint64 low = std::min({price, open, prev - prev / 250});
    const qint64 change = price - prev;
    // Worked out as in _step_price, so the quoted price cannot pass the limits written below.
    const qint64 limit = prev * limit_percent(stock.code) / 100;
    // Drawn after the price step. _second_form_entry makes the same draw at the same point;
    // changing one alone would part the two walks for a given seed.
    const qint64 volume = 20000 + static_cast<qint64>(_random.bounded(500000u));
    // The 100 shares of a hand cancel the 100 cents of a yuan: 20000 hands at 1000 cents give
    // 2000, that is 20 million yuan.
    const qint64 amount_wan = volume * price / 10000;  // hands × 100 shares × price, in 10 000 yuan
    const QByteArray time = now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();

    QByteArray name = stock.name_gbk;
    if (_options.invalid_gbk) {
        // Inserted after the first two bytes, so the bad bytes stand inside the name, whereas the
        // other entries have them at its end.
        name.insert(2, "\x80\xFF");
    }

    const bool beijing = stock.code.startsWith(u"bj");
    // Beijing entries are one field shorter. The last field holds the kind, so it is addressed
    // from the end.
    QList<QByteArray> fields(beijing ? 87 : 88);
    fields[0] = market_id(stock.code);
    fields[1] = name;
    fields[2] = stock.code.mid(2).toLatin1();
    fields[3] = cents_text(price);
    fields[4] = cents_text(prev);
    fields[5] = cents_text(open);
    fields[6] = QByteArray::number(volume);
    fields[7] = QByteArray::number(volume / 2 + 17);
    // The remainder, so that this field and the one before add up to the volume: 20000 splits into
    // 10017 and 9983.
    fields[8] = QByteArray::number(volume - volume / 2 - 17);
    // An index has no order book: its bids and asks are all zero.
    const bool index = stock.kind == SimKind::Index;
    // Bids fill fields 9 to 18 and asks 19 to 28, as pairs of price and quantity. At 1000 cents
    // the first bid is 999 and the first ask 1001, and each level lies a cent further out.
    for (int level = 0; level < 5; ++level) {
        fields[9 + 2 * level] = index ? "0.00" : cents_text(price - 1 - level);
        fields[10 + 2 * level] = index ? "0" : QByteArray::number(100 + 37 * level);
        fields[19 + 2 * level] = index ? "0.00" : cents_text(price + 1 + level);
        fields[20 + 2 * level] = index ? "0" : QByteArray::number(120 + 41 * level);
    }
    fields[29] = "";
    fields[30] = time;
    fields[31] = cents_text(change);
    fields[32] = cents_text(percent_hundredths(change, prev));
    fields[33] = cents_text(high);
    fields[34] = cents_text(low);
    // Price, volume and amount joined by slashes. Hands times cents is already the amount in yuan,
    // by the same cancelling as above.
    fields[35] = cents_text(price) + '/' + QByteArray::number(volume) + '/' +
                 QByteArray::number(volume * price);
    fields[36] = QByteArray::number(volume);
    fields[37] = QByteArray::number(amount_wan);
    fields[38] = "0.42";
    fields[39] = "18.36";
    fields[40] = "";
    fields[41] = cents_text(high);
    fields[42] = cents_text(low);
    // The day's range against the previous close: 10050 - 9960 on 10000 gives 90, written "0.90".
    fields[43] = cents_text(percent_hundredths(high - low, prev));
    fields[44] = "1523.40";
    fields[45] = "1688.12";
    fields[46] = "2.31";
    fields[47] = cents_text(prev + limit);
    fields[48] = cents_text(prev - limit);
    fields[49] = "1.07";
    fields[50] = "-1280";
    fields[51] = cents_text((high + low) / 2);
    fields[52] = "17.95";
    fields[53] = "19.02";
    // Filler that depends on the index alone, so it is the same in every reply: field 54 is empty
    // and field 55 holds "85.00".
    for (qsizetype i = 54; i < fields.size(); ++i) {
        fields[i] = i % 3 == 0 ? QByteArray() : QByteArray::number(i * 7 % 100) + ".00";
    }
    // Has to follow the loop, which also writes the last field.
    fields[fields.size() - 1] = index ? "ZS" : "GP-A";
    return "v_" + entry_name.toLatin1() + "=\"" + fields.join('~') + "\";\n";
}

// Gives one line for each code asked, in the order asked. The options for an empty body or an HTML
// page return early, before any price moves.
QByteArray QuoteSimServer::reply_body(const QStringList& codes) {
    if (_options.empty_body) {
        return {};
    }
    if (_options.html_page) {
        return html_page(200);
    }
    QByteArray body;
    for (const QString& name : codes) {
        // Hong Kong is asked for in its real-time form too, and answers under the name asked.
        const QString code = name.startsWith(u"r_hk") ? name.mid(2) : name;
        const SimStock* stock = _stocks.value(code);
        // The unknown list is compared with the plain code, so naming hk00700 there hides
        // r_hk00700 as well.
        if (stock && !_options.unknown_codes.contains(code)) {
            body += entry(*stock, name);
        } else {
            // This line does not carry the code asked for, so a client cannot tell from it alone
            // which one was unknown.
            body += "v_pv_none_match=\"1\";\n";
        }
    }
    if (_options.unrequested_entries > 0) {
        // Building the model is a normal quote of the first stock and moves its price a step while
        // it trades. The text from '=' on is then reused under every made-up code.
        const QByteArray model = entry(sim_stocks().front(), sim_stocks().front().code);
        const qsizetype code_end = model.indexOf('=');
        for (int n = 0; n < _options.unrequested_entries; ++n) {
            // Codes no listed stock has, so that none stands in for a requested one.
            const QByteArray code =
                "sz9" + QByteArray::number(_unrequested_serial++ % 100000).rightJustified(5, '0');
            body += "v_" + code + model.mid(code_end);
        }
    }
    if (_options.oversized_body) {
        // Each stock is quoted once and that text is repeated, rather than building thousands of
        // entries. The loop below ends only if the round is not empty, so the stock list must have
        // entries.
        QByteArray round;
        for (const SimStock& stock : sim_stocks()) {
            round += entry(stock, stock.code);
        }
        while (body.size() < OVERSIZED_BODY_BYTES) {
            body += round;
        }
    }
    return body;
}

// Covers all kinds of stock in one method, since the second source separates fields by commas but
// uses a different layout for each market.
QByteArray QuoteSimServer::_second_form_entry(const SimStock& stock, const QString& name) {
    const auto [price, time] = _tick(stock);
    const qint64 prev = stock.prev_close_cents;
    const qint64 open = open_cents(stock);
    const qint64 change = price - prev;
    const QByteArray name_gbk = _options.invalid_gbk ? stock.name_gbk + "\x80\xFF" : stock.name_gbk;
    QList<QByteArray> fields;
    if (stock.kind == SimKind::HongKong) {
        fields = QByteArray(SECOND_HONG_KONG_TEMPLATE).split(',');
        fields[1] = name_gbk;
        fields[2] = decimals_text(open, 3);
        fields[3] = decimals_text(prev, 3);
        fields[6] = decimals_text(price, 3);
        fields[7] = decimals_text(change, 3);
        // Percentages get the same padding as prices here: 150 hundredths become "1.500".
        fields[8] = decimals_text(percent_hundredths(change, prev), 3);
        fields[17] = time.toString(QStringLiteral("yyyy/MM/dd")).toLatin1();
        fields[18] = time.toString(QStringLiteral("HH:mm:ss")).toLatin1();
    } else if (stock.kind == SimKind::US) {
        // The US entry carries China's time.
        fields = QByteArray(SECOND_US_TEMPLATE).split(',');
        fields[0] = name_gbk;
        fields[1] = decimals_text(price, 4);
        fields[2] = cents_text(percent_hundredths(change, prev));
        // A New York close at 16:00 in winter is 05:00 of the next day in China, so the date can
        // change along with the hour.
        fields[3] = time.toOffsetFromUtc(CHINA_UTC_OFFSET_SEC)
                        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        .toLatin1();
        fields[4] = decimals_text(change, 4);
        fields[5] = decimals_text(open, 4);
        fields[26] = decimals_text(prev, 4);
        fields[fields.size() - 1] = decimals_text(prev, 4);
    } else {
        // Drawn as for the first form's entry, so that a simulator of the same seed walks the
        // same prices whichever form it is asked in.
        const qint64 volume = 20000 + static_cast<qint64>(_random.bounded(500000u));
        // Fields that are not written below stay "0", among them those from 9 to 29.
        fields = QList<QByteArray>(33, "0");
        fields[0] = name_gbk;
        // Counted in shares here, where the first form counts hands: 20000 becomes 2000000.
        fields[8] = QByteArray::number(volume * 100);
        fields[1] = decimals_text(open, 3);
        fields[2] = decimals_text(prev, 3);
        fields[3] = decimals_text(price, 3);
        // Without the margins the first form adds, so the two forms can report different highs and
        // lows for the same price.
        fields[4] = decimals_text(std::max({price, open, prev}), 3);
        fields[5] = decimals_text(std::min({price, open, prev}), 3);
        fields[30] = time.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        fields[31] = time.toString(QStringLiteral("HH:mm:ss")).toLatin1();
        fields[32] = "00";
    }
    return "var hq_str_" + name.toLatin1() + "=\"" + fields.join(',') + "\";\n";
}

QByteArray QuoteSimServer::second_form_body(const QStringList& names) {
    if (_options.empty_body) {
        return {};
    }
    if (_options.html_page) {
        return html_page(200);
    }
    QByteArray body;
    for (const QString& name : names) {
        // Lookup and the unknown list use the translated code, while the reply keeps the name as
        // asked.
        const QString code = code_of_second_form_name(name);
        const SimStock* stock = _stocks.value(code);
        // An unknown name gets its own line with nothing between the quotes, so unlike in the
        // first form the client can see which one it was.
        body += stock && !_options.unknown_codes.contains(code)
                    ? _second_form_entry(*stock, name)
                    : "var hq_str_" + name.toLatin1() + "=\"\";\n";
    }
    return body;
}

QByteArray QuoteSimServer::first_suggestion_body(const QString& text) {
    QList<QByteArray> records;
    for (const SimStock* stock : suggested_stocks(text)) {
        const QByteArray code =
            stock->kind == SimKind::US ? stock->symbol.toLower() : stock->code.mid(2).toLatin1();
        records.append(stock->code.left(2).toLatin1() + '~' + code + '~' +
                       escaped_name(stock->name) + '~' + stock->pinyin.toLatin1() + '~' +
                       first_suggestion_kind(*stock));
    }
    // Records are joined by '^' and their fields by '~'; a search without results is the single
    // letter N.
    return "v_hint=\"" + (records.isEmpty() ? QByteArray("N") : records.join('^')) + "\";\n";
}

// Records are separated by ';' and fields by ','. A search without results leaves the quotes
// empty. Names are raw GBK bytes here, not escapes as in the first source.
QByteArray QuoteSimServer::second_suggestion_body(const QString& text) {
    QList<QByteArray> records;
    for (const SimStock* stock : suggested_stocks(text)) {
        QByteArray type = "11";
        QByteArray code = stock->code.mid(2).toLatin1();
        // Mainland stocks keep the market prefix in this field; the branches below replace it with
        // the bare code for Hong Kong and the US.
        QByteArray full_code = stock->code.toLatin1();
        if (stock->kind == SimKind::HongKong) {
            type = "31";
            full_code = code;
        } else if (stock->kind == SimKind::US) {
            type = "41";
            code = code.toLower();
            full_code = code;
        }
        const QByteArray& name = stock->name_gbk;
        records.append(name + ',' + type + ',' + code + ',' + full_code + ',' + name + ",," + name +
                       ",99,1,,,");
    }
    return "var suggestvalue=\"" + records.join(';') + "\";\n";
}

void QuoteSimServer::_on_new_connection() {
    // One signal may stand for several waiting connections, so they are taken until none is left.
    while (QTcpSocket* socket = _server->nextPendingConnection()) {
        ++_connections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _on_ready_read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The property is set once a head has been parsed; on a connection that never got that
            // far it is missing and reads as false.
            if (!socket->property("asked").toBool()) {
                emit closed_without_request();
            }
        });
        // Connected after the handler above, which still needs the socket. deleteLater also puts
        // the deletion off until control is back in the event loop.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void QuoteSimServer::_on_ready_read(QTcpSocket* socket) {
    // One request at a time per connection; the next head waits in the socket's buffer until
    // this one is answered. Requests carry no body.
    if (socket->property("busy").toBool()) {
        return;
    }
    // Looks without taking, so an incomplete head stays in the buffer and is examined again,
    // whole, when more bytes arrive.
    const QByteArray head = socket->peek(MAX_REQUEST_HEAD);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        // A full peek without the end marker means the head is too long; a shorter one is simply
        // not complete yet.
        if (head.size() >= MAX_REQUEST_HEAD) {
            socket->abort();
        }
        return;
    }
    // Takes the head and its four closing bytes and no more; what follows belongs to the next
    // request.
    socket->read(end + 4);
    // Set before the signal and a possible delay, so bytes arriving meanwhile do not start a
    // second answer; _answer clears it.
    socket->setProperty("busy", true);

    SimRequest request;
    const QList<QByteArray> lines = head.left(end).split('\n');
    // trimmed() removes the '\r' left by splitting at '\n'. Missing parts read as empty, so a
    // malformed line has a method other than GET and gets a 405.
    const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
    request.method = request_line.value(0);
    request.target = request_line.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines with no name before the colon. The first colon divides, so a Host value with
        // a port stays whole.
        if (colon > 0) {
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
    }
    socket->setProperty("asked", true);
    _requests.append(request);
    emit request_received(request);

    if (_options.delay_ms > 0) {
        // With the socket as context the call is dropped if the socket is deleted during the
        // delay. The request is captured by copy because the local one is gone by then.
        QTimer::singleShot(_options.delay_ms, socket,
                           [this, socket, request] { _answer(socket, request); });
    } else {
        _answer(socket, request);
    }
}

// The order of the tests sets which failure wins: method, forced status, unknown target, a form
// switched off, then the missing Referer. A successful quote request reaches a body builder only
// after all of them, so refused requests move no prices.
void QuoteSimServer::_answer(QTcpSocket* socket, const SimRequest& request) {
    const QByteArray text_type = "text/html; charset=GBK";
    // A body cut short can only end with the connection.
    const bool keep_alive = wants_keep_alive(request) && !_options.close_mid_body;
    const auto send = [&](int status, const QByteArray& body) {
        socket->write(response(status, text_type, body, body.size(), keep_alive));
    };
    const std::optional<SimForm> form = form_of(request.target);
    const bool suggestion_form =
        form_is(form, SimForm::FirstSuggestion) || form_is(form, SimForm::SecondSuggestion);
    if (request.method != "GET") {
        send(405, html_page(405));
    } else if (_options.http_status != 200) {
        send(_options.http_status, html_page(_options.http_status));
    } else if (!form) {
        send(404, html_page(404));
    } else if ((_options.failing_form && form_is(form, *_options.failing_form)) ||
               (_options.suggestions_down && suggestion_form)) {
        send(503, html_page(503));
    } else if (form_is(form, SimForm::Second) &&
               !request.header("Referer").startsWith("https://finance.sina.com.cn")) {
        send(403, html_page(403));
    } else if (form_is(form, SimForm::Second)) {
        send(200, second_form_body(request.list_names()));
    } else if (form_is(form, SimForm::FirstSuggestion)) {
        send(200, first_suggestion_body(request.suggestion_text()));
    } else if (form_is(form, SimForm::SecondSuggestion)) {
        send(200, second_suggestion_body(request.suggestion_text()));
    } else {
        const QByteArray body = reply_body(request.codes());
        // The length announces the whole body while half of it is written: of 1000 bytes, 500 are
        // sent. keep_alive is false in this case, so the connection then ends and the client sees
        // a cut reply.
        if (_options.close_mid_body) {
            socket->write(
                response(200, text_type, body.left(body.size() / 2), body.size(), keep_alive));
        } else {
            send(200, body);
        }
    }
    if (!keep_alive) {
        // Closes after the written bytes have gone out. The socket stays busy, so further requests
        // on it are ignored.
        socket->disconnectFromHost();
        return;
    }
    socket->setProperty("busy", false);
    // A request that came in during the answer has already raised its readyRead and was turned
    // away as busy. No new signal is due for those bytes, so they are taken up here or would wait
    // for more data.
    if (socket->bytesAvailable() > 0) {
        _on_ready_read(socket);
    }
}
