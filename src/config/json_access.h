#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The JSON of the configuration file and of the release record; the program keeps the order
// in which members were read, so that a file written back changes only where it was changed.
using Json = nlohmann::ordered_json;

// Typed reads from any JSON value, with a fallback when the value has another type.
bool json_bool(const Json& value, bool fallback);
int json_int(const Json& value, int fallback);
QString json_string(const Json& value, const QString& fallback = {});
// A JSON integer that fits an int; a float, a text or a number out of range is none.
std::optional<int> json_exact_int(const Json& value);
// The sub-value under a key of an object, or null when either is missing.
const Json& json_member(const Json& object, const std::string& key);
