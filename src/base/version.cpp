/*
 * Compares versions as lists of digit strings, so a number of any length is handled without
 * overflow. is_newer parses both texts, pads the shorter list with zeros and lets the first
 * differing number decide.
 */
#include "base/version.h"

#include <QList>
#include <algorithm>

namespace {

// Characters other than digits are skipped rather than ending the number: "1rc2" gives "12", and
// "beta" or an empty piece gives "0".
std::string digits_of(QStringView piece) {
    std::string digits;
    for (QChar ch : piece) {
        if (ch >= u'0' && ch <= u'9') {
            if (digits.empty() && ch == u'0') {
                continue;  // leading zero
            }
            digits.push_back(static_cast<char>(ch.unicode()));
        }
    }
    return digits.empty() ? std::string("0") : digits;
}

// Length decides first, which is right only because digits_of removed leading zeros: "10" beats
// "9" although it sorts before it as text.
int compare_numbers(const std::string& left, const std::string& right) {
    if (left.size() != right.size()) {
        return left.size() < right.size() ? -1 : 1;
    }
    return left.compare(right);
}

}  // namespace

VersionTuple parse_version(const QString& text) {
    QStringView rest = QStringView(text).trimmed();
    while (!rest.isEmpty() && (rest.front() == u'v' || rest.front() == u'V')) {
        rest = rest.mid(1);
    }
    VersionTuple numbers;
    for (QStringView piece : rest.split(u'.')) {
        numbers.push_back(digits_of(piece));
    }
    return numbers;
}

bool is_newer(const QString& server_version, const QString& local_version) {
    VersionTuple server = parse_version(server_version);
    bool all_zero = std::all_of(server.begin(), server.end(),
                                [](const std::string& number) { return number == "0"; });
    if (all_zero) {
        return false;
    }
    VersionTuple local = parse_version(local_version);
    const std::size_t length = std::max(server.size(), local.size());
    // With padding, "1.2" and "1.2.0" are equal, so neither is newer.
    server.resize(length, "0");
    local.resize(length, "0");
    for (std::size_t i = 0; i < length; ++i) {
        const int order = compare_numbers(server[i], local[i]);
        if (order != 0) {
            return order > 0;
        }
    }
    return false;
}
