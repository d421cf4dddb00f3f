#include <QRegularExpression>

#include "fuzz_support.h"
#include "market/codes.h"
#include "market/gbk.h"
#include "market/price_text.h"
#include "market/second_source_quote.h"

// A second-source reply body as it comes off the network: decoded as GBK, then parsed. Every
// quote is keyed by a well-formed market code, and its prices, change and percent are plain
// decimals with the first source's decimals for the code, the price never below zero.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QRegularExpression percent_form(QStringLiteral("^-?[0-9]+\\.[0-9]{2}$"));
    const QString text = decode_gbk(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QuoteSnapshot quotes = parse_second_source_quotes(text);
    // A usable entry takes at least hq_str_xx000000="" and 18 separators.
    FUZZ_CHECK(quotes.size() * 36 <= text.size());
    for (const Quote& quote : quotes) {
        FUZZ_CHECK(is_market_code(quote.code));
        FUZZ_CHECK(quotes.find(quote.code) == &quote);
        FUZZ_CHECK(quote.name == quote.name.trimmed());
        FUZZ_CHECK(!quote.price.startsWith(u'-'));
        const int decimals = price_decimals(quote.code, quote.price);
        for (const QString* number : {&quote.price, &quote.prev_close, &quote.change}) {
            const std::optional<qint64> scaled = scaled_decimal(*number, decimals);
            FUZZ_CHECK(scaled && decimal_text(*scaled, decimals) == *number);
        }
        // A percent may run to more whole digits than a price: checked by its form alone.
        FUZZ_CHECK(percent_form.match(quote.change_pct).hasMatch());
        for (const QString& name : FIELD_ORDER) {
            (void)quote.field(name);
        }
    }
    return 0;
}
