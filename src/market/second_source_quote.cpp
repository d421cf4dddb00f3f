#include "market/second_source_quote.h"

#include <QDateTime>
#include <QList>

#include "market/codes.h"
#include "market/market_hours.h"
#include "market/name_text.h"
#include "market/price_text.h"

namespace {

// Where one market's entries keep what a Quote needs.
struct Layout {
    int name;
    int open;
    int prev_close;
    int price;
    int date;  // -1: the date and time share the field `time`
    int time;
    int fields;  // fewer fields than this: unusable
};

constexpr Layout CHINA_LAYOUT = {0, 1, 2, 3, 30, 31, 32};
constexpr Layout HONG_KONG_LAYOUT = {1, 2, 3, 6, 17, 18, 19};
constexpr Layout US_LAYOUT = {0, 5, 26, 1, -1, 3, 27};

const Layout& layout_of(Market market) {
    switch (market) {
        case Market::HongKong:
            return HONG_KONG_LAYOUT;
        case Market::US:
            return US_LAYOUT;
        case Market::China:
            break;
    }
    return CHINA_LAYOUT;
}

// The quote time as the first source writes it for the market: yyyyMMddHHmmss on the mainland,
// "yyyy/MM/dd HH:mm:ss" in Hong Kong, New York's "yyyy-MM-dd HH:mm:ss" for the US, whose
// entries carry China's time. Empty when the fields hold no valid date and time.
QString first_source_time(Market market, QStringView date_text, QStringView time_text) {
    const QTime time = QTime::fromString(time_text.toString(), QStringLiteral("HH:mm:ss"));
    switch (market) {
        case Market::HongKong: {
            const QDate date =
                QDate::fromString(date_text.toString(), QStringLiteral("yyyy/MM/dd"));
            return date.isValid() && time.isValid()
                       ? QDateTime(date, time).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                       : QString();
        }
        case Market::US: {
            const QDateTime china =
                QDateTime::fromString(time_text.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!china.isValid()) {
                return {};
            }
            const QDateTime instant = market_date_time(Market::China, china.date(), china.time());
            return market_time(Market::US, instant).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        case Market::China:
            break;
    }
    const QDate date = QDate::fromString(date_text.toString(), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() && time.isValid()
               ? QDateTime(date, time).toString(QStringLiteral("yyyyMMddHHmmss"))
               : QString();
}

std::optional<Quote> quote_from(const QString& code, QStringView body) {
    const Market market = market_of(code).value_or(Market::China);
    const Layout& layout = layout_of(market);
    const QList<QStringView> fields = body.split(u',');
    if (fields.size() < layout.fields) {
        return std::nullopt;
    }
    const QStringView price_text = fields[layout.price].trimmed();
    const QStringView prev_close_text = fields[layout.prev_close].trimmed();
    const std::optional<qint64> finest_price = scaled_decimal(price_text, MAX_PRICE_DECIMALS);
    if (!finest_price || *finest_price < 0) {
        return std::nullopt;
    }
    // A price of zero: no trade yet, the price stands at the previous close.
    const QStringView standing_text = *finest_price == 0 ? prev_close_text : price_text;
    const int decimals = price_decimals(code, standing_text);
    const std::optional<qint64> prev_close = scaled_decimal(prev_close_text, decimals);
    const std::optional<qint64> price = scaled_decimal(standing_text, decimals);
    if (!prev_close || !price) {
        return std::nullopt;
    }
    const std::optional<PriceChange> change = price_change(*price, *prev_close, decimals);
    if (!change) {
        return std::nullopt;
    }
    Quote quote;
    quote.code = code;
    quote.name = without_layout_controls(fields[layout.name].toString()).trimmed();
    quote.price = decimal_text(*price, decimals);
    quote.prev_close = decimal_text(*prev_close, decimals);
    const std::optional<qint64> open = scaled_decimal(fields[layout.open].trimmed(), decimals);
    quote.open = open ? decimal_text(*open, decimals) : QString();
    quote.time = first_source_time(market, layout.date < 0 ? QStringView() : fields[layout.date],
                                   fields[layout.time]);
    quote.change = change->change;
    quote.change_pct = change->change_pct;
    return quote;
}

// An entry name is short: a longer run up to the '=' is no entry name.
constexpr qsizetype MAX_NAME_CHARS = 3 + MAX_TICKER_CHARS;

}  // namespace

QuoteSnapshot parse_second_source_quotes(QStringView text) {
    QuoteSnapshot result;
    const QStringView opening = u"hq_str_";
    qsizetype from = 0;
    // The next '="' and '"' at or after a point, found by forward scans only: parsing stays
    // linear however the reply is made.
    qsizetype next_equals = -1;
    qsizetype next_quote_mark = -1;
    while ((from = text.indexOf(opening, from)) >= 0) {
        const qsizetype name_at = from + opening.size();
        if (next_equals < name_at) {
            next_equals = text.indexOf(u"=\"", name_at);
        }
        if (next_equals < 0) {
            break;
        }
        const qsizetype body_at = next_equals + 2;
        if (next_quote_mark < body_at) {
            next_quote_mark = text.indexOf(u'"', body_at);
        }
        if (next_quote_mark < 0) {
            break;
        }
        // A quote mark right after '=' opens a later entry: this one has lost its closing quote.
        if (next_quote_mark > body_at && text[next_quote_mark - 1] == u'=') {
            from = body_at;
            continue;
        }
        const QStringView name = text.sliced(name_at, next_equals - name_at);
        if (name.size() > MAX_NAME_CHARS) {
            from = name_at;
            continue;
        }
        from = next_quote_mark + 1;
        const std::optional<QString> code = code_of_second_source_name(name);
        if (!code) {
            continue;
        }
        if (const std::optional<Quote> quote =
                quote_from(*code, text.sliced(body_at, next_quote_mark - body_at))) {
            result.insert(*quote);
        }
    }
    return result;
}

bool second_source_names_unknown_code(QStringView text) {
    const QStringView opening = u"hq_str_";
    // The next '="' at or after a point, found by forward scans only, as in the parser.
    qsizetype equals = -1;
    for (qsizetype from = text.indexOf(opening); from >= 0; from = text.indexOf(opening, from)) {
        from += opening.size();
        if (equals < from) {
            equals = text.indexOf(u"=\"", from);
        }
        if (equals < 0) {
            return false;
        }
        if (equals - from <= MAX_NAME_CHARS && text.sliced(equals).startsWith(u"=\"\"")) {
            return true;
        }
    }
    return false;
}
