#include <QRegularExpression>

#include "fuzz_support.h"
#include "market/codes.h"
#include "market/gbk.h"
#include "market/quote.h"

// A reply body as it comes off the network: decoded as GBK, then parsed. Decoding never
// fails, and every quote the parser gives is keyed by a well-formed market code.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QRegularExpression market_code(QStringLiteral("^[a-z]{2}[0-9]{6}$"));
    const QString text = decode_gbk(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QuoteSnapshot quotes = parse_quotes(text);
    // A usable entry takes at least v_xx000000="" and 32 separators.
    FUZZ_CHECK(quotes.size() * 45 <= text.size());
    for (const Quote& quote : quotes) {
        FUZZ_CHECK(market_code.match(quote.code).hasMatch());
        FUZZ_CHECK(quotes.find(quote.code) == &quote);
        FUZZ_CHECK(quote.price == quote.price.trimmed() && quote.name == quote.name.trimmed());
        for (const QString& name : FIELD_ORDER) {
            (void)quote.field(name);
        }
        // Only the three known markets lose their prefix on display.
        const bool known_market = MARKET_PREFIXES.contains(quote.code.left(2));
        FUZZ_CHECK(quote.field(QStringLiteral("code")) ==
                   (known_market ? quote.code.mid(2) : quote.code));
    }
    return 0;
}
