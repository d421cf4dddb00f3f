#include <QRegularExpression>

#include "fuzz_support.h"
#include "market/codes.h"
#include "market/first_source_quote.h"
#include "market/gbk.h"

// A reply body as it comes off the network: decoded as GBK, then parsed. Decoding never
// fails, and every quote the parser gives is keyed by a well-formed code: two lower-case letters
// and six digits, "hk" and five digits, or "us" and a ticker; its price never reads below zero.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QRegularExpression well_formed(
        QStringLiteral("^(?:[a-z]{2}[0-9]{6}|hk[0-9]{5}|us[A-Z][A-Z0-9.]{0,9})$"));
    const QString text = decode_gbk(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QuoteSnapshot quotes = parse_quotes(text);
    // A usable entry takes at least v_usA="" and 32 separators.
    FUZZ_CHECK(quotes.size() * 40 <= text.size());
    for (const Quote& quote : quotes) {
        FUZZ_CHECK(well_formed.match(quote.code).hasMatch());
        FUZZ_CHECK(quotes.find(quote.code) == &quote);
        FUZZ_CHECK(quote.price == quote.price.trimmed() && quote.name == quote.name.trimmed());
        bool number = false;
        FUZZ_CHECK(!(quote.price.toDouble(&number) < 0 && number));
        for (const QString& name : FIELD_ORDER) {
            (void)quote.field(name);
        }
        // Only the markets the program knows lose their prefix on display.
        FUZZ_CHECK(quote.field(QStringLiteral("code")) ==
                   (is_market_code(quote.code) ? quote.code.mid(2) : quote.code));
    }
    return 0;
}
