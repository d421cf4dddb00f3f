#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

using Json = nlohmann::ordered_json;

// The default floating-window style and the default document; every document starts as a
// copy of these.
extern const Json DEFAULT_STYLE;
extern const Json DEFAULT_CONFIG;

// Keys that stay out of the file until they hold something, so that a file which never used
// them keeps its bytes. Each holds an object and is written after the keys of DEFAULT_CONFIG,
// before unknown ones.
enum class OptionalKey {
    aliases,  // market code -> display name
    alerts,   // market code -> price levels
};

// The per-user configuration folder (created when missing); carries an older config.json
// over on the way.
QString config_dir();
// Copies config.json from the legacy folder into the target folder when the target has none.
void migrate_legacy(const QString& legacy_dir, const QString& target_dir);

// The one configuration document, config.json, merged over the defaults on load and saved
// whole and atomically on every change.
class ConfigStore final {
public:
    // Without a path: config.json in config_dir().
    explicit ConfigStore(const QString& path = {});

    const Json& load();
    // Writes the whole document but `hidden`; false when the file could not be replaced,
    // in which case the file keeps its previous content and memory keeps the change.
    [[nodiscard]] bool save();
    // Sets the keys in order, then saves.
    [[nodiscard]] bool update(std::initializer_list<std::pair<std::string, Json>> values);

    const QString& path() const { return _path; }
    Json& data() { return _data; }
    const Json& data() const { return _data; }

    // Raw access to a key; every key of DEFAULT_CONFIG is always present.
    Json& operator[](const std::string& key) { return _data[key]; }

    // The live values of the three container keys. A hand-edited file may have given them
    // another type; they are then reset to their defaults first.
    Json& stocks();
    Json& windows();
    Json& style();

    // An optional key's object; empty when it is absent or holds another type.
    const Json& optional_object(OptionalKey key) const;
    // The same object, to be changed in place; absent or another type becomes an empty object.
    Json& optional_object_to_change(OptionalKey key);

    // Typed readers: a value of another type than the default's reads as the default.
    bool get_bool(const std::string& key) const;
    int get_int(const std::string& key) const;
    QString get_string(const std::string& key) const;
    QStringList get_string_list(const std::string& key) const;

private:
    Json& _container(const std::string& key, Json::value_t type);

    QString _path;
    Json _data;
    // The file on disk could not be read as a document: keep a copy before overwriting it.
    bool _keep_damaged_file = false;
};

// Typed reads from any JSON value, with a fallback when the value has another type.
bool json_bool(const Json& value, bool fallback);
int json_int(const Json& value, int fallback);
QString json_string(const Json& value, const QString& fallback = {});
// The sub-value under a key of an object, or null when either is missing.
const Json& json_member(const Json& object, const std::string& key);
