#include <QGuiApplication>

#include "core/hotkey.h"
#include "fuzz_support.h"

namespace {

bool supported_virtual_key(unsigned key) {
    static const unsigned punctuation[] = {0xC0, 0xBD, 0xBB, 0xDB, 0xDD, 0xDC,
                                           0xBA, 0xDE, 0xBC, 0xBE, 0xBF, 0x20};
    for (unsigned entry : punctuation) {
        if (key == entry) {
            return true;
        }
    }
    // Letters, digits, F1–F24, and the keypad's digits and operators (no separator key).
    const bool keypad = key >= 0x60 && key <= 0x6F && key != 0x6C;
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') ||
           (key >= 0x70 && key <= 0x87) || keypad;
}

void check(const QString& text) {
    const auto combination = parse_hotkey(text);
    if (!combination) {
        return;
    }
    // At least one of Ctrl, Alt, Shift and Win, nothing else, and a key of the mapping table.
    FUZZ_CHECK(combination->modifiers != 0);
    FUZZ_CHECK((combination->modifiers &
                ~(MOD_ALT_FLAG | MOD_CONTROL_FLAG | MOD_SHIFT_FLAG | MOD_WIN_FLAG)) == 0);
    FUZZ_CHECK(supported_virtual_key(combination->virtual_key));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Key names are read through the GUI's key-sequence parser. Its own arguments, so that
    // the toolkit takes none of the fuzzer's.
    static int argc = 1;
    static char name[] = "fuzz_parse_hotkey";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [utf8, utf16] = texts_from_bytes(data, size);
    check(utf8);
    check(utf16);
    return 0;
}
