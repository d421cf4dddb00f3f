#pragma once

#include <QString>
#include <cstddef>

#include "config/settings.h"

// Every key of the document, one line each, in the order in which they are written. A line is
//   KEY(name, default, range, written)           for a key the store reads through accessors
//                                                of its own,
//   SETTING(name, type, default, range, written) for a single value read and written as `type`.
// The name is the key's text in the file; the default is its value there; a number is brought
// into its range on every read; `written` (see key_table.h) says when the key goes into the file.
// Adding a key is adding a line here.
#define LANMOOR_CONFIG_KEYS(KEY, SETTING)                         \
    KEY(stocks, Json::array(), unbounded, always)                 \
    KEY(windows, Json::object(), unbounded, always)               \
    KEY(style, Json::object(), unbounded, always)                 \
    SETTING(hotkey, QString, "Alt+`", unbounded, always)          \
    SETTING(interval, int, 4, at_least(INTERVAL_MIN_SEC), always) \
    /* The boss key's state. */                                   \
    SETTING(hidden, bool, false, unbounded, never)                \
    SETTING(boss_key_hide_main, bool, true, unbounded, always)    \
    SETTING(flash_new_window, bool, true, unbounded, always)      \
    KEY(market_override, Json::object(), unbounded, always)       \
    SETTING(dismissed_version, QString, "", unbounded, always)    \
    SETTING(autostart, bool, false, unbounded, always)            \
    SETTING(start_minimized, bool, false, unbounded, always)      \
    /* market code -> display name */                             \
    KEY(aliases, Json::object(), unbounded, when_filled)          \
    /* market code -> price levels */                             \
    KEY(alerts, Json::object(), unbounded, when_filled)           \
    /* market code -> shares and cost */                          \
    KEY(holdings, Json::object(), unbounded, when_filled)         \
    SETTING(quote_source, QuoteSourceChoice, "auto", unbounded, when_not_default)

#define LANMOOR_KEY_NAME(name, ...) name,
enum class Key { LANMOOR_CONFIG_KEYS(LANMOOR_KEY_NAME, LANMOOR_KEY_NAME) };
#undef LANMOOR_KEY_NAME

#define LANMOOR_COUNT_KEY(...) +1
inline constexpr std::size_t KEY_COUNT =
    0 LANMOOR_CONFIG_KEYS(LANMOOR_COUNT_KEY, LANMOOR_COUNT_KEY);
#undef LANMOOR_COUNT_KEY

// A single-valued key with the type it is read and written as.
template <typename T>
struct Setting {
    Key key;
};

#define LANMOOR_NO_SETTING(...)
#define LANMOOR_SETTING(name, type, ...) inline constexpr Setting<type> name{Key::name};
namespace settings {
LANMOOR_CONFIG_KEYS(LANMOOR_NO_SETTING, LANMOOR_SETTING)
}  // namespace settings
#undef LANMOOR_NO_SETTING
#undef LANMOOR_SETTING
