#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Stock numbers and the market codes the quote provider uses: "sh600577" on the mainland
// exchanges, "hk00700" in Hong Kong, "usAAPL" in the US.

// Mainland market prefixes in their fallback order.
inline const QStringList MARKET_PREFIXES = {"sh", "sz", "bj"};
inline constexpr char HONG_KONG_PREFIX[] = "hk";
inline constexpr char US_PREFIX[] = "us";
inline constexpr qsizetype HONG_KONG_DIGITS = 5;
inline constexpr qsizetype MAX_TICKER_CHARS = 10;

// The digits 0 to 9 and no other: codes and the providers' numbers are written in these alone.
inline bool is_ascii_digit(QChar ch) {
    return ch >= u'0' && ch <= u'9';
}

// The markets by the clock they trade on.
enum class Market { China, HongKong, US };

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
// The code as users know it: "600577", "00700", "AAPL".
QString strip_prefix(const QString& code);
// A mainland prefix and six ASCII digits, "hk" and five ASCII digits, or "us" and an upper-case
// ticker, as the provider names an instrument.
bool is_market_code(const QString& text);
std::optional<Market> market_of(const QString& code);
// Shanghai's B shares (900xxx) and Shenzhen's (200xxx), traded in foreign currency.
bool is_b_share(const QString& code);
// Hong Kong's RMB counters (8xxxx), traded in yuan.
bool is_rmb_counter(const QString& code);
// A short name of the code's exchange for telling apart answers to one number.
QString exchange_name(const QString& code);
QString with_prefix(const QString& number, const QString& market = {});

// The market codes the user's input may stand for, the most likely first; empty when it stands
// for none. A typed market prefix is honoured; one to five digits are a Hong Kong code; a ticker
// (letters, digits and dots, starting with a letter) is a US code; else the first six digits
// go to the mainland markets as `candidates` orders them.
QStringList lookup_codes(const QString& text);
// The name under which the provider is asked for a code: Hong Kong in its real-time form
// ("r_hk00700"), the plain one being 15 minutes late.
QString request_name(const QString& code);
// The name under which the second source is asked for a code: mainland codes as they are,
// Hong Kong as "rt_hk00700", the US as "gb_aapl".
QString second_source_name(const QString& code);
// The market code a second-source entry name stands for; none for any other name.
std::optional<QString> code_of_second_source_name(QStringView name);
