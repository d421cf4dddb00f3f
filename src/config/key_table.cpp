/*
 * Builds the rows of known keys from the list in keys.h and derives from them the default
 * documents, the lookups by key or name, the range checks and the form written to the file.
 * Defaults, ranges and write rules thus come from one place, and a document's unknown members pass
 * through unchanged.
 */
#include "config/key_table.h"

#include <algorithm>

#include "config/settings.h"

#define LANMOOR_KEY_ROW(name, default_value, range, written) \
    KeyRow{Key::name, #name, default_value, range, Written::written},
#define LANMOOR_SETTING_ROW(name, type, ...) LANMOOR_KEY_ROW(name, __VA_ARGS__)
const std::array<KeyRow, KEY_COUNT> KEYS = {
    LANMOOR_CONFIG_KEYS(LANMOOR_KEY_ROW, LANMOOR_SETTING_ROW)};
#undef LANMOOR_KEY_ROW
#undef LANMOOR_SETTING_ROW

const StyleRow STYLE_FONT_FAMILY = {"font_family", "Microsoft YaHei"};
const StyleRow STYLE_FONT_SIZE = {"font_size", 10, {FONT_SIZE_MIN, FONT_SIZE_MAX}};
const StyleRow STYLE_COLOR = {"color", "#8C8C8C"};
const StyleRow STYLE_ALPHA = {"alpha", 60, {ALPHA_MIN, ALPHA_MAX}};
const std::array<const StyleRow*, 4> STYLE_FIELDS = {&STYLE_FONT_FAMILY, &STYLE_FONT_SIZE,
                                                     &STYLE_COLOR, &STYLE_ALPHA};

namespace {

Json make_default_style() {
    Json style = Json::object();
    for (const StyleRow* field : STYLE_FIELDS) {
        style[field->name] = field->default_value;
    }
    return style;
}

Json make_default_config() {
    Json document = Json::object();
    for (const KeyRow& row : KEYS) {
        // Maps written only when filled are left out, so a default document lacks aliases, alerts
        // and holdings. The style row's own default is an empty map, so the full style takes its
        // place.
        if (row.written != Written::when_filled) {
            document[row.name] = row.key == Key::style ? make_default_style() : row.default_value;
        }
    }
    return document;
}

void bring_number_into_range(Json& value, Range range) {
    if (value.is_number()) {
        // A number already in range is not assigned again, so it keeps its form; an alpha of 150
        // becomes 100, a font_size of 3 becomes 6.
        const int number = json_int(value, range.minimum);
        if (number < range.minimum || number > range.maximum) {
            value = std::clamp(number, range.minimum, range.maximum);
        }
    }
}

}  // namespace

// After the table in this file, which they are made from.
const Json DEFAULT_STYLE = make_default_style();
const Json DEFAULT_CONFIG = make_default_config();

FloatStyle default_float_style() {
    return {json_string(STYLE_FONT_FAMILY.default_value),
            json_int(STYLE_FONT_SIZE.default_value, 0), json_string(STYLE_COLOR.default_value),
            json_int(STYLE_ALPHA.default_value, 0)};
}

const KeyRow& row_of(Key key) {
    // The result needs no check for the end: enum Key and KEYS come from one list, so each key has
    // a row.
    return *std::find_if(KEYS.begin(), KEYS.end(),
                         [key](const KeyRow& row) { return row.key == key; });
}

const KeyRow* row_named(const std::string& name) {
    const auto found = std::find_if(KEYS.begin(), KEYS.end(),
                                    [&name](const KeyRow& row) { return name == row.name; });
    return found == KEYS.end() ? nullptr : &*found;
}

int int_in_range(const Json& value, const Json& fallback, Range range) {
    return std::clamp(json_int(value, json_int(fallback, 0)), range.minimum, range.maximum);
}

void bring_into_range(Json& document) {
    for (const KeyRow& row : KEYS) {
        if (const auto found = document.find(row.name); found != document.end()) {
            bring_number_into_range(*found, row.range);
        }
    }
    // Brackets add a null member when the key is missing; a document merged over the defaults
    // already has a style.
    Json& style = document["style"];
    if (style.is_object()) {
        for (const StyleRow* field : STYLE_FIELDS) {
            if (const auto found = style.find(field->name); found != style.end()) {
                bring_number_into_range(*found, field->range);
            }
        }
    }
}

Json written_form(const Json& document) {
    Json payload = Json::object();
    for (const KeyRow& row : KEYS) {
        const auto found = document.find(row.name);
        // Under when_filled only an empty map is dropped; a value of another type is still
        // written, so it is not lost from the file.
        if (found == document.end() || row.written == Written::never ||
            (row.written == Written::when_filled && *found == Json::object()) ||
            (row.written == Written::when_not_default && *found == row.default_value)) {
            continue;
        }
        payload[row.name] = *found;
    }
    for (const auto& [key, value] : document.items()) {
        // Asks the table rather than the payload, so a known key left out above, such as hidden,
        // does not return here.
        if (row_named(key) == nullptr) {
            payload[key] = value;
        }
    }
    return payload;
}
