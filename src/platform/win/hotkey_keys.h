#pragma once

#include <QKeyCombination>
#include <QString>
#include <optional>

// A hotkey in the terms of RegisterHotKey. Plain Qt code, so that its table is tested on every
// platform.
namespace win_hotkey {

inline constexpr unsigned MOD_ALT_FLAG = 1;
inline constexpr unsigned MOD_CONTROL_FLAG = 2;
inline constexpr unsigned MOD_SHIFT_FLAG = 4;
inline constexpr unsigned MOD_WIN_FLAG = 8;
inline constexpr unsigned MOD_NOREPEAT_FLAG = 0x4000;
inline constexpr unsigned long ERROR_HOTKEY_ALREADY_REGISTERED_CODE = 1409;

struct Registration {
    unsigned modifiers = 0;  // without MOD_NOREPEAT
    unsigned virtual_key = 0;
    friend bool operator==(const Registration&, const Registration&) = default;
};

// The modifier mask and virtual key of a combination, or none when its key has no virtual key
// here. The keypad flag picks the keypad's own key.
std::optional<Registration> registration_of(QKeyCombination combination);

// RegisterHotKey's error code as the user reads it.
QString register_error_reason(unsigned long code);

}  // namespace win_hotkey
