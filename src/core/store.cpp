/*
 * Keeps the program's settings as one JSON document in memory and moves it to and from disk.
 * Loading lays the file over the defaults, so later readers find the known keys; saving writes a
 * reordered copy to a temporary file and renames it over the real one. Accessors either return a
 * fallback for a wrong type or repair the value in place. Edits made through the mutable
 * references reach the disk only with the next save. The folder is chosen on demand, and a legacy
 * configuration is copied into it at that point.
 */
#include "core/store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/resources.h"
#include "version.h"

// Must stay above DEFAULT_CONFIG, which copies it during static initialisation; within a file that
// runs from top to bottom.
const Json DEFAULT_STYLE = {
    {"font_family", "Microsoft YaHei"},
    {"font_size", 10},
    {"color", "#8C8C8C"},
    {"alpha", 60},
};

// This is also the list of known keys: payload_of treats a key missing from here as optional or
// unknown, and _container takes its replacements from here.
const Json DEFAULT_CONFIG = {
    {"stocks", Json::array()},
    {"windows", Json::object()},
    {"style", DEFAULT_STYLE},
    {"hotkey", "Alt+`"},
    {"interval", 4},
    {"hidden", false},
    {"boss_key_hide_main", true},
    {"flash_new_window", true},
    {"market_override", Json::object()},
    {"dismissed_version", ""},
    {"autostart", false},
    {"start_minimized", false},
};

namespace {

constexpr char CONFIG_FILE_NAME[] = "config.json";

// The text of each OptionalKey, in the order in which they are written.
constexpr std::array<std::pair<OptionalKey, const char*>, 2> OPTIONAL_KEY_NAMES = {{
    {OptionalKey::aliases, "aliases"},
    {OptionalKey::alerts, "alerts"},
}};

const char* optional_key_name(OptionalKey key) {
    for (const auto& [known, name] : OPTIONAL_KEY_NAMES) {
        if (known == key) {
            return name;
        }
    }
    return "";
}

bool is_optional_key(const std::string& key) {
    return std::any_of(OPTIONAL_KEY_NAMES.begin(), OPTIONAL_KEY_NAMES.end(),
                       [&key](const auto& entry) { return key == entry.second; });
}

// The document as written: the default keys but `hidden`, then the optional keys that hold
// something, then unknown keys in the order in which they were read.
Json payload_of(const Json& document) {
    Json payload = Json::object();
    for (const auto& [key, value] : document.items()) {
        if (key != "hidden" && DEFAULT_CONFIG.contains(key)) {
            payload[key] = value;
        }
    }
    for (const auto& [key, name] : OPTIONAL_KEY_NAMES) {
        const auto found = document.find(name);
        // An empty object is left out, so one created by optional_object_to_change but not filled
        // does not appear in the file.
        if (found != document.end() && *found != Json::object()) {
            payload[name] = *found;
        }
    }
    for (const auto& [key, value] : document.items()) {
        if (!DEFAULT_CONFIG.contains(key) && !is_optional_key(key)) {
            payload[key] = value;
        }
    }
    return payload;
}

// Where the Vessamo folder goes when APPDATA is not set.
QString fallback_config_base() {
#ifdef Q_OS_LINUX
    // XDG_CONFIG_HOME, else ~/.config
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#else
    return QDir::homePath();
#endif
}

// Success is judged by the error code and a final look at the path, because create_directories
// also returns false when the folder already exists.
bool make_dir(const QString& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path.toStdU16String()), error);
    return !error && QFileInfo(path).isDir();
}

}  // namespace

void migrate_legacy(const QString& legacy_dir, const QString& target_dir) {
    const QFileInfo legacy(legacy_dir);
    if (!legacy.isDir()) {
        return;
    }
    const QString legacy_resolved = legacy.canonicalFilePath();
    // Canonical paths resolve links, so two spellings of one folder are recognised and nothing is
    // copied onto itself.
    if (legacy_resolved.isEmpty() || legacy_resolved == QFileInfo(target_dir).canonicalFilePath()) {
        return;
    }
    const QString source = QDir(legacy_resolved).filePath(CONFIG_FILE_NAME);
    const QString target = QDir(target_dir).filePath(CONFIG_FILE_NAME);
    // An existing target is left alone, which makes the migration harmless on each later call of
    // config_dir.
    if (!QFileInfo::exists(source) || QFileInfo::exists(target) || !QFile::copy(source, target)) {
        return;
    }
    QFile copied(target);
    if (copied.open(QIODevice::ReadWrite)) {
        // The copy would otherwise carry the time of copying; setting the time needs the file
        // open.
        copied.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    }
}

namespace {

// Objects are merged key by key, everything else is replaced whole. A file with only {"style":
// {"alpha": 30}} keeps font_size 10 and the other defaults, while a stocks array takes the place
// of the default one. Types are not checked here; the accessors deal with mismatches.
Json merge(const Json& defaults, const Json& loaded) {
    Json result = defaults;
    for (const auto& [key, value] : loaded.items()) {
        auto existing = result.find(key);
        if (existing == result.end()) {
            result[key] = value;
        } else if (existing->is_object() && value.is_object()) {
            *existing = merge(*existing, value);
        } else {
            *existing = value;
        }
    }
    return result;
}

bool starts_with_byte_order_mark(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF");
}

// "config.json" gives "config.json.tmp" in the same folder, which keeps the final rename within
// one file system.
QString temporary_path_for(const QString& path) {
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".json.tmp"));
}

QString platform_line_ends(std::string text) {
    QString result = QString::fromStdString(text);
#ifdef Q_OS_WIN
    // Only layout breaks are affected, because line breaks inside JSON strings are written as
    // escapes.
    result.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
#endif
    return result;
}

}  // namespace

QString config_dir() {
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty()) {
        base = fallback_config_base();
    }
    QString dir = QDir(base).filePath(APP_INTERNAL_NAME);
    // If the usual place cannot be created, a hidden folder in the home directory takes over.
    if (!make_dir(dir)) {
        dir = QDir::home().filePath(QStringLiteral(".vessamo"));
        make_dir(dir);
    }
    migrate_legacy(legacy_config_dir(), dir);
    return dir;
}

ConfigStore::ConfigStore(const QString& path)
    : _path(path.isEmpty() ? QDir(config_dir()).filePath(CONFIG_FILE_NAME) : path),
      _data(DEFAULT_CONFIG) {}

const Json& ConfigStore::load() {
    QFile file(_path);
    if (file.exists()) {
        const bool readable = file.open(QIODevice::ReadOnly);
        const QByteArray bytes = readable ? file.readAll() : QByteArray();
        // The parser would silently skip a byte order mark, so it is tested for beforehand and
        // such a file counts as damaged. Passing false makes bad JSON return a discarded value
        // instead of throwing.
        Json parsed = readable && !starts_with_byte_order_mark(bytes)
                          ? Json::parse(bytes.begin(), bytes.end(), nullptr, false)
                          : Json(Json::value_t::discarded);
        if (parsed.is_object()) {
            _data = merge(DEFAULT_CONFIG, parsed);
        } else {
            // Unreadable, not UTF-8, not JSON, or not an object: the defaults apply, and the
            // user's file is kept aside before the first save replaces it.
            if (parsed.is_discarded()) {
                _data = DEFAULT_CONFIG;
            }
            _keep_damaged_file = true;
        }
    }
    // A program closed while hidden comes back visible, whatever the file says; payload_of leaves
    // the key out as well.
    _data["hidden"] = false;
    return _data;
}

bool ConfigStore::save() {
    // The replace handler turns invalid UTF-8 in a string into the replacement character; the
    // default would throw and lose the save.
    const QByteArray text =
        platform_line_ends(payload_of(_data).dump(2, ' ', false, Json::error_handler_t::replace))
            .toUtf8();

    if (_keep_damaged_file) {
        const QString kept = _path + QStringLiteral(".bad");
        QFile::remove(kept);
        if (QFile::copy(_path, kept) || !QFileInfo::exists(_path)) {
            _keep_damaged_file = false;
        }
    }

    const QString temporary = temporary_path_for(_path);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    // A full disk can show as a short write or only at the flush, so both are checked before the
    // real file is touched.
    const bool written = file.write(text) == text.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        QFile::remove(temporary);
        return false;
    }
    std::error_code error;
    // Unlike QFile::rename, this replaces an existing target. Until it succeeds, the previous
    // configuration stays as it was.
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()),
                            std::filesystem::path(_path.toStdU16String()), error);
    if (error) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// Several keys share one write. When it fails, the new values still stand in memory and go out
// with the next successful save.
bool ConfigStore::update(std::initializer_list<std::pair<std::string, Json>> values) {
    for (const auto& [key, value] : values) {
        _data[key] = value;
    }
    return save();
}

Json& ConfigStore::_container(const std::string& key, Json::value_t type) {
    Json& value = _data[key];
    // A missing key appears as null and a hand-edited file may hold another type; both are
    // replaced by the default. The key must exist in DEFAULT_CONFIG, or at() throws.
    if (value.type() != type) {
        value = DEFAULT_CONFIG.at(key);
    }
    return value;
}

Json& ConfigStore::stocks() {
    return _container("stocks", Json::value_t::array);
}
Json& ConfigStore::windows() {
    return _container("windows", Json::value_t::object);
}
Json& ConfigStore::style() {
    return _container("style", Json::value_t::object);
}

// Reading does not add the key to the document; a missing or mistyped value yields a shared empty
// object.
const Json& ConfigStore::optional_object(OptionalKey key) const {
    static const Json empty = Json::object();
    const Json& value = json_member(_data, optional_key_name(key));
    return value.is_object() ? value : empty;
}

Json& ConfigStore::optional_object_to_change(OptionalKey key) {
    Json& value = _data[optional_key_name(key)];
    if (!value.is_object()) {
        value = Json::object();
    }
    return value;
}

bool ConfigStore::get_bool(const std::string& key) const {
    // The inner call supplies the default: "autostart": 1 is a number, not a boolean, so the
    // result is the default false.
    return json_bool(json_member(_data, key), json_bool(json_member(DEFAULT_CONFIG, key), false));
}

int ConfigStore::get_int(const std::string& key) const {
    return json_int(json_member(_data, key), json_int(json_member(DEFAULT_CONFIG, key), 0));
}

QString ConfigStore::get_string(const std::string& key) const {
    return json_string(json_member(_data, key), json_string(json_member(DEFAULT_CONFIG, key)));
}

// Entries that are not strings are skipped. Unlike the other getters, this one does not consult
// the defaults.
QStringList ConfigStore::get_string_list(const std::string& key) const {
    QStringList list;
    const Json& value = json_member(_data, key);
    if (value.is_array()) {
        for (const Json& item : value) {
            if (item.is_string()) {
                list.append(QString::fromStdString(item.get<std::string>()));
            }
        }
    }
    return list;
}

bool json_bool(const Json& value, bool fallback) {
    return value.is_boolean() ? value.get<bool>() : fallback;
}

int json_int(const Json& value, int fallback) {
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    if (value.is_number_integer() || value.is_number_unsigned() || value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number)) {
            // Clamping comes before the cast because converting an out-of-range double to int is
            // undefined. So 4.9 gives 4, -2.7 gives -2 and 1e12 gives 2147483647.
            return static_cast<int>(std::clamp(std::trunc(number), lowest, highest));
        }
    }
    return fallback;
}

QString json_string(const Json& value, const QString& fallback) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : fallback;
}

// A missing key, or a value that is not an object, gives a shared null, so lookups can be nested
// without checks. A found member is returned by reference and lives only as long as the object
// passed in.
const Json& json_member(const Json& object, const std::string& key) {
    static const Json null_value;
    if (!object.is_object()) {
        return null_value;
    }
    auto found = object.find(key);
    return found == object.end() ? null_value : *found;
}
