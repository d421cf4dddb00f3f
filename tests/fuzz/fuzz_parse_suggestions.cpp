#include <QSet>

#include "fuzz_support.h"
#include "market/codes.h"
#include "market/gbk.h"
#include "market/name_text.h"
#include "market/suggestion.h"

// A suggestion reply body as it comes off the network, decoded as GBK (the first source's
// ASCII alike), then read in either source's form. Every suggestion has a well-formed market
// code of its own, a kind the program names and a name of whole characters without layout
// controls; a reply never gives more than ten.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QSet<QString> kinds = {"沪A", "深A", "北A", "指数", "ETF", "港股", "美股", "债券"};
    const QString text = decode_gbk(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const auto parse : {parse_first_source_suggestions, parse_second_source_suggestions}) {
        const std::optional<QList<Suggestion>> suggestions = parse(text);
        if (!suggestions) {
            continue;
        }
        FUZZ_CHECK(suggestions->size() <= MAX_SUGGESTIONS);
        QSet<QString> codes;
        for (const Suggestion& suggestion : *suggestions) {
            FUZZ_CHECK(is_market_code(suggestion.code));
            FUZZ_CHECK(!codes.contains(suggestion.code));
            codes.insert(suggestion.code);
            FUZZ_CHECK(kinds.contains(suggestion.kind));
            FUZZ_CHECK(suggestion.name == suggestion.name.trimmed());
            FUZZ_CHECK(suggestion.name == without_layout_controls(suggestion.name));
            FUZZ_CHECK(suggestion.name.isValidUtf16());
        }
    }
    return 0;
}
