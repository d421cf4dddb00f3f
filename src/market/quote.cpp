/*
 * Turns quotes into cell texts and keeps them in a snapshot. Quote::field picks the raw text, adds
 * a plus sign to gains and cuts the result to the display limit. QuoteSnapshot stores quotes in a
 * vector for their order and a hash from code to position for lookup, and both must change
 * together.
 */
#include "market/quote.h"

#include <optional>

#include "market/codes.h"

namespace {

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
            // A second point ends up here too, as do exponents and spaces; signed_text then tries
            // the general parser.
            return std::nullopt;
        }
    }
    // Catches texts without a digit, such as "-" or ".", which the loop lets through.
    if (!digits) {
        return std::nullopt;
    }
    // Zero counts as not above zero however it is written, so "0.00" and "-0.00" get no plus.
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
    // Names without a branch above, today_pl and position_pl among them, give an empty text.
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
    // Leaves one place for the ellipsis, so the result never exceeds the limit: at a limit of 10,
    // a text of 11 units keeps 9, or 8 if the ninth is the first half of a pair. Sizes are UTF-16
    // units, and the limit must be at least 2 for the look at keep - 1.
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
    // An unknown name gives an empty label.
    return labels.value(field_name);
}

void QuoteSnapshot::insert(const Quote& quote) {
    if (auto found = _index.constFind(quote.code); found != _index.cend()) {
        // A known code is replaced in place, so a refresh doesn't move its row in the order.
        _quotes[static_cast<std::size_t>(*found)] = quote;
        return;
    }
    // Must run before push_back, while size() is still the position the new quote will take.
    _index.insert(quote.code, size());
    _quotes.push_back(quote);
}

void QuoteSnapshot::remove(const QString& code) {
    auto found = _index.constFind(code);
    if (found == _index.cend()) {
        return;
    }
    // Reads the position from `found` before the index is cleared, which ends the iterator's
    // validity.
    _quotes.erase(_quotes.begin() + *found);
    _index.clear();
    // Erasing moves every later quote down by one: without the second of three, the third goes
    // from position 2 to 1. The index is therefore rebuilt whole.
    for (qsizetype i = 0; i < size(); ++i) {
        _index.insert(_quotes[static_cast<std::size_t>(i)].code, i);
    }
}

// The pointer leads into the vector, so use it before the next insert or remove, which may move
// the quotes. A code not in the snapshot gives nullptr.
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
