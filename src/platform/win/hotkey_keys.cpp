/*
 * Translates a Qt key combination into the numbers RegisterHotKey takes, and its error code into
 * text. The keypad flag picks one of two separate key lookups, and the modifiers are translated on
 * their own, so a combination is refused only because of its key. Nothing here calls the system or
 * keeps state.
 */
#include "platform/win/hotkey_keys.h"

#include <array>
#include <utility>

#include "platform/hotkey.h"

namespace win_hotkey {

namespace {

// Keys whose virtual key is not their Qt code. The tilde shares the grave-accent key.
constexpr std::array<std::pair<Qt::Key, unsigned>, 13> FIXED_KEYS{{
    {Qt::Key_QuoteLeft, 0xC0},     // VK_OEM_3
    {Qt::Key_AsciiTilde, 0xC0},    // VK_OEM_3
    {Qt::Key_Minus, 0xBD},         // VK_OEM_MINUS
    {Qt::Key_Equal, 0xBB},         // VK_OEM_PLUS
    {Qt::Key_BracketLeft, 0xDB},   // VK_OEM_4
    {Qt::Key_BracketRight, 0xDD},  // VK_OEM_6
    {Qt::Key_Backslash, 0xDC},     // VK_OEM_5
    {Qt::Key_Semicolon, 0xBA},     // VK_OEM_1
    {Qt::Key_Apostrophe, 0xDE},    // VK_OEM_7
    {Qt::Key_Comma, 0xBC},         // VK_OEM_COMMA
    {Qt::Key_Period, 0xBE},        // VK_OEM_PERIOD
    {Qt::Key_Slash, 0xBF},         // VK_OEM_2
    {Qt::Key_Space, 0x20},         // VK_SPACE
}};

constexpr unsigned VK_F1 = 0x70;
constexpr unsigned VK_NUMPAD0 = 0x60;

// The keypad's operator keys, each a virtual key of its own.
constexpr std::array<std::pair<Qt::Key, unsigned>, 5> KEYPAD_KEYS{{
    {Qt::Key_Asterisk, 0x6A},  // VK_MULTIPLY
    {Qt::Key_Plus, 0x6B},      // VK_ADD
    {Qt::Key_Minus, 0x6D},     // VK_SUBTRACT
    {Qt::Key_Period, 0x6E},    // VK_DECIMAL
    {Qt::Key_Slash, 0x6F},     // VK_DIVIDE
}};

// Linear search over a table of any length; the first match wins, so a key listed twice would only
// ever give its first virtual key.
template <std::size_t N>
std::optional<unsigned> find_key(const std::array<std::pair<Qt::Key, unsigned>, N>& table,
                                 Qt::Key key) {
    for (const auto& [known, virtual_key] : table) {
        if (known == key) {
            return virtual_key;
        }
    }
    return std::nullopt;
}

std::optional<unsigned> main_key(Qt::Key key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        // Qt's codes for these keys equal the virtual keys: Key_A and the virtual key of A are
        // both 0x41.
        return static_cast<unsigned>(key);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        // Both ranges are contiguous, so F5 becomes 0x70 + 4 = 0x74.
        return VK_F1 + static_cast<unsigned>(key - Qt::Key_F1);
    }
    return find_key(FIXED_KEYS, key);
}

std::optional<unsigned> keypad_key(Qt::Key key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Keypad 7 becomes 0x60 + 7 = 0x67, while the 7 of the main row stays 0x37.
        return VK_NUMPAD0 + static_cast<unsigned>(key - Qt::Key_0);
    }
    // There is no fallback to the main keys: a keypad key outside both lookups, such as Enter,
    // gives none.
    return find_key(KEYPAD_KEYS, key);
}

// Each flag has its own bit, so Ctrl+Alt gives 2 | 1 = 3. The keypad flag adds no bit, since it
// has already done its work in choosing the virtual key.
unsigned modifier_mask(Qt::KeyboardModifiers modifiers) {
    unsigned mask = 0;
    if (modifiers & Qt::AltModifier) {
        mask |= MOD_ALT_FLAG;
    }
    if (modifiers & Qt::ControlModifier) {
        mask |= MOD_CONTROL_FLAG;
    }
    if (modifiers & Qt::ShiftModifier) {
        mask |= MOD_SHIFT_FLAG;
    }
    // Qt reports the Windows key as Meta on this platform.
    if (modifiers & Qt::MetaModifier) {
        mask |= MOD_WIN_FLAG;
    }
    return mask;
}

}  // namespace

std::optional<Registration> registration_of(QKeyCombination combination) {
    const auto virtual_key = combination.keyboardModifiers() & Qt::KeypadModifier
                                 ? keypad_key(combination.key())
                                 : main_key(combination.key());
    if (!virtual_key) {
        return std::nullopt;
    }
    // A combination without modifiers is accepted: F5 alone gives {0, 0x74}.
    return Registration{modifier_mask(combination.keyboardModifiers()), *virtual_key};
}

QString register_error_reason(unsigned long code) {
    if (code == ERROR_HOTKEY_ALREADY_REGISTERED_CODE) {
        return hotkey_taken_reason();
    }
    return QStringLiteral("系统拒绝注册该组合键（错误码 %1）").arg(code);
}

}  // namespace win_hotkey
