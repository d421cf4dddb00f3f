/*
 * Translates between what a user types, the market codes the program keeps and the names two quote
 * sources use. Typed text becomes a list of possible codes, ordered by likelihood, which
 * is_market_code defines the exact form of; market_of builds on that check, and the B-share,
 * yuan-counter and source-name functions build on market_of. Apart from constant tables there is
 * no state, so the functions can be called in any order.
 */
#include "market/codes.h"

#include <QHash>
#include <algorithm>

const std::vector<MarketRule> RULE_TABLE = {
    {{"60", "68", "90"}, "sh"},
    {{"00", "30", "20"}, "sz"},
    {{"43", "83", "87", "88", "92"}, "bj"},
};

namespace {

// The ASCII digit a character stands for, or none.
std::optional<char16_t> ascii_digit(QChar ch) {
    if (is_ascii_digit(ch)) {
        return ch.unicode();
    }
    if (ch >= u'\uFF10' && ch <= u'\uFF19') {  // full-width ０ to ９
        // The offset from full-width zero carries over: U+FF15 is 5 past U+FF10 and gives '5'.
        return static_cast<char16_t>(u'0' + (ch.unicode() - 0xFF10));
    }
    return std::nullopt;
}

bool is_ascii_letter(QChar ch) {
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
}

bool all_ascii_digits(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), is_ascii_digit);
}

// A US ticker in any case: "AAPL", "brk.b".
bool is_ticker(QStringView text) {
    // The emptiness test has to come first, since front() needs at least one character.
    return !text.isEmpty() && text.size() <= MAX_TICKER_CHARS && is_ascii_letter(text.front()) &&
           std::all_of(text.begin(), text.end(), [](QChar ch) {
               return is_ascii_letter(ch) || is_ascii_digit(ch) || ch == u'.';
           });
}

// The text with full-width digits from a Chinese input method read as ASCII digits.
QString with_ascii_digits(QStringView text) {
    QString result;
    result.reserve(text.size());
    for (QChar ch : text) {
        result.append(QChar(ascii_digit(ch).value_or(ch.unicode())));
    }
    return result;
}

QString hong_kong_code(QStringView digits) {
    // Pads on the left with zeros, "700" giving "hk00700". Longer text would pass through uncut,
    // so callers check is_hong_kong_number first.
    return QLatin1String(HONG_KONG_PREFIX) +
           digits.toString().rightJustified(HONG_KONG_DIGITS, QLatin1Char('0'));
}

bool is_hong_kong_number(QStringView text) {
    return text.size() <= HONG_KONG_DIGITS && all_ascii_digits(text);
}

}  // namespace

std::optional<QString> extract_digits(const QString& text) {
    QString run;
    for (QChar ch : QStringView(text).trimmed()) {
        if (auto digit = ascii_digit(ch)) {
            run.append(QChar(*digit));
            // Stops at the sixth digit, so "6005771" gives "600577". Any other character restarts
            // the run: "600 577" gives none.
            if (run.size() == 6) {
                return run;
            }
        } else {
            run.clear();
        }
    }
    return std::nullopt;
}

std::optional<QString> rule_market(const QString& number) {
    for (const MarketRule& rule : RULE_TABLE) {
        for (const QString& leading : rule.leading_digits) {
            if (number.startsWith(leading)) {
                return rule.market;
            }
        }
    }
    return std::nullopt;
}

// The rule's market leads and the others follow in fallback order, without repeats: "000001" gives
// sz000001, sh000001, bj000001. A number no rule matches, such as "123456", starts with sh.
QStringList candidates(const QString& number) {
    QStringList order;
    if (auto preferred = rule_market(number)) {
        order.append(*preferred);
    }
    for (const QString& prefix : MARKET_PREFIXES) {
        if (!order.contains(prefix)) {
            order.append(prefix);
        }
    }
    QStringList codes;
    for (const QString& prefix : order) {
        codes.append(prefix + number);
    }
    return codes;
}

// The order of the candidates decides, not that of `available`: with both sh000001 and sz000001 on
// offer, "000001" picks sz000001.
std::optional<QString> pick(const QString& number, const QStringList& available) {
    for (const QString& code : candidates(number)) {
        if (available.contains(code)) {
            return code;
        }
    }
    return std::nullopt;
}

QString strip_prefix(const QString& code) {
    // Text longer than six characters with a mainland prefix loses it even when the rest is no
    // valid number. Hong Kong and US codes must be complete, so a bare ticker such as "usb" stays
    // whole.
    if ((code.size() > 6 && MARKET_PREFIXES.contains(code.left(2))) || is_market_code(code)) {
        return code.mid(2);
    }
    return code;
}

bool is_market_code(const QString& text) {
    // Text shorter than two characters leaves an empty rest, which fails each check below.
    const QStringView rest = QStringView(text).mid(2);
    if (MARKET_PREFIXES.contains(text.left(2))) {
        return rest.size() == 6 && all_ascii_digits(rest);
    }
    if (text.startsWith(QLatin1String(HONG_KONG_PREFIX))) {
        return rest.size() == HONG_KONG_DIGITS && all_ascii_digits(rest);
    }
    if (text.startsWith(QLatin1String(US_PREFIX))) {
        // Upper-casing must change nothing: "usBRK.B" passes and "usbrk.b" does not, so a ticker
        // has a single spelling as a code.
        return is_ticker(rest) && rest.toString() == rest.toString().toUpper();
    }
    return false;
}

std::optional<Market> market_of(const QString& code) {
    if (!is_market_code(code)) {
        return std::nullopt;
    }
    if (code.startsWith(QLatin1String(HONG_KONG_PREFIX))) {
        return Market::HongKong;
    }
    if (code.startsWith(QLatin1String(US_PREFIX))) {
        return Market::US;
    }
    // With the form checked and hk and us ruled out, a mainland prefix is what remains.
    return Market::China;
}

bool is_b_share(const QString& code) {
    // The market test also demands the full form, so a fragment like "sh900" is not a B share.
    return market_of(code) == Market::China &&
           (code.startsWith(u"sh900") || code.startsWith(u"sz200"));
}

bool is_rmb_counter(const QString& code) {
    return market_of(code) == Market::HongKong && code.startsWith(u"hk8");
}

QString exchange_name(const QString& code) {
    static const QHash<QString, QString> names = {
        {"sh", QStringLiteral("上海")}, {"sz", QStringLiteral("深圳")},
        {"bj", QStringLiteral("北京")}, {"hk", QStringLiteral("香港")},
        {"us", QStringLiteral("美国")},
    };
    return is_market_code(code) ? names.value(code.left(2)) : QString();
}

QStringList lookup_codes(const QString& text) {
    const QString typed = with_ascii_digits(QStringView(text).trimmed());
    const QString lower = typed.toLower();
    const QStringView rest = QStringView(typed).mid(2);
    // The prefix is matched in any case, so "SH600577" gives "sh600577" alone, with no other
    // market tried.
    if (MARKET_PREFIXES.contains(lower.left(2)) && rest.size() == 6 && all_ascii_digits(rest)) {
        return {lower};
    }
    if (lower.startsWith(QLatin1String(HONG_KONG_PREFIX)) && is_hong_kong_number(rest)) {
        return {hong_kong_code(rest)};
    }
    // Up to five digits land here, "700" giving "hk00700"; six digits fall through to the mainland
    // lookup at the end.
    if (is_hong_kong_number(typed)) {
        return {hong_kong_code(typed)};
    }
    QStringList codes;
    // "usB" and the ticker "USB" both answer to "USB": both are asked, the prefix's reading first.
    if (lower.startsWith(QLatin1String(US_PREFIX)) && is_ticker(rest)) {
        codes.append(QLatin1String(US_PREFIX) + rest.toString().toUpper());
    }
    // "usaapl" yields usAAPL and then usUSAAPL. The second always has the longer ticker, so the
    // two cannot be duplicates.
    if (is_ticker(typed)) {
        codes.append(QLatin1String(US_PREFIX) + typed.toUpper());
    }
    if (!codes.isEmpty()) {
        return codes;
    }
    // Reached only by text that is no ticker, such as "600577.SH", which starts with a digit; its
    // six digits are then tried on each mainland market.
    if (const std::optional<QString> number = extract_digits(typed)) {
        return candidates(*number);
    }
    return {};
}

QString request_name(const QString& code) {
    return market_of(code) == Market::HongKong ? QStringLiteral("r_") + code : code;
}

QString with_prefix(const QString& number, const QString& market) {
    if (!market.isEmpty()) {
        return market + number;
    }
    // Without a given market the rules choose, and a number they do not cover falls back to sh.
    return rule_market(number).value_or(QStringLiteral("sh")) + number;
}

namespace {
constexpr QStringView SECOND_HONG_KONG_PREFIX = u"rt_hk";
constexpr QStringView SECOND_US_PREFIX = u"gb_";
}  // namespace

QString second_source_name(const QString& code) {
    // A string that is no market code is treated like a mainland one and comes back unchanged.
    switch (market_of(code).value_or(Market::China)) {
        case Market::HongKong:
            return SECOND_HONG_KONG_PREFIX.toString() + code.mid(2);
        case Market::US:
            return SECOND_US_PREFIX.toString() + code.mid(2).toLower();
        case Market::China:
            break;
    }
    return code;
}

std::optional<QString> code_of_second_source_name(QStringView name) {
    QString code;
    if (name.startsWith(SECOND_HONG_KONG_PREFIX)) {
        code =
            QLatin1String(HONG_KONG_PREFIX) + name.mid(SECOND_HONG_KONG_PREFIX.size()).toString();
    } else if (name.startsWith(SECOND_US_PREFIX)) {
        const QStringView ticker = name.mid(SECOND_US_PREFIX.size());
        // The second source names tickers in lower case only.
        if (ticker.toString() != ticker.toString().toLower()) {
            return std::nullopt;
        }
        code = QLatin1String(US_PREFIX) + ticker.toString().toUpper();
    } else if (market_of(name.toString()) == Market::China) {
        // Plain "hk00700" is the second source's late form, never asked for.
        code = name.toString();
    }
    // One final check covers all branches: "rt_hk700" becomes "hk700" and fails for want of five
    // digits, and an unrecognised name leaves `code` empty, which fails too.
    return is_market_code(code) ? std::optional<QString>(code) : std::nullopt;
}
