#include <QGuiApplication>

#include "fuzz_support.h"
#include "platform/hotkey.h"
#include "platform/linux/hotkey_keys.h"
#include "platform/win/hotkey_keys.h"

namespace {

void check(const QString& text) {
    const auto combination = parse_hotkey(text);
    if (!combination) {
        return;
    }
    // At least one of Ctrl, Alt, Shift and Win, nothing else but the keypad flag, and a key
    // of every backend's table.
    const Qt::KeyboardModifiers hotkey_modifiers =
        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
    FUZZ_CHECK(combination->keyboardModifiers() & hotkey_modifiers);
    FUZZ_CHECK((combination->keyboardModifiers() & ~(hotkey_modifiers | Qt::KeypadModifier)) ==
               Qt::KeyboardModifiers());
    FUZZ_CHECK(win_hotkey::registration_of(*combination).has_value());
    FUZZ_CHECK(x11_hotkey::keysym_of(*combination).has_value());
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
