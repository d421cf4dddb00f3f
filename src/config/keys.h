#pragma once

#include <QString>

#include "config/settings.h"

// Every key the program knows, in the order in which they are written. Their texts, types,
// defaults and ranges are in one table in key_table.cpp.
enum class Key {
    stocks,
    windows,
    style,
    hotkey,
    interval,
    hidden,
    boss_key_hide_main,
    flash_new_window,
    market_override,
    dismissed_version,
    autostart,
    start_minimized,
    aliases,       // market code -> display name; out of the file until it holds something
    alerts,        // market code -> price levels; out of the file until it holds something
    holdings,      // market code -> shares and cost; out of the file until it holds something
    quote_source,  // out of the file while automatic
};

// A single-valued key with the type it is read and written as.
template <typename T>
struct Setting {
    Key key;
};

namespace settings {
inline constexpr Setting<QString> hotkey{Key::hotkey};
inline constexpr Setting<int> interval{Key::interval};
// The boss key's state; never written to the file.
inline constexpr Setting<bool> hidden{Key::hidden};
inline constexpr Setting<bool> boss_key_hide_main{Key::boss_key_hide_main};
inline constexpr Setting<bool> flash_new_window{Key::flash_new_window};
inline constexpr Setting<QString> dismissed_version{Key::dismissed_version};
inline constexpr Setting<bool> autostart{Key::autostart};
inline constexpr Setting<bool> start_minimized{Key::start_minimized};
inline constexpr Setting<QuoteSourceChoice> quote_source{Key::quote_source};
}  // namespace settings
