#pragma once

#include <QKeyCombination>
#include <cstdint>
#include <optional>

// A hotkey's key as an X11 keysym. Plain Qt code, so that its table is tested on every
// platform.
namespace x11_hotkey {

// The keysym of the combination's key, or none when the key has none here. The keypad flag
// picks the keypad's own key (KP_0, KP_Multiply, …).
std::optional<std::uint32_t> keysym_of(QKeyCombination combination);

}  // namespace x11_hotkey
