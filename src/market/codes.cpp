#include "market/codes.h"

#include <algorithm>

const std::vector<MarketRule> RULE_TABLE = {
    {{"60", "68", "90"}, "sh"},
    {{"00", "30", "20"}, "sz"},
    {{"43", "83", "87", "88", "92"}, "bj"},
};

namespace {

// The ASCII digit a character stands for, or none.
std::optional<char16_t> ascii_digit(QChar ch) {
    if (ch >= u'0' && ch <= u'9') {
        return ch.unicode();
    }
    if (ch >= u'\uFF10' && ch <= u'\uFF19') {  // full-width ０ to ９
        return static_cast<char16_t>(u'0' + (ch.unicode() - 0xFF10));
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> extract_digits(const QString& text) {
    QString run;
    for (QChar ch : QStringView(text).trimmed()) {
        if (auto digit = ascii_digit(ch)) {
            run.append(QChar(*digit));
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

std::optional<QString> pick(const QString& number, const QStringList& available) {
    for (const QString& code : candidates(number)) {
        if (available.contains(code)) {
            return code;
        }
    }
    return std::nullopt;
}

QString strip_prefix(const QString& code) {
    if (code.size() > 6 && MARKET_PREFIXES.contains(code.left(2))) {
        return code.mid(2);
    }
    return code;
}

bool is_market_code(const QString& text) {
    if (text.size() != 8 || !MARKET_PREFIXES.contains(text.left(2))) {
        return false;
    }
    return std::all_of(text.begin() + 2, text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString with_prefix(const QString& number, const QString& market) {
    if (!market.isEmpty()) {
        return market + number;
    }
    return rule_market(number).value_or(QStringLiteral("sh")) + number;
}
