#include "market/first_source_quote.h"

#include <algorithm>
#include <array>

#include "market/codes.h"
#include "market/name_text.h"

namespace {

constexpr int MIN_FIELDS = IDX_CHANGE_PCT + 1;

bool is_lower_ascii(QChar ch) {
    return ch >= u'a' && ch <= u'z';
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

// A price below zero is no price: shown and multiplied by shares it makes losses of nothing.
bool is_negative(QStringView number) {
    bool ok = false;
    return number.startsWith(u'-') && number.toDouble(&ok) < 0 && ok;
}

}  // namespace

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
        // A quote mark right after '=' opens a later entry: this one has lost its closing quote.
        if (next_quote_mark > body_at && text[next_quote_mark - 1] == u'=') {
            from = body_at;
            continue;
        }
        const QStringView body = text.sliced(body_at, next_quote_mark - body_at);
        from = next_quote_mark + 1;
        std::array<QStringView, MIN_FIELDS> fields;
        if (!split_leading_fields(body, fields) || is_negative(fields[IDX_PRICE].trimmed())) {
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
