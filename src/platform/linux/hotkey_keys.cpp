/*
 * Translates a Qt key into the X11 keysym that names it, by arithmetic where both number a run of
 * keys in the same order and by table elsewhere. The keypad flag decides first which set of keys
 * applies. Other modifiers play no part, so the caller has to handle them itself.
 */
#include "platform/linux/hotkey_keys.h"

#include <array>
#include <utility>

namespace x11_hotkey {

namespace {

constexpr std::uint32_t KEYSYM_F1 = 0xFFBE;
constexpr std::uint32_t KEYSYM_KP_0 = 0xFFB0;

// Letters, digits and this punctuation have the Latin-1 code of their unshifted character as
// their keysym. The tilde shares the grave-accent key.
constexpr std::array<std::pair<Qt::Key, std::uint32_t>, 13> PUNCTUATION_KEYS{{
    {Qt::Key_QuoteLeft, '`'},
    {Qt::Key_AsciiTilde, '`'},
    {Qt::Key_Minus, '-'},
    {Qt::Key_Equal, '='},
    {Qt::Key_BracketLeft, '['},
    {Qt::Key_BracketRight, ']'},
    {Qt::Key_Backslash, '\\'},
    {Qt::Key_Semicolon, ';'},
    {Qt::Key_Apostrophe, '\''},
    {Qt::Key_Comma, ','},
    {Qt::Key_Period, '.'},
    {Qt::Key_Slash, '/'},
    {Qt::Key_Space, ' '},
}};

// Minus, period and slash are in both tables with different keysyms, so the keypad flag must
// choose the table before any lookup.
constexpr std::array<std::pair<Qt::Key, std::uint32_t>, 5> KEYPAD_KEYS{{
    {Qt::Key_Asterisk, 0xFFAA},  // KP_Multiply
    {Qt::Key_Plus, 0xFFAB},      // KP_Add
    {Qt::Key_Minus, 0xFFAD},     // KP_Subtract
    {Qt::Key_Period, 0xFFAE},    // KP_Decimal
    {Qt::Key_Slash, 0xFFAF},     // KP_Divide
}};

template <std::size_t N>
std::optional<std::uint32_t> find_key(const std::array<std::pair<Qt::Key, std::uint32_t>, N>& table,
                                      Qt::Key key) {
    for (const auto& [known, keysym] : table) {
        if (known == key) {
            return keysym;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> keysym_of(QKeyCombination combination) {
    const Qt::Key key = combination.key();
    if (combination.keyboardModifiers() & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            // Keypad 7 gives 0xFFB0 + 7 = 0xFFB7.
            return KEYSYM_KP_0 + static_cast<std::uint32_t>(key - Qt::Key_0);
        }
        // No fallback to the main keys: a keypad key missing from this table has no keysym here.
        return find_key(KEYPAD_KEYS, key);
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Qt numbers letters by their capitals, while the unshifted keysym is the small letter:
        // Key_C is 2 past Key_A and gives 'c'.
        return static_cast<std::uint32_t>(key - Qt::Key_A + 'a');
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return static_cast<std::uint32_t>(key);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        // F12 gives 0xFFBE + 11 = 0xFFC9.
        return KEYSYM_F1 + static_cast<std::uint32_t>(key - Qt::Key_F1);
    }
    return find_key(PUNCTUATION_KEYS, key);
}

}  // namespace x11_hotkey
