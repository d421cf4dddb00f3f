/*
 * Turns the bytes of a configuration file into a complete document and keeps copies of files that
 * cannot be one. document_from_bytes rejects by size and byte-order mark, rewrites numbers too
 * large for a double, parses with a depth limit, lays the result over DEFAULT_CONFIG and brings
 * known numbers into range. A failure on this path yields no document rather than a partial one.
 * keep_damaged_copy works on paths alone and does not depend on the parsing.
 */
#include "config/document_reader.h"

#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "config/atomic_writer.h"
#include "config/file_error_text.h"
#include "config/key_table.h"
#include "config/regular_file.h"

namespace {

// Starts from the defaults, so their members keep their order and unknown ones follow. Only two
// objects are merged member by member; an array, a scalar or a null in the file replaces the
// default whole, even when its type differs.
Json merge(const Json& defaults, const Json& loaded) {
    Json result = defaults;
    for (const auto& [key, value] : loaded.items()) {
        auto existing = result.find(key);
        if (existing == result.end()) {
            result[key] = value;
        } else if (existing->is_object() && value.is_object()) {
            *existing = merge(*existing, value);
        } else {
            *existing = value;
        }
    }
    return result;
}

bool starts_with_byte_order_mark(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF");
}

bool is_number_character(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A number token that no double holds: whether it is too large rather than too small.
bool beyond_largest(std::string_view token) {
    if (token.starts_with('-')) {
        token.remove_prefix(1);
    }
    // What counts is the power of ten of the first non-zero digit, compared with 0; that is enough
    // because the caller asks only about tokens already out of range. 12e400 gives 2 - 1 + 400 =
    // 401, too large; 0.001e-400 gives -400 - 2 - 1 = -403, too small.
    const std::size_t mark = token.find_first_of("eE");
    long long exponent = 0;
    if (mark != std::string_view::npos) {
        std::string_view digits = token.substr(mark + 1);
        const bool negative = digits.starts_with('-');
        if (negative || digits.starts_with('+')) {
            digits.remove_prefix(1);
        }
        for (const char digit : digits) {
            // The cap keeps a long run of exponent digits from overflowing the integer.
            exponent = std::min(exponent * 10 + (digit - '0'), 1'000'000'000LL);
        }
        exponent = negative ? -exponent : exponent;
        token = token.substr(0, mark);
    }
    const std::size_t point = token.find('.');
    std::string_view whole = token.substr(0, point);
    // find_first_not_of gives npos for a run of zeros alone, so the size bounds what is removed.
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    if (!whole.empty()) {
        return static_cast<long long>(whole.size()) - 1 + exponent >= 0;
    }
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : token.substr(point + 1);
    const auto zeros =
        static_cast<long long>(std::min(fraction.find_first_not_of('0'), fraction.size()));
    return exponent - zeros - 1 >= 0;
}

// A number beyond the range of a double makes the JSON reader refuse the whole file; written
// as the largest finite value of its sign instead, it costs the user nothing else.
QByteArray cap_overflowing_numbers(const QByteArray& text) {
    QByteArray result;
    qsizetype copied = 0;
    bool in_string = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (in_string) {
            if (c == '\\') {
                // Skips the escaped character, so that an escaped quote does not end the string.
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && is_number_character(text.at(end))) {
            ++end;
        }
        const std::string_view token(text.constData() + i, static_cast<std::size_t>(end - i));
        double value = 0;
        const auto parsed = std::from_chars(token.data(), token.data() + token.size(), value);
        if (parsed.ec == std::errc::result_out_of_range && beyond_largest(token)) {
            result.append(text.constData() + copied, i - copied);
            result.append(c == '-' ? "-1.7976931348623157e308" : "1.7976931348623157e308");
            copied = end;
        }
        // The loop's own step then lands on the first character after the token.
        i = end - 1;
    }
    if (copied == 0) {
        return text;
    }
    result.append(text.constData() + copied, text.size() - copied);
    return result;
}

// The bytes' JSON, or none when they break one of the limits.
std::optional<Json> parse_document(const QByteArray& bytes) {
    // The JSON reader would skip a byte-order mark by itself, hence the explicit test.
    if (bytes.size() > CONFIG_MAX_BYTES || starts_with_byte_order_mark(bytes)) {
        return std::nullopt;
    }
    const QByteArray text = cap_overflowing_numbers(bytes);
    // The reader itself keeps its own stack, so depth costs it no recursion; the limit keeps
    // every later walk over the document (merge, save) shallow.
    bool too_deep = false;
    const Json::parser_callback_t limit_depth = [&too_deep](int depth, Json::parse_event_t event,
                                                            Json&) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        // The outermost value opens at depth 0, so 64 nested levels pass and the 65th is refused.
        // Returning false only drops that value while parsing goes on, so too_deep has to carry
        // the verdict out.
        if (opens && depth >= CONFIG_MAX_DEPTH) {
            too_deep = true;
            return false;
        }
        return true;
    };
    Json parsed = Json::parse(text.begin(), text.end(), limit_depth, false);
    if (too_deep || parsed.is_discarded()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

std::optional<QByteArray> read_document_bytes(const QString& path) {
    // The extra byte lets parse_document tell a file that is too large from one of exactly the
    // limit.
    return read_regular_file(path, CONFIG_MAX_BYTES + 1);
}

std::optional<Json> document_from_bytes(const QByteArray& bytes) {
    const std::optional<Json> parsed = parse_document(bytes);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    return document_over_defaults(*parsed);
}

Json document_over_defaults(const Json& written) {
    Json document = merge(DEFAULT_CONFIG, written);
    bring_into_range(document);
    return document;
}

std::optional<QString> keep_damaged_copy(const QString& path) {
    const QString newest = path + QStringLiteral(".bad");
    const auto copy_of_age = [&newest](int age) {
        return age == 0 ? newest : newest + QLatin1Char('.') + QString::number(age);
    };
    // Each earlier copy moves one place on, the oldest giving way. A folder in the way is not
    // the program's to move.
    for (int age = KEPT_DAMAGED_COPIES - 2; age >= 0; --age) {
        // Going from age 3 down to 0 means no copy is overwritten before it has moved: .bad.3
        // replaces .bad.4, then .bad.2 becomes .bad.3, and at last .bad becomes .bad.1.
        const QFileInfo earlier(copy_of_age(age));
        // exists() follows a link, so a dangling one needs the second test.
        if (!earlier.exists() && !earlier.isSymLink()) {
            continue;
        }
        if (earlier.isDir()) {
            return file_error_text(std::make_error_code(std::errc::is_a_directory));
        }
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(earlier.filePath().toStdU16String()),
                                std::filesystem::path(copy_of_age(age + 1).toStdU16String()),
                                error);
        if (error) {
            return file_error_text(error);
        }
    }
    return copy_file_atomically(path, newest);
}
