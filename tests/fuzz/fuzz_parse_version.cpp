/*
 * Checks on arbitrary text that parse_version yields normalized decimal strings and that is_newer
 * contradicts itself neither on equal input nor when its sides are swapped.
 */
#include "base/version.h"
#include "fuzz_support.h"

namespace {

void check(const QString& text) {
    for (const std::string& number : parse_version(text)) {
        FUZZ_CHECK(!number.empty());
        FUZZ_CHECK(number.find_first_not_of("0123456789") == std::string::npos);
        // A zero stands alone as "0"; "07" would fail here.
        FUZZ_CHECK(number == "0" || number.front() != '0');
    }
    FUZZ_CHECK(!is_newer(text, text));
    // Never newer in both directions.
    FUZZ_CHECK(!(is_newer(text) && is_newer(QString::fromLatin1(APP_VERSION), text)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [utf8, utf16] = texts_from_bytes(data, size);
    check(utf8);
    check(utf16);
    return 0;
}
