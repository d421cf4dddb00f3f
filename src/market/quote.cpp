#include "market/quote.h"

#include "market/codes.h"
#include "market/name_text.h"

#include <QList>
#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr int MIN_FIELDS = IDX_CHANGE_PCT + 1;

bool is_lower_ascii(QChar ch) {
    return ch >= u'a' && ch <= u'z';
}
bool is_ascii_digit(QChar ch) {
    return ch >= u'0' && ch <= u'9';
}

// Whether a plain decimal as the feed writes it ("12.30", "-0.5") is above zero; nothing for
// any other text. Spares the general number parser on every cell of every refresh.
std::optional<bool> plain_decimal_above_zero(QStringView text) {
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+')) {
        text = text.mid(1);
    }
    bool digits = false;
    bool nonzero = false;
    bool point = false;
    for (const QChar ch : text) {
        if (ch == u'.' && !point) {
            point = true;
        } else if (is_ascii_digit(ch)) {
            digits = true;
            nonzero = nonzero || ch != u'0';
        } else {
            return std::nullopt;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    return nonzero && !negative;
}

QString signed_text(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return PLACEHOLDER;
    }
    std::optional<bool> above_zero = plain_decimal_above_zero(trimmed);
    if (!above_zero) {
        bool ok = false;
        const double value = trimmed.toDouble(&ok);
        above_zero = ok && value > 0;
    }
    return *above_zero ? QLatin1Char('+') + trimmed : trimmed;
}

bool is_upper_ascii(QChar ch) {
    return ch >= u'A' && ch <= u'Z';
}

// The length of the market code at text[at...] up to the '=' that ends an entry's name: two
// lower-case letters and six digits, "hk" and five digits, or "us" and a ticker of upper-case
// letters, digits and dots; 0 when there is none. Checked here, before any copy is made.
qsizetype market_code_length_at(QStringView text, qsizetype at) {
    qsizetype end = at;
    while (end < text.size() && end - at < 2 + MAX_TICKER_CHARS && text[end] != u'=') {
        ++end;
    }
    const QStringView code = text.sliced(at, end - at);
    if (end >= text.size() || text[end] != u'=' || code.size() < 3 || !is_lower_ascii(code[0]) ||
        !is_lower_ascii(code[1])) {
        return 0;
    }
    const QStringView rest = code.sliced(2);
    const bool all_digits = std::all_of(rest.begin(), rest.end(), is_ascii_digit);
    if (code.startsWith(u"us")) {
        return is_upper_ascii(rest.front()) && std::all_of(rest.begin(), rest.end(),
                                                           [](QChar ch) {
                                                               return is_upper_ascii(ch) ||
                                                                      is_ascii_digit(ch) ||
                                                                      ch == u'.';
                                                           })
                   ? code.size()
                   : 0;
    }
    if (code.startsWith(u"hk")) {
        return all_digits && rest.size() == HONG_KONG_DIGITS ? code.size() : 0;
    }
    return all_digits && rest.size() == 6 ? code.size() : 0;
}

// The first MIN_FIELDS "~"-separated fields of a body; false when it has fewer. The rest
// of the body is never looked at.
bool split_leading_fields(QStringView body, std::array<QStringView, MIN_FIELDS>& fields) {
    // Fields are short: a plain loop beats a library search call per separator.
    std::size_t index = 0;
    qsizetype start = 0;
    const qsizetype size = body.size();
    for (qsizetype at = 0; at < size && index + 1 < fields.size(); ++at) {
        if (body[at] == u'~') {
            fields[index++] = body.sliced(start, at - start);
            start = at + 1;
        }
    }
    if (index + 1 < fields.size()) {
        return false;
    }
    qsizetype end = start;
    while (end < size && body[end] != u'~') {
        ++end;
    }
    fields[index] = body.sliced(start, end - start);
    return true;
}

}  // namespace

namespace {

QString uncut_field(const Quote& quote, QStringView name) {
    if (name == u"name") {
        return quote.name;
    }
    if (name == u"code") {
        return strip_prefix(quote.code);
    }
    if (name == u"price") {
        return quote.price;
    }
    if (name == u"change") {
        return signed_text(quote.change);
    }
    if (name == u"change_pct") {
        return signed_text(quote.change_pct) + QLatin1Char('%');
    }
    return {};
}

}  // namespace

QString Quote::field(QStringView name) const {
    return cut_for_display(uncut_field(*this, name));
}

QString cut_for_display(const QString& text) {
    if (text.size() <= DISPLAY_MAX_CHARS) {
        return text;
    }
    qsizetype keep = DISPLAY_MAX_CHARS - 1;
    // Never half of a character outside the basic plane.
    if (text.at(keep - 1).isHighSurrogate()) {
        --keep;
    }
    return text.left(keep) + QChar(0x2026);
}

QString field_label(const QString& field_name) {
    static const QHash<QString, QString> labels = {
        {"name", QStringLiteral("股票名称")},        {"code", QStringLiteral("股票代码")},
        {"price", QStringLiteral("现价")},           {"change", QStringLiteral("涨跌额")},
        {"change_pct", QStringLiteral("涨跌幅")},    {"today_pl", QStringLiteral("今日盈亏")},
        {"position_pl", QStringLiteral("持仓盈亏")},
    };
    return labels.value(field_name);
}

void QuoteSnapshot::insert(const Quote& quote) {
    if (auto found = _index.constFind(quote.code); found != _index.cend()) {
        _quotes[static_cast<std::size_t>(*found)] = quote;
        return;
    }
    _index.insert(quote.code, size());
    _quotes.push_back(quote);
}

void QuoteSnapshot::remove(const QString& code) {
    auto found = _index.constFind(code);
    if (found == _index.cend()) {
        return;
    }
    _quotes.erase(_quotes.begin() + *found);
    _index.clear();
    for (qsizetype i = 0; i < size(); ++i) {
        _index.insert(_quotes[static_cast<std::size_t>(i)].code, i);
    }
}

const Quote* QuoteSnapshot::find(const QString& code) const {
    auto found = _index.constFind(code);
    return found == _index.cend() ? nullptr : &_quotes[static_cast<std::size_t>(*found)];
}

QStringList QuoteSnapshot::codes() const {
    QStringList codes;
    codes.reserve(size());
    for (const Quote& quote : _quotes) {
        codes.append(quote.code);
    }
    return codes;
}

QuoteSnapshot parse_quotes(QStringView text) {
    QuoteSnapshot result;
    const QStringView opening = u"v_";
    qsizetype from = 0;
    // Position of the next '"' at or after a point; one forward scan keeps parsing linear.
    qsizetype next_quote_mark = -1;
    while ((from = text.indexOf(opening, from)) >= 0) {
        qsizetype code_at = from + 2;
        // Hong Kong's real-time entries are named "r_hk00700"; the quote is kept as "hk00700".
        if (text.sliced(code_at).startsWith(u"r_hk")) {
            code_at += 2;
        }
        const qsizetype code_length = market_code_length_at(text, code_at);
        const qsizetype body_at = code_at + code_length + 2;  // the code, '=' and '"'
        if (code_length == 0 || body_at > text.size() || text[body_at - 1] != u'"') {
            from += 1;
            continue;
        }
        if (next_quote_mark < body_at) {
            next_quote_mark = text.indexOf(u'"', body_at);
        }
        if (next_quote_mark < 0) {
            break;  // no closing quote anywhere after this point: nothing more can match
        }
        const QStringView body = text.sliced(body_at, next_quote_mark - body_at);
        from = next_quote_mark + 1;
        std::array<QStringView, MIN_FIELDS> fields;
        if (!split_leading_fields(body, fields)) {
            continue;
        }
        Quote quote;
        quote.code = text.sliced(code_at, code_length).toString();
        quote.name = without_layout_controls(fields[IDX_NAME].toString()).trimmed();
        quote.price = fields[IDX_PRICE].trimmed().toString();
        quote.prev_close = fields[IDX_PREV_CLOSE].trimmed().toString();
        quote.open = fields[IDX_OPEN].trimmed().toString();
        quote.time = fields[IDX_TIME].trimmed().toString();
        quote.change = fields[IDX_CHANGE].trimmed().toString();
        quote.change_pct = fields[IDX_CHANGE_PCT].trimmed().toString();
        result.insert(quote);
    }
    return result;
}

bool names_unknown_code(QStringView text) {
    return text.contains(u"v_pv_none_match=\"");
}
