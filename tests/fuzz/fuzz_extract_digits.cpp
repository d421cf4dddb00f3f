/*
 * Feeds arbitrary text to extract_digits and checks that a returned number is six ASCII digits
 * that candidates and strip_prefix carry through unchanged.
 */
#include "fuzz_support.h"
#include "market/codes.h"

namespace {

void check(const QString& text) {
    const auto digits = extract_digits(text);
    if (!digits) {
        return;
    }
    FUZZ_CHECK(digits->size() == 6);
    for (QChar ch : *digits) {
        FUZZ_CHECK(ch >= u'0' && ch <= u'9');
    }
    // The number leads to three distinct market codes, the rule market first.
    QStringList codes = candidates(*digits);
    // removeDuplicates returns how many entries it dropped, so 0 means the codes are distinct.
    FUZZ_CHECK(codes.size() == 3 && codes.removeDuplicates() == 0);
    for (const QString& code : codes) {
        FUZZ_CHECK(strip_prefix(code) == *digits);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [utf8, utf16] = texts_from_bytes(data, size);
    check(utf8);
    check(utf16);
    return 0;
}
