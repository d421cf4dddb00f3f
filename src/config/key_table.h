#pragma once

#include <array>
#include <limits>
#include <string>

#include "config/defaults.h"
#include "config/json_access.h"
#include "config/keys.h"

// The table of the document's keys, made from their list in keys.h: each key's text in the
// file, its default, the range of a number and when the key is written. Only the
// configuration's own files read it.

struct Range {
    int minimum = std::numeric_limits<int>::min();
    int maximum = std::numeric_limits<int>::max();
};

inline constexpr Range unbounded{};
constexpr Range at_least(int minimum) {
    return {minimum};
}

enum class Written {
    always,
    when_filled,  // only while it holds a non-empty map, so a file that never used it keeps its
                  // bytes
    never,
    when_not_default,  // only while it differs from its default, so an old file keeps its bytes
};

struct KeyRow {
    Key key;
    const char* name;
    Json default_value;
    // For a number: reads bring it into this range.
    Range range = {};
    Written written = Written::always;
};

struct StyleRow {
    const char* name;
    Json default_value;
    Range range = {};
};

// Every key of the document, in the order in which it is written.
extern const std::array<KeyRow, KEY_COUNT> KEYS;

// The fields of the style record, in order.
extern const StyleRow STYLE_FONT_FAMILY;
extern const StyleRow STYLE_FONT_SIZE;
extern const StyleRow STYLE_COLOR;
extern const StyleRow STYLE_ALPHA;
extern const std::array<const StyleRow*, 4> STYLE_FIELDS;

const KeyRow& row_of(Key key);
// None for a key the program does not know.
const KeyRow* row_named(const std::string& name);

// A number brought into the range; another type reads as the fallback.
int int_in_range(const Json& value, const Json& fallback, Range range);
// Values written by hand beyond what the program offers are brought into its ranges; values
// of another type are left to the typed reads.
void bring_into_range(Json& document);
// The document as written: the keys of the table in its order (`hidden` never, a map kept
// out of the file while empty), then unknown keys in the order in which they were read.
Json written_form(const Json& document);
