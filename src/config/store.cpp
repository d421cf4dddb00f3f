#include "config/store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/logging.h"
#include "base/resources.h"
#include "base/version.h"
#include "platform/config_file.h"
#include "platform/disk_sync.h"

namespace {

constexpr char CONFIG_FILE_NAME[] = "config.json";

struct Range {
    int minimum = std::numeric_limits<int>::min();
    int maximum = std::numeric_limits<int>::max();
};

enum class Written {
    always,
    when_filled,  // only while it holds a non-empty map, so a file that never used it keeps its
                  // bytes
    never,
};

struct KeyRow {
    Key key;
    const char* name;
    Json default_value;
    // For a number: reads bring it into this range.
    Range range = {};
    Written written = Written::always;
};

// Every key of the document, in the order in which it is written.
const std::array<KeyRow, 14> KEYS = {{
    {Key::stocks, "stocks", Json::array()},
    {Key::windows, "windows", Json::object()},
    {Key::style, "style", Json::object()},
    {Key::hotkey, "hotkey", "Alt+`"},
    {Key::interval, "interval", 4, {INTERVAL_MIN_SEC}},
    {Key::hidden, "hidden", false, {}, Written::never},
    {Key::boss_key_hide_main, "boss_key_hide_main", true},
    {Key::flash_new_window, "flash_new_window", true},
    {Key::market_override, "market_override", Json::object()},
    {Key::dismissed_version, "dismissed_version", ""},
    {Key::autostart, "autostart", false},
    {Key::start_minimized, "start_minimized", false},
    {Key::aliases, "aliases", Json::object(), {}, Written::when_filled},
    {Key::alerts, "alerts", Json::object(), {}, Written::when_filled},
}};

struct StyleRow {
    const char* name;
    Json default_value;
    Range range = {};
};

// The fields of the style record, in order.
const StyleRow STYLE_FONT_FAMILY = {"font_family", "Microsoft YaHei"};
const StyleRow STYLE_FONT_SIZE = {"font_size", 10, {FONT_SIZE_MIN, FONT_SIZE_MAX}};
const StyleRow STYLE_COLOR = {"color", "#8C8C8C"};
const StyleRow STYLE_ALPHA = {"alpha", 60, {ALPHA_MIN, ALPHA_MAX}};
const std::array<const StyleRow*, 4> STYLE_FIELDS = {&STYLE_FONT_FAMILY, &STYLE_FONT_SIZE,
                                                     &STYLE_COLOR, &STYLE_ALPHA};

// The fields of a window record.
constexpr char WINDOW_OPEN[] = "open";
constexpr char WINDOW_X[] = "x";
constexpr char WINDOW_Y[] = "y";

const KeyRow& row_of(Key key) {
    return *std::find_if(KEYS.begin(), KEYS.end(),
                         [key](const KeyRow& row) { return row.key == key; });
}

const KeyRow* row_named(const std::string& name) {
    const auto found = std::find_if(KEYS.begin(), KEYS.end(),
                                    [&name](const KeyRow& row) { return name == row.name; });
    return found == KEYS.end() ? nullptr : &*found;
}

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
        if (row.written != Written::when_filled) {
            document[row.name] = row.key == Key::style ? make_default_style() : row.default_value;
        }
    }
    return document;
}

int int_in_range(const Json& value, const Json& fallback, Range range) {
    return std::clamp(json_int(value, json_int(fallback, 0)), range.minimum, range.maximum);
}

// A number out of its range is brought into it; another type is left to the typed reads.
void bring_into_range(Json& value, Range range) {
    if (value.is_number()) {
        const int number = json_int(value, range.minimum);
        if (number < range.minimum || number > range.maximum) {
            value = std::clamp(number, range.minimum, range.maximum);
        }
    }
}

// A JSON integer that fits an int; a float, a text or a number out of range is none.
std::optional<int> exact_int(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return static_cast<int>(number);
        }
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max()) {
            return static_cast<int>(number);
        }
    }
    return std::nullopt;
}

// The document as written: the keys of the table in its order (`hidden` never, a map kept
// out of the file while empty), then unknown keys in the order in which they were read.
Json payload_of(const Json& document) {
    Json payload = Json::object();
    for (const KeyRow& row : KEYS) {
        const auto found = document.find(row.name);
        if (found == document.end() || row.written == Written::never ||
            (row.written == Written::when_filled && *found == Json::object())) {
            continue;
        }
        payload[row.name] = *found;
    }
    for (const auto& [key, value] : document.items()) {
        if (row_named(key) == nullptr) {
            payload[key] = value;
        }
    }
    return payload;
}

}  // namespace

const Json DEFAULT_STYLE = make_default_style();
const Json DEFAULT_CONFIG = make_default_config();

FloatStyle default_float_style() {
    return {json_string(STYLE_FONT_FAMILY.default_value),
            json_int(STYLE_FONT_SIZE.default_value, 0), json_string(STYLE_COLOR.default_value),
            json_int(STYLE_ALPHA.default_value, 0)};
}

namespace {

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

// Values written by hand beyond what the program offers are brought into its ranges.
void bring_into_range(Json& document) {
    for (const KeyRow& row : KEYS) {
        if (const auto found = document.find(row.name); found != document.end()) {
            bring_into_range(*found, row.range);
        }
    }
    Json& style = document["style"];
    if (style.is_object()) {
        for (const StyleRow* field : STYLE_FIELDS) {
            if (const auto found = style.find(field->name); found != style.end()) {
                bring_into_range(*found, field->range);
            }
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

}  // namespace

QString config_dir() {
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty()) {
        base = config_base_without_appdata();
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
            bring_into_range(_data);
        } else {
            // The user's file is kept: moved aside now, so that no save can replace it. Only a
            // regular file is moved; a link to a device or a pipe is simply replaced later.
            qCInfo(log_config) << _path << "is no usable configuration; the defaults apply";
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
    qCInfo(log_config) << "could not save" << _path << "-" << reason;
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
        with_native_line_ends(payload_of(_data).dump(2, ' ', false, Json::error_handler_t::replace))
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

const Json& ConfigStore::_value(Key key) const {
    return json_member(_data, row_of(key).name);
}

Json& ConfigStore::_value_to_change(Key key) {
    const KeyRow& row = row_of(key);
    Json& value = _data[row.name];
    if (value.type() != row.default_value.type()) {
        value = DEFAULT_CONFIG.contains(row.name) ? DEFAULT_CONFIG.at(row.name) : row.default_value;
    }
    return value;
}

bool ConfigStore::get(Setting<bool> setting) const {
    return json_bool(_value(setting.key), json_bool(row_of(setting.key).default_value, false));
}

int ConfigStore::get(Setting<int> setting) const {
    const KeyRow& row = row_of(setting.key);
    return int_in_range(_value(setting.key), row.default_value, row.range);
}

QString ConfigStore::get(Setting<QString> setting) const {
    return json_string(_value(setting.key), json_string(row_of(setting.key).default_value));
}

void ConfigStore::set(Setting<bool> setting, bool value) {
    _data[row_of(setting.key).name] = value;
}

void ConfigStore::set(Setting<int> setting, int value) {
    const Range range = row_of(setting.key).range;
    _data[row_of(setting.key).name] = std::clamp(value, range.minimum, range.maximum);
}

void ConfigStore::set(Setting<QString> setting, const QString& value) {
    _data[row_of(setting.key).name] = value.toStdString();
}

QStringList ConfigStore::stocks() const {
    QStringList list;
    const Json& value = _value(Key::stocks);
    if (value.is_array()) {
        for (const Json& item : value) {
            if (item.is_string()) {
                list.append(QString::fromStdString(item.get<std::string>()));
            }
        }
    }
    return list;
}

void ConfigStore::set_stocks(const QStringList& codes,
                             const std::function<bool(const QString&)>& is_code) {
    Json list = Json::array();
    for (const QString& code : codes) {
        list.push_back(code.toStdString());
    }
    for (const Json& entry : _value_to_change(Key::stocks)) {
        if (!entry.is_string() || !is_code(QString::fromStdString(entry.get<std::string>()))) {
            list.push_back(entry);
        }
    }
    _value_to_change(Key::stocks) = std::move(list);
}

FloatStyle ConfigStore::style() const {
    const Json& stored = _value(Key::style);
    const auto text = [&stored](const StyleRow& field) {
        return json_string(json_member(stored, field.name), json_string(field.default_value));
    };
    const auto number = [&stored](const StyleRow& field) {
        return int_in_range(json_member(stored, field.name), field.default_value, field.range);
    };
    return {text(STYLE_FONT_FAMILY), number(STYLE_FONT_SIZE), text(STYLE_COLOR),
            number(STYLE_ALPHA)};
}

void ConfigStore::set_style(const FloatStyle& style) {
    Json& stored = _value_to_change(Key::style);
    stored[STYLE_FONT_FAMILY.name] = style.font_family.toStdString();
    stored[STYLE_FONT_SIZE.name] = style.font_size;
    stored[STYLE_COLOR.name] = style.color.toStdString();
    stored[STYLE_ALPHA.name] = style.alpha;
}

ProgramSettings ConfigStore::program_settings() const {
    return {get(settings::autostart), get(settings::start_minimized)};
}

void ConfigStore::set_program_settings(const ProgramSettings& program) {
    set(settings::autostart, program.autostart);
    set(settings::start_minimized, program.start_minimized);
}

WindowRecord ConfigStore::window_record(const QString& key_text) const {
    const Json& record = json_member(_value(Key::windows), key_text.toStdString());
    WindowRecord result;
    result.open = json_bool(json_member(record, WINDOW_OPEN), false);
    const std::optional<int> x = exact_int(json_member(record, WINDOW_X));
    const std::optional<int> y = exact_int(json_member(record, WINDOW_Y));
    if (x && y) {
        result.position = QPoint(*x, *y);
    }
    return result;
}

QStringList ConfigStore::open_window_keys() const {
    QStringList keys;
    const Json& records = _value(Key::windows);
    if (records.is_object()) {
        for (const auto& [text, record] : records.items()) {
            if (json_bool(json_member(record, WINDOW_OPEN), false)) {
                keys.append(QString::fromStdString(text));
            }
        }
    }
    return keys;
}

Json& ConfigStore::_window_record_to_change(const QString& key_text) {
    Json& record = _value_to_change(Key::windows)[key_text.toStdString()];
    if (!record.is_object()) {
        record = Json::object();
    }
    return record;
}

void ConfigStore::set_window_open(const QString& key_text, bool open) {
    _window_record_to_change(key_text)[WINDOW_OPEN] = open;
}

void ConfigStore::set_window_position(const QString& key_text, QPoint position) {
    Json& record = _window_record_to_change(key_text);
    record[WINDOW_X] = position.x();
    record[WINDOW_Y] = position.y();
}

void ConfigStore::remove_window_records(const std::function<bool(const QString&)>& matches) {
    Json& records = _value_to_change(Key::windows);
    std::vector<std::string> matching;
    for (const auto& [text, record] : records.items()) {
        if (matches(QString::fromStdString(text))) {
            matching.push_back(text);
        }
    }
    for (const std::string& text : matching) {
        records.erase(text);
    }
}

const Json& ConfigStore::object(Key key) const {
    static const Json empty = Json::object();
    const Json& value = _value(key);
    return value.is_object() ? value : empty;
}

Json& ConfigStore::object_to_change(Key key) {
    Json& value = _data[row_of(key).name];
    if (!value.is_object()) {
        value = Json::object();
    }
    return value;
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
