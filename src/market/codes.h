#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Stock numbers and the market codes the quote provider uses ("sh600577").

// Market prefixes in their fallback order.
inline const QStringList MARKET_PREFIXES = {"sh", "sz", "bj"};

struct MarketRule {
    QStringList leading_digits;
    QString market;
};
// Preferred market by the first two digits of a number, tried in order.
extern const std::vector<MarketRule> RULE_TABLE;

// The first run of six digits in the user's input. Full-width digits from a Chinese input
// method count and come back as ASCII digits; other non-ASCII digits do not count.
std::optional<QString> extract_digits(const QString& text);
std::optional<QString> rule_market(const QString& number);
QStringList candidates(const QString& number);
std::optional<QString> pick(const QString& number, const QStringList& available);
QString strip_prefix(const QString& code);
// A market prefix followed by exactly six ASCII digits, as the provider names an instrument.
bool is_market_code(const QString& text);
QString with_prefix(const QString& number, const QString& market = {});
