#include "market/suggestion.h"

#include <QSet>
#include <QStringTokenizer>
#include <array>

#include "market/codes.h"
#include "market/name_text.h"

namespace {

const QString INDEX_KIND = QStringLiteral("指数");
const QString ETF_KIND = QStringLiteral("ETF");
const QString BOND_KIND = QStringLiteral("债券");
const QString HONG_KONG_KIND = QStringLiteral("港股");
const QString US_KIND = QStringLiteral("美股");

// The exchange suffixes of the first source's US codes ("aapl.oq"): NASDAQ, NYSE, NYSE American
// and the over-the-counter market.
const QSet<QString> US_EXCHANGE_SUFFIXES = {"oq", "n", "am", "ps"};

QString a_share_kind(QStringView market) {
    if (market == u"sh") {
        return QStringLiteral("沪A");
    }
    return market == u"sz" ? QStringLiteral("深A") : QStringLiteral("北A");
}

bool is_mainland(const QString& code) {
    return market_of(code) == Market::China;
}

// The text between `opening` and the next '"'; none when there is no such text.
std::optional<QStringView> quoted_after(QStringView text, QStringView opening) {
    const qsizetype at = text.indexOf(opening);
    if (at < 0) {
        return std::nullopt;
    }
    const qsizetype from = at + opening.size();
    const qsizetype end = text.indexOf(u'"', from);
    if (end < 0) {
        return std::nullopt;
    }
    return text.sliced(from, end - from);
}

// The first `N` fields of a record split by `separator`; false when it has fewer.
template <std::size_t N>
bool leading_fields(QStringView record, QChar separator, std::array<QStringView, N>& fields) {
    std::size_t count = 0;
    for (QStringView field : record.tokenize(separator)) {
        fields[count++] = field;
        if (count == N) {
            return true;
        }
    }
    return false;
}

// The code unit of the escape \uXXXX at text[at], or none when no such escape stands there.
std::optional<char16_t> escaped_unit(QStringView text, qsizetype at) {
    if (at + 6 > text.size() || text[at] != u'\\' || text[at + 1] != u'u') {
        return std::nullopt;
    }
    char16_t unit = 0;
    for (const QChar ch : text.sliced(at + 2, 4)) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(ch, 0, Qt::CaseInsensitive);
        if (digit < 0) {
            return std::nullopt;
        }
        unit = static_cast<char16_t>(unit * 16 + digit);
    }
    return unit;
}

// The text with its \uXXXX escapes read; a surrogate that is not half of a pair becomes U+FFFD.
QString unescaped(QStringView text) {
    QString units;
    units.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (const std::optional<char16_t> unit = escaped_unit(text, at)) {
            units.append(QChar(*unit));
            at += 5;
        } else {
            units.append(text[at]);
        }
    }
    QString result;
    result.reserve(units.size());
    for (qsizetype at = 0; at < units.size(); ++at) {
        const QChar unit = units[at];
        if (unit.isHighSurrogate() && at + 1 < units.size() && units[at + 1].isLowSurrogate()) {
            result.append(unit);
            result.append(units[++at]);
        } else {
            result.append(unit.isSurrogate() ? QChar(QChar::ReplacementCharacter) : unit);
        }
    }
    return result;
}

QString clean_name(const QString& name) {
    return without_layout_controls(name).trimmed();
}

// "aapl.oq" and "brk.b.n" as the quote sources' tickers, "AAPL" and "BRK.B".
QString us_ticker(QStringView code) {
    const qsizetype dot = code.lastIndexOf(u'.');
    if (dot >= 0 && US_EXCHANGE_SUFFIXES.contains(code.sliced(dot + 1).toString())) {
        code = code.first(dot);
    }
    return code.toString().toUpper();
}

std::optional<Suggestion> first_source_suggestion(QStringView market, QStringView code,
                                                  QStringView name, QStringView kind) {
    Suggestion suggestion{market.toString() + code.toString(), clean_name(unescaped(name)), {}};
    if (MARKET_PREFIXES.contains(market.toString())) {
        if (kind == u"GP-A" || kind.startsWith(u"GP-A-")) {  // board variants: KCB, CYB
            suggestion.kind = a_share_kind(market);
        } else if (kind == u"ZS") {
            suggestion.kind = INDEX_KIND;
        } else if (kind == u"ETF") {
            suggestion.kind = ETF_KIND;
        } else if (kind == u"ZQ") {
            suggestion.kind = BOND_KIND;
        }
    } else if (market == u"hk" && kind == u"GP") {
        suggestion.kind = HONG_KONG_KIND;
    } else if (market == u"us" && kind == u"GP") {
        suggestion.code = QLatin1String(US_PREFIX) + us_ticker(code);
        suggestion.kind = US_KIND;
    }
    if (suggestion.kind.isEmpty() || !is_market_code(suggestion.code)) {
        return std::nullopt;
    }
    return suggestion;
}

// Shanghai's 000xxx and Shenzhen's 399xxx are indices; 900xxx and 200xxx are B shares.
std::optional<QString> second_source_mainland_kind(const QString& code) {
    const QStringView number = QStringView(code).sliced(2);
    const QStringView market = QStringView(code).first(2);
    if ((market == u"sh" && number.startsWith(u"000")) ||
        (market == u"sz" && number.startsWith(u"399"))) {
        return INDEX_KIND;
    }
    if ((market == u"sh" && number.startsWith(u"900")) ||
        (market == u"sz" && number.startsWith(u"200"))) {
        return std::nullopt;
    }
    return a_share_kind(market);
}

// Types: 11 mainland stocks and indices, 203 exchange-traded funds, 31 Hong Kong, 41 the US.
std::optional<Suggestion> second_source_suggestion(QStringView name, QStringView type,
                                                   QStringView code, QStringView full_code) {
    Suggestion suggestion{{}, clean_name(name.toString()), {}};
    if (type == u"11" || type == u"203") {
        suggestion.code = full_code.toString();
        if (is_mainland(suggestion.code)) {
            suggestion.kind =
                type == u"203" ? ETF_KIND
                               : second_source_mainland_kind(suggestion.code).value_or(QString());
        }
    } else if (type == u"31") {
        suggestion.code = QLatin1String(HONG_KONG_PREFIX) + code.toString();
        suggestion.kind = HONG_KONG_KIND;
    } else if (type == u"41") {
        suggestion.code = QLatin1String(US_PREFIX) + full_code.toString().toUpper();
        suggestion.kind = US_KIND;
    }
    if (suggestion.kind.isEmpty() || !is_market_code(suggestion.code)) {
        return std::nullopt;
    }
    return suggestion;
}

// The suggestions of the records between `opening` and the next '"', each record read by
// `suggestion` from its first N fields; none when there is no such text.
template <std::size_t N, typename Read>
std::optional<QList<Suggestion>> read_records(QStringView text, QStringView opening,
                                              QChar record_separator, QChar field_separator,
                                              Read suggestion) {
    const std::optional<QStringView> body = quoted_after(text, opening);
    if (!body) {
        return std::nullopt;
    }
    QList<Suggestion> list;
    QSet<QString> codes;
    for (QStringView record : body->tokenize(record_separator, Qt::SkipEmptyParts)) {
        std::array<QStringView, N> fields;
        if (!leading_fields(record, field_separator, fields)) {
            continue;
        }
        std::optional<Suggestion> read = suggestion(fields);
        if (read && !codes.contains(read->code)) {
            codes.insert(read->code);
            list.append(std::move(*read));
        }
        if (list.size() == MAX_SUGGESTIONS) {
            break;
        }
    }
    return list;
}

}  // namespace

// "v_hint="N";", the reply for no match, is a record of too few fields.
std::optional<QList<Suggestion>> parse_first_source_suggestions(QStringView text) {
    return read_records<5>(text, u"v_hint=\"", u'^', u'~', [](const auto& fields) {
        return first_source_suggestion(fields[0], fields[1], fields[2], fields[4]);
    });
}

std::optional<QList<Suggestion>> parse_second_source_suggestions(QStringView text) {
    return read_records<4>(text, u"suggestvalue=\"", u';', u',', [](const auto& fields) {
        return second_source_suggestion(fields[0], fields[1], fields[2], fields[3]);
    });
}
