/*
 * Merges three states of a JSON object: the common starting point, the program's and the edited
 * one. merge_edit walks the edited members first, so the file's order survives, then those only
 * the program has; merged_member decides each and calls back into merge_edit for nested maps.
 */
#include "config/edit_merge.h"

#include <optional>
#include <string>

namespace {

// A member of an object; none when it is missing or `object` is no object.
const Json* member(const Json& object, const std::string& key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool same(const Json* left, const Json* right) {
    return left == nullptr ? right == nullptr : right != nullptr && *left == *right;
}

std::optional<Json> value_of(const Json* value) {
    return value != nullptr ? std::optional<Json>(*value) : std::nullopt;
}

// A member merged from its three states; none when it is to be missing.
std::optional<Json> merged_member(const Json& read, const Json& program, const Json& edited,
                                  const std::string& key) {
    const Json* before = member(read, key);
    const Json* ours = member(program, key);
    const Json* theirs = member(edited, key);
    // With 4 in `read`, a program still at 4 and an edit to 10 give 10; a program at 6 gives 6. A
    // missing member counts as a state too, so a removal follows the same rule.
    if (same(ours, before)) {
        return value_of(theirs);
    }
    if (ours != nullptr && theirs != nullptr && ours->is_object() && theirs->is_object() &&
        !same(theirs, before)) {
        return merge_edit(before != nullptr ? *before : Json::object(), *ours, *theirs);
    }
    // No value here means that the program removed the member, which wins over the edit.
    return value_of(ours);
}

}  // namespace

Json merge_edit(const Json& read, const Json& program, const Json& edited) {
    Json result = Json::object();
    for (const auto& [key, value] : edited.items()) {
        if (std::optional<Json> merged = merged_member(read, program, edited, key)) {
            result[key] = std::move(*merged);
        }
    }
    for (const auto& [key, value] : program.items()) {
        if (member(edited, key) == nullptr) {
            if (std::optional<Json> merged = merged_member(read, program, edited, key)) {
                result[key] = std::move(*merged);
            }
        }
    }
    return result;
}
