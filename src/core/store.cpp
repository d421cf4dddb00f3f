#include "core/store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/disk_sync.h"
#include "core/resources.h"
#include "version.h"

const Json DEFAULT_STYLE = {
    {"font_family", "Microsoft YaHei"},
    {"font_size", 10},
    {"color", "#8C8C8C"},
    {"alpha", 60},
};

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
    if (legacy_resolved.isEmpty() || legacy_resolved == QFileInfo(target_dir).canonicalFilePath()) {
        return;
    }
    const QString source = QDir(legacy_resolved).filePath(CONFIG_FILE_NAME);
    const QString target = QDir(target_dir).filePath(CONFIG_FILE_NAME);
    if (!QFileInfo::exists(source) || QFileInfo::exists(target) || !QFile::copy(source, target)) {
        return;
    }
    QFile copied(target);
    if (copied.open(QIODevice::ReadWrite)) {
        copied.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    }
}

namespace {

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

bool is_number_character(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A number token that no double holds: whether it is too large rather than too small.
bool beyond_largest(std::string_view token) {
    if (token.starts_with('-')) {
        token.remove_prefix(1);
    }
    const std::size_t mark = token.find_first_of("eE");
    long long exponent = 0;
    if (mark != std::string_view::npos) {
        std::string_view digits = token.substr(mark + 1);
        const bool negative = digits.starts_with('-');
        if (negative || digits.starts_with('+')) {
            digits.remove_prefix(1);
        }
        for (const char digit : digits) {
            exponent = std::min(exponent * 10 + (digit - '0'), 1'000'000'000LL);
        }
        exponent = negative ? -exponent : exponent;
        token = token.substr(0, mark);
    }
    const std::size_t point = token.find('.');
    std::string_view whole = token.substr(0, point);
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    if (!whole.empty()) {
        return static_cast<long long>(whole.size()) - 1 + exponent >= 0;
    }
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : token.substr(point + 1);
    const auto zeros =
        static_cast<long long>(std::min(fraction.find_first_not_of('0'), fraction.size()));
    return exponent - zeros - 1 >= 0;
}

// A number beyond the range of a double makes the JSON reader refuse the whole file; written
// as the largest finite value of its sign instead, it costs the user nothing else.
QByteArray cap_overflowing_numbers(const QByteArray& text) {
    QByteArray result;
    qsizetype copied = 0;
    bool in_string = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && is_number_character(text.at(end))) {
            ++end;
        }
        const std::string_view token(text.constData() + i, static_cast<std::size_t>(end - i));
        double value = 0;
        const auto parsed = std::from_chars(token.data(), token.data() + token.size(), value);
        if (parsed.ec == std::errc::result_out_of_range && beyond_largest(token)) {
            result.append(text.constData() + copied, i - copied);
            result.append(c == '-' ? "-1.7976931348623157e308" : "1.7976931348623157e308");
            copied = end;
        }
        i = end - 1;
    }
    if (copied == 0) {
        return text;
    }
    result.append(text.constData() + copied, text.size() - copied);
    return result;
}

// The document in a file, or none when the file cannot be one: not a regular file (a device
// or a pipe would never end or never answer), larger than CONFIG_MAX_BYTES, unreadable, with a
// byte-order mark, not UTF-8, not JSON, or nested deeper than CONFIG_MAX_DEPTH.
std::optional<Json> read_document(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > CONFIG_MAX_BYTES) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.read(CONFIG_MAX_BYTES + 1);
    if (bytes.size() > CONFIG_MAX_BYTES || file.error() != QFileDevice::NoError ||
        starts_with_byte_order_mark(bytes)) {
        return std::nullopt;
    }
    const QByteArray text = cap_overflowing_numbers(bytes);
    // The reader itself keeps its own stack, so depth costs it no recursion; the limit keeps
    // every later walk over the document (merge, save) shallow.
    bool too_deep = false;
    const Json::parser_callback_t limit_depth = [&too_deep](int depth, Json::parse_event_t event,
                                                            Json&) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= CONFIG_MAX_DEPTH) {
            too_deep = true;
            return false;
        }
        return true;
    };
    Json parsed = Json::parse(text.begin(), text.end(), limit_depth, false);
    if (too_deep || parsed.is_discarded()) {
        return std::nullopt;
    }
    return parsed;
}

void bring_into_bounds(Json& document) {
    Json& style = document["style"];
    if (!style.is_object()) {
        return;
    }
    const auto font_size = style.find("font_size");
    if (font_size != style.end() && font_size->is_number()) {
        const int size = json_int(*font_size, FONT_SIZE_MIN);
        if (size < FONT_SIZE_MIN || size > FONT_SIZE_MAX) {
            *font_size = std::clamp(size, FONT_SIZE_MIN, FONT_SIZE_MAX);
        }
    }
}

QString error_text(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message());
}

QString temporary_path_for(const QString& path) {
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".json.tmp"));
}

QString platform_line_ends(std::string text) {
    QString result = QString::fromStdString(text);
#ifdef Q_OS_WIN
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
    if (!make_dir(dir)) {
        dir = QDir::home().filePath(QStringLiteral(".vessamo"));
        make_dir(dir);
    }
    migrate_legacy(legacy_config_dir(), dir);
    return dir;
}

ConfigStore::ConfigStore(const QString& path)
    : _path(path.isEmpty() ? QDir(config_dir()).filePath(CONFIG_FILE_NAME) : path),
      _data(DEFAULT_CONFIG) {
    _deferred_save.setSingleShot(true);
    _deferred_save.setInterval(0);
    // A failure is told through save_failed.
    connect(&_deferred_save, &QTimer::timeout, this, [this] { static_cast<void>(save()); });
}

ConfigStore::~ConfigStore() {
    if (_deferred_save.isActive()) {
        static_cast<void>(save());
    }
}

const Json& ConfigStore::load() {
    const QFileInfo info(_path);
    if (info.exists()) {
        const std::optional<Json> loaded = read_document(_path);
        if (loaded && loaded->is_object()) {
            _data = merge(DEFAULT_CONFIG, *loaded);
            bring_into_bounds(_data);
        } else {
            // The user's file is kept: moved aside now, so that no save can replace it. Only a
            // regular file is moved; a link to a device or a pipe is simply replaced later.
            _data = DEFAULT_CONFIG;
            _load_failed = true;
            _damaged_file_in_place = info.isFile();
            if (_damaged_file_in_place) {
                static_cast<void>(_move_damaged_file_aside());
            }
        }
    }
    _data["hidden"] = false;
    return _data;
}

QString ConfigStore::_move_damaged_file_aside() {
    std::error_code error;
    std::filesystem::rename(
        std::filesystem::path(_path.toStdU16String()),
        std::filesystem::path((_path + QStringLiteral(".bad")).toStdU16String()), error);
    // Gone by other hands is out of the way too.
    if (!error || !QFileInfo(_path).isFile()) {
        _damaged_file_in_place = false;
        return {};
    }
    return error_text(error);
}

bool ConfigStore::_fail_save(const QString& reason) {
    _last_save_error = reason;
    emit save_failed(reason);
    return false;
}

bool ConfigStore::save() {
    _deferred_save.stop();
    if (_damaged_file_in_place) {
        const QString error = _move_damaged_file_aside();
        if (!error.isEmpty()) {
            return _fail_save(error);
        }
    }

    const QByteArray text =
        platform_line_ends(payload_of(_data).dump(2, ' ', false, Json::error_handler_t::replace))
            .toUtf8();

    const QString temporary = temporary_path_for(_path);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return _fail_save(file.errorString());
    }
    // On the disk before the rename: after a power cut the file is the old or the new one,
    // never an empty one.
    const bool written =
        file.write(text) == text.size() && file.flush() && flush_file_to_disk(file);
    const QString write_error = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        QFile::remove(temporary);
        return _fail_save(write_error);
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()),
                            std::filesystem::path(_path.toStdU16String()), error);
    if (error) {
        QFile::remove(temporary);
        return _fail_save(error_text(error));
    }
    flush_folder_to_disk(QFileInfo(_path).absolutePath());
    _last_save_error.clear();
    return true;
}

void ConfigStore::request_save() {
    _deferred_save.start();
}

void ConfigStore::update(std::initializer_list<std::pair<std::string, Json>> values) {
    for (const auto& [key, value] : values) {
        _data[key] = value;
    }
    request_save();
}

Json& ConfigStore::_container(const std::string& key, Json::value_t type) {
    Json& value = _data[key];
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
    return json_bool(json_member(_data, key), json_bool(json_member(DEFAULT_CONFIG, key), false));
}

int ConfigStore::get_int(const std::string& key) const {
    return json_int(json_member(_data, key), json_int(json_member(DEFAULT_CONFIG, key), 0));
}

QString ConfigStore::get_string(const std::string& key) const {
    return json_string(json_member(_data, key), json_string(json_member(DEFAULT_CONFIG, key)));
}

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
            return static_cast<int>(std::clamp(std::trunc(number), lowest, highest));
        }
    }
    return fallback;
}

QString json_string(const Json& value, const QString& fallback) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : fallback;
}

const Json& json_member(const Json& object, const std::string& key) {
    static const Json null_value;
    if (!object.is_object()) {
        return null_value;
    }
    auto found = object.find(key);
    return found == object.end() ? null_value : *found;
}
