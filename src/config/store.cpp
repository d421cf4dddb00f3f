/*
 * Keeps the configuration document in memory, offers typed reads and writes over it and keeps it
 * in step with its file. _data is the live document; _bytes_on_disk, _on_disk and _edit_base
 * remember the file's known bytes, its written form and the starting point for merging an outside
 * edit. Setters change _data and emit changed but do not save; that takes save or request_save.
 * Notices from FileWatch, the settle timer and save itself lead into _take_external_edit, which
 * applies an edit, ignores it or waits for the rest.
 */
#include "config/store.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "config/atomic_writer.h"
#include "config/document_reader.h"
#include "config/edit_merge.h"
#include "config/file_watch.h"
#include "config/key_table.h"
#include "platform/config_file.h"

namespace {

// The fields of a window record.
constexpr char WINDOW_OPEN[] = "open";
constexpr char WINDOW_X[] = "x";
constexpr char WINDOW_Y[] = "y";

// The fields of a stock's alert record.
constexpr char ALERT_ABOVE[] = "above";
constexpr char ALERT_BELOW[] = "below";

// The fields of a stock's holding record.
constexpr char HOLDING_SHARES[] = "shares";
constexpr char HOLDING_COST[] = "cost";

// The shortest text that reads back as the stored number is the text the user typed: a cost
// has at most eleven significant digits, well within what a double keeps.
std::optional<Decimal> cost_of(const Json& record) {
    const Json& value = json_member(record, HOLDING_COST);
    if (!value.is_number()) {
        return std::nullopt;
    }
    const std::optional<Decimal> cost = Decimal::parse(QString::fromStdString(value.dump()));
    // Both ends of the range are allowed. A cost outside it reads as not given, while the shares
    // of the same record still count.
    if (!cost || *cost < Decimal() || *cost > Decimal::whole(Holding::MAX_COST)) {
        return std::nullopt;
    }
    return cost;
}

std::optional<qint64> shares_of(const Json& record) {
    // MAX_SHARES is below the largest int, so reading through an int loses no valid count. A float
    // or a text reads as no shares.
    const std::optional<int> shares = json_exact_int(json_member(record, HOLDING_SHARES));
    if (!shares || *shares < 1 || *shares > Holding::MAX_SHARES) {
        return std::nullopt;
    }
    return *shares;
}

// A price level: a finite number above 0.
std::optional<double> level_of(const Json& record, const char* side) {
    const Json& value = json_member(record, side);
    if (!value.is_number()) {
        return std::nullopt;
    }
    const double level = value.get<double>();
    return std::isfinite(level) && level > 0 ? std::optional<double>(level) : std::nullopt;
}

// Three decimals at most, as fund prices have; a whole number of yuan is written as an
// integer, as a user would write it by hand.
Json level_json(double level) {
    // 12.3456 becomes 12346 / 1000 = 12.346, and 15.0 is written as 15. The bound of 1e15 keeps
    // the cast well inside the 64-bit range.
    const double rounded = std::round(level * 1000) / 1000;
    if (rounded == std::trunc(rounded) && std::abs(rounded) < 1e15) {
        return static_cast<std::int64_t>(rounded);
    }
    return rounded;
}

}  // namespace

// _on_disk stays empty here, so unsaved() is true until a load or a save fills it. _edit_base
// starts from the defaults, so an edit that arrives before then still has something to be merged
// against.
ConfigStore::ConfigStore(const QString& path)
    : _path(path.isEmpty() ? QDir(config_dir()).filePath(CONFIG_FILE_NAME) : path),
      _data(DEFAULT_CONFIG),
      _edit_base(written_form(DEFAULT_CONFIG)) {
    _deferred_save.setSingleShot(true);
    // An interval of 0 fires once control is back in the event loop, so all requests made in one
    // go end in a single save.
    _deferred_save.setInterval(0);
    connect(&_deferred_save, &QTimer::timeout, this, &ConfigStore::_save_if_unsaved);
    _edit_settle.setSingleShot(true);
    _edit_settle.setInterval(EDIT_SETTLE_MS);
    connect(&_edit_settle, &QTimer::timeout, this, &ConfigStore::_on_edit_settled);
}

ConfigStore::~ConfigStore() {
    // The event loop may not run again for this timer, so a save that is still pending is made
    // here. Changes for which no save was requested are not written.
    if (_deferred_save.isActive()) {
        _save_if_unsaved();
    }
}

void ConfigStore::_save_if_unsaved() {
    // Opening the windows of the last run asks for saves of what the file already holds: it
    // keeps its bytes, in whatever form the user wrote it. A failure is told through save_failed.
    if (unsaved()) {
        static_cast<void>(save());
    }
}

// A missing file leaves the defaults in place and _on_disk empty, so the first save creates it. A
// usable file fills all the remembered states; an unusable one changes only the outcome and the
// known bytes.
const Json& ConfigStore::load() {
    const QFileInfo info(_path);
    if (info.exists()) {
        const std::optional<QByteArray> bytes = read_document_bytes(_path);
        if (std::optional<Json> loaded = bytes ? document_from_bytes(*bytes) : std::nullopt) {
            _data = std::move(*loaded);
            // Taken from the completed document, not from the file's own text: a file that merely
            // lacks some keys is not unsaved and is not rewritten for that.
            _on_disk = written_form(_data);
            _edit_base = *_on_disk;
        } else if (!bytes && !info.isFile()) {
            // A link to a device or a pipe holds nothing of the user's: it is simply replaced.
            qCInfo(log_config) << _path << "is no regular file; the defaults apply";
            _load_outcome = LoadOutcome::not_a_file;
        } else {
            // The user's file is copied now, so that no save can replace it, and left where it
            // is until the first save: an editor may still be writing it, and what it writes
            // meanwhile is applied as an edit.
            qCInfo(log_config) << _path << "is no usable configuration; the defaults apply";
            _load_outcome = _keep_damaged_copy() ? LoadOutcome::damaged_not_kept
                                                 : LoadOutcome::damaged_kept_aside;
        }
        // Remembered for a damaged file too, so that the same bytes are not taken for a new edit
        // later.
        _bytes_on_disk = bytes.value_or(QByteArray());
    }
    // The boss key's state does not outlast a run, even when the file carries one. written_form
    // leaves the key out, so this makes nothing unsaved.
    _data["hidden"] = false;
    return _data;
}

void ConfigStore::follow_external_edits() {
    // Further calls do nothing. The watch belongs to this object, and save() looks for outside
    // edits only once it exists.
    if (_watch == nullptr) {
        _watch = new FileWatch(_path, this);
        connect(_watch, &FileWatch::touched, this, &ConfigStore::_take_external_edit);
    }
}

void ConfigStore::_take_external_edit() {
    // A file removed, or made a folder, holds no edit: the next save writes the file again. One
    // that holds again what the program knows is none either.
    const std::optional<QByteArray> bytes = read_document_bytes(_path);
    // The program's own saves raise notices as well; their bytes equal _bytes_on_disk and end
    // here.
    if (!bytes || *bytes == _bytes_on_disk) {
        _stop_waiting_for_edit();
        return;
    }
    if (const std::optional<Json> edited = document_from_bytes(*bytes)) {
        _stop_waiting_for_edit();
        _apply_external_edit(*bytes, *edited);
        return;
    }
    // Some editors empty the file and write it a moment later, or write it in parts: what
    // cannot be read is judged once it stands still.
    if (_edit_in_progress != bytes) {
        // The timer restarts only when the content differs from what was last seen. Repeated
        // notices about the same half-written bytes therefore do not put off the judgement.
        _edit_in_progress = bytes;
        _edit_settle.start();
    }
}

void ConfigStore::_on_edit_settled() {
    // The file is read again, because it may have changed without a notice so far. Only bytes that
    // stood still for the whole interval are refused; anything else goes through the full check
    // once more.
    const std::optional<QByteArray> bytes = read_document_bytes(_path);
    if (bytes && bytes == _edit_in_progress) {
        _refuse_external_edit(*bytes);
    } else {
        _take_external_edit();
    }
}

void ConfigStore::_stop_waiting_for_edit() {
    _edit_in_progress.reset();
    _edit_settle.stop();
}

// For a caller that cannot wait for the settle timer. The file is read again first, so an edit
// completed in the meantime is applied instead of refused.
void ConfigStore::judge_edit_in_progress() {
    if (_edit_in_progress) {
        _take_external_edit();
    }
    if (_edit_in_progress) {
        _refuse_external_edit(*_edit_in_progress);
    }
}

void ConfigStore::_apply_external_edit(const QByteArray& bytes, const Json& edited) {
    qCInfo(log_config) << _path << "was edited by other hands; applied";
    // The damaged content is no longer in the file, so there is nothing left to copy before the
    // next save.
    _damaged_file_not_kept = false;
    _bytes_on_disk = bytes;
    const Json edited_form = written_form(edited);
    // The three sides are compared in written form, then laid over the defaults, so a key deleted
    // by the edit returns with its default. If the program changed interval from 4 to 6 and the
    // edit changed only hotkey, the result has both changes.
    Json previous = std::exchange(
        _data, document_over_defaults(merge_edit(_edit_base, written_form(_data), edited_form)));
    // Written forms carry no hidden, so the merge would reset it to false and lose the boss key's
    // state.
    _data["hidden"] = previous["hidden"];
    // Set to the edit, not to the merged document, so that unsaved() below sees what the program
    // adds to it. Both are set before the signals, whose receivers may ask for a save.
    _on_disk = edited_form;
    _edit_base = edited_form;
    {
        const QScopedValueRollback applying(_applying_external_edit, true);
        // Signals go out only after _data is complete, one for each known key that differs.
        // Changes to unknown keys are taken over silently.
        for (const KeyRow& row : KEYS) {
            if (json_member(previous, row.name) != json_member(_data, row.name)) {
                emit changed(row.key);
            }
        }
    }
    // The program's own changes since the file was read go into it too.
    if (unsaved()) {
        request_save();
    }
}

void ConfigStore::_refuse_external_edit(const QByteArray& bytes) {
    qCInfo(log_config) << _path << "was edited into no usable configuration; not applied";
    _stop_waiting_for_edit();
    _bytes_on_disk = bytes;
    // With no usable form on disk, unsaved() is true whatever _data holds. _edit_base stays at the
    // last usable state, so a later good edit is still merged from there.
    _on_disk.reset();
    if (const std::optional<QString> error = _keep_damaged_copy()) {
        // Not written over while no copy is kept; the next save tries again.
        static_cast<void>(_fail_save(*error));
        return;
    }
    emit external_edit_unreadable();
    // At once: an end by a crash or a power cut would otherwise leave no configuration.
    static_cast<void>(save());
}

// The flag outlives the call: while it is set, save() tries the copy again before it may replace
// the file.
std::optional<QString> ConfigStore::_keep_damaged_copy() {
    std::optional<QString> error = keep_damaged_copy(_path);
    _damaged_file_not_kept = error.has_value();
    return error;
}

// Its fixed result of false lets save() report the failure and return in one statement. The stored
// reason stays until a save succeeds.
bool ConfigStore::_fail_save(const QString& reason) {
    qCInfo(log_config) << "could not save" << _path << "-" << reason;
    _last_save_error = reason;
    emit save_failed(reason);
    return false;
}

bool ConfigStore::save() {
    // This save covers whatever the pending one was asked for.
    _deferred_save.stop();
    // An edit made just now, before its notice came, is taken rather than written over.
    if (_watch != nullptr) {
        _take_external_edit();
        // Writing now would replace an edit that is still arriving. True here means that nothing
        // failed, not that the file holds the current document.
        if (_edit_in_progress) {
            return true;
        }
    }
    if (_damaged_file_not_kept) {
        if (const std::optional<QString> error = _keep_damaged_copy()) {
            return _fail_save(*error);
        }
    }
    Json written = written_form(_data);
    // Invalid UTF-8 in a string is replaced with a substitute character; with the default handler
    // dump() would throw.
    const QByteArray text =
        with_native_line_ends(written.dump(2, ' ', false, Json::error_handler_t::replace)).toUtf8();
    if (const std::optional<QString> error = write_file_atomically(_path, text)) {
        return _fail_save(*error);
    }
    // The remembered states move on only after the write succeeded. After a failure unsaved()
    // still holds and the old merge base stays valid. The exact bytes are kept, line ends
    // included, since later reads are compared with them.
    _bytes_on_disk = text;
    _edit_base = written;
    _on_disk = std::move(written);
    _last_save_error.clear();
    return true;
}

bool ConfigStore::unsaved() const {
    return !_on_disk || written_form(_data) != *_on_disk;
}

void ConfigStore::request_save() {
    _deferred_save.start();
}

const Json& ConfigStore::_value(Key key) const {
    return json_member(_data, row_of(key).name);
}

// A value of the wrong type gives way to its default before the change. For style that is the full
// one from DEFAULT_CONFIG, as the row holds only an empty map. The reference is good until a
// member is added to _data, which can move the others in an ordered object.
Json& ConfigStore::_value_to_change(Key key) {
    const KeyRow& row = row_of(key);
    Json& value = _data[row.name];
    if (value.type() != row.default_value.type()) {
        value = DEFAULT_CONFIG.contains(row.name) ? DEFAULT_CONFIG.at(row.name) : row.default_value;
    }
    return value;
}

const Json& ConfigStore::_map(Key key) const {
    // Static, so that the returned reference stays valid after the call.
    static const Json empty = Json::object();
    const Json& value = _value(key);
    return value.is_object() ? value : empty;
}

// Adds the map when it is missing. It serves keys that are written only when filled, so a map left
// empty afterwards does not reach the file.
Json& ConfigStore::_map_to_change(Key key) {
    Json& value = _data[row_of(key).name];
    if (!value.is_object()) {
        value = Json::object();
    }
    return value;
}

template <typename Change>
void ConfigStore::_write(Key key, Change change) {
    // A copy, because change() alters the value in place. Comparing afterwards keeps a setter that
    // stores the same value from emitting; the value is looked up anew since change() may have
    // added the member.
    const Json before = _value(key);
    change();
    if (_value(key) != before) {
        emit changed(key);
    }
}

template <typename Change>
void ConfigStore::_write_window_record(const QString& key_text, Change change) {
    // Copied before the next line, which can create the record or replace a windows value that is
    // no map. A missing record reads as null, so creating one counts as a change. Only this record
    // is compared, not all of them.
    const Json before = json_member(_value(Key::windows), key_text.toStdString());
    Json& record = _value_to_change(Key::windows)[key_text.toStdString()];
    if (!record.is_object()) {
        record = Json::object();
    }
    change(record);
    if (record != before) {
        emit changed(Key::windows);
    }
}

bool ConfigStore::get(Setting<bool> setting) const {
    return json_bool(_value(setting.key), json_bool(row_of(setting.key).default_value, false));
}

int ConfigStore::get(Setting<int> setting) const {
    const KeyRow& row = row_of(setting.key);
    // The range is applied on reading as well, and a value that is no number falls back to the
    // row's default.
    return int_in_range(_value(setting.key), row.default_value, row.range);
}

QString ConfigStore::get(Setting<QString> setting) const {
    return json_string(_value(setting.key), json_string(row_of(setting.key).default_value));
}

void ConfigStore::set(Setting<bool> setting, bool value) {
    _write(setting.key, [&] { _data[row_of(setting.key).name] = value; });
}

void ConfigStore::set(Setting<int> setting, int value) {
    const Range range = row_of(setting.key).range;
    _write(setting.key, [&] {
        // An interval of 0 is stored as 1, so _data holds only values the range allows.
        _data[row_of(setting.key).name] = std::clamp(value, range.minimum, range.maximum);
    });
}

void ConfigStore::set(Setting<QString> setting, const QString& value) {
    _write(setting.key, [&] { _data[row_of(setting.key).name] = value.toStdString(); });
}

namespace {

// The stored texts of the quote source choices.
constexpr std::array<std::pair<QuoteSourceChoice, const char*>, 3> QUOTE_SOURCE_TEXTS = {{
    {QuoteSourceChoice::Automatic, "auto"},
    {QuoteSourceChoice::FirstOnly, "primary"},
    {QuoteSourceChoice::SecondOnly, "secondary"},
}};

}  // namespace

QuoteSourceChoice ConfigStore::get(Setting<QuoteSourceChoice> setting) const {
    const std::string stored = json_string(_value(setting.key), {}).toStdString();
    for (const auto& [choice, text] : QUOTE_SOURCE_TEXTS) {
        if (stored == text) {
            return choice;
        }
    }
    // An unknown or missing text reads as the automatic choice but stays in the document until a
    // choice is set.
    return QuoteSourceChoice::Automatic;
}

void ConfigStore::set(Setting<QuoteSourceChoice> setting, QuoteSourceChoice value) {
    for (const auto& entry : QUOTE_SOURCE_TEXTS) {
        if (entry.first == value) {
            _write(setting.key, [&] { _data[row_of(setting.key).name] = entry.second; });
        }
    }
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

// Replaces the codes but keeps stored entries that are not codes, moved behind them. If is_code
// accepts "a" and "b", a stored list of "a", 7, "b" and new codes of just "b" give "b", 7.
void ConfigStore::set_stocks(const QStringList& codes,
                             const std::function<bool(const QString&)>& is_code) {
    _write(Key::stocks, [&] {
        Json list = Json::array();
        for (const QString& code : codes) {
            list.push_back(code.toStdString());
        }
        Json& stored = _value_to_change(Key::stocks);
        for (const Json& entry : stored) {
            if (!entry.is_string() || !is_code(QString::fromStdString(entry.get<std::string>()))) {
                list.push_back(entry);
            }
        }
        stored = std::move(list);
    });
}

// Each field falls back on its own, so one unusable entry does not cost the others.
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
    _write(Key::style, [&] {
        // Only the four fields are assigned, so other members of the stored style survive. The
        // numbers go in as given; style() brings them into range on reading.
        Json& stored = _value_to_change(Key::style);
        stored[STYLE_FONT_FAMILY.name] = style.font_family.toStdString();
        stored[STYLE_FONT_SIZE.name] = style.font_size;
        stored[STYLE_COLOR.name] = style.color.toStdString();
        stored[STYLE_ALPHA.name] = style.alpha;
    });
}

ProgramSettings ConfigStore::program_settings() const {
    return {get(settings::autostart), get(settings::start_minimized), get(settings::quote_source)};
}

// Each switch goes through its own setter, so receivers get a separate signal for each one that
// really changed.
void ConfigStore::set_program_settings(const ProgramSettings& program) {
    set(settings::autostart, program.autostart);
    set(settings::start_minimized, program.start_minimized);
    set(settings::quote_source, program.quote_source);
}

WindowRecord ConfigStore::window_record(const QString& key_text) const {
    const Json& record = json_member(_value(Key::windows), key_text.toStdString());
    WindowRecord result;
    result.open = json_bool(json_member(record, WINDOW_OPEN), false);
    const std::optional<int> x = json_exact_int(json_member(record, WINDOW_X));
    const std::optional<int> y = json_exact_int(json_member(record, WINDOW_Y));
    // One coordinate alone gives no position.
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

void ConfigStore::set_window_open(const QString& key_text, bool open) {
    _write_window_record(key_text, [open](Json& record) { record[WINDOW_OPEN] = open; });
}

void ConfigStore::set_window_position(const QString& key_text, QPoint position) {
    // Both coordinates are set in one change, so a move emits at most one signal and is not seen
    // half done.
    _write_window_record(key_text, [position](Json& record) {
        record[WINDOW_X] = position.x();
        record[WINDOW_Y] = position.y();
    });
}

void ConfigStore::remove_window_records(const std::function<bool(const QString&)>& matches) {
    // A value of another type gives way to an empty map, which is a change too.
    const bool was_map = _value(Key::windows).is_object();
    Json& records = _value_to_change(Key::windows);
    // Names are collected first, because erasing while walking the records would invalidate the
    // iteration.
    std::vector<std::string> matching;
    for (const auto& [text, record] : records.items()) {
        if (matches(QString::fromStdString(text))) {
            matching.push_back(text);
        }
    }
    for (const std::string& text : matching) {
        records.erase(text);
    }
    if (!was_map || !matching.empty()) {
        emit changed(Key::windows);
    }
}

std::optional<QString> ConfigStore::alias(const QString& code) const {
    const Json& stored = json_member(_map(Key::aliases), code.toStdString());
    // A stored empty text is returned as an alias; none means missing or not a text.
    return stored.is_string() ? std::optional<QString>(json_string(stored)) : std::nullopt;
}

void ConfigStore::set_alias(const QString& code, const QString& alias) {
    _write(Key::aliases,
           [&] { _map_to_change(Key::aliases)[code.toStdString()] = alias.toStdString(); });
}

void ConfigStore::remove_alias(const QString& code) {
    // Aliases of another type stay as they are: nothing of them was ever shown.
    if (_map(Key::aliases).contains(code.toStdString())) {
        _write(Key::aliases, [&] { _map_to_change(Key::aliases).erase(code.toStdString()); });
    }
}

AlertLevels ConfigStore::alert_levels(const QString& code) const {
    const Json& record = json_member(_map(Key::alerts), code.toStdString());
    return {level_of(record, ALERT_ABOVE), level_of(record, ALERT_BELOW)};
}

bool ConfigStore::has_alerts() const {
    // Counts entries, not usable levels: a stock whose record holds nothing readable still makes
    // this true.
    return !_map(Key::alerts).empty();
}

void ConfigStore::set_alert_levels(const QString& code, const AlertLevels& levels) {
    const std::string key = code.toStdString();
    const Json& stored = json_member(_map(Key::alerts), key);
    // Clearing a stock that has no record must not touch the document; going on would turn an
    // alerts value of another type into an empty map.
    if (levels.empty() && stored.is_null()) {
        return;
    }
    // Works on a copy, so unknown members of the record survive and the stored value stays as it
    // was until _write compares before and after.
    Json record = stored.is_object() ? stored : Json::object();
    const std::array<std::pair<const char*, std::optional<double>>, 2> sides = {{
        {ALERT_ABOVE, levels.above},
        {ALERT_BELOW, levels.below},
    }};
    for (const auto& [side, level] : sides) {
        // A level as it reads stays as it is written; an unusable value, read as no level,
        // stays in the file like every other.
        if (level == level_of(record, side)) {
            continue;
        }
        if (level) {
            record[side] = level_json(*level);
        } else {
            record.erase(side);
        }
    }
    _write(Key::alerts, [&] {
        Json& alerts = _map_to_change(Key::alerts);
        // Dropping the emptied record lets the whole map become empty, and then the key disappears
        // from the file.
        if (record.empty()) {
            alerts.erase(key);
        } else {
            alerts[key] = std::move(record);
        }
    });
}

void ConfigStore::remove_alerts(const QString& code) {
    if (_map(Key::alerts).contains(code.toStdString())) {
        _write(Key::alerts, [&] { _map_to_change(Key::alerts).erase(code.toStdString()); });
    }
}

std::optional<Holding> ConfigStore::holding(const QString& code) const {
    const Json& record = json_member(_map(Key::holdings), code.toStdString());
    const std::optional<qint64> shares = shares_of(record);
    // Without a usable share count there is no holding, even when a cost is stored.
    if (!shares) {
        return std::nullopt;
    }
    return Holding{*shares, cost_of(record)};
}

void ConfigStore::set_holding(const QString& code, const Holding& holding) {
    if (holding.shares <= 0) {
        remove_holding(code);
        return;
    }
    const std::string key = code.toStdString();
    const Json& stored = json_member(_map(Key::holdings), key);
    Json record = stored.is_object() ? stored : Json::object();
    // A field that already reads as wanted is not touched. An unusable cost reads as none and
    // therefore stays when no cost is given; it goes only when a readable one is cleared.
    if (shares_of(record) != holding.shares) {
        record[HOLDING_SHARES] = holding.shares;
    }
    if (holding.cost != cost_of(record)) {
        if (holding.cost) {
            // Parsed from its own shortest text, the number is written as that text.
            record[HOLDING_COST] = Json::parse(holding.cost->plain_text().toStdString());
        } else {
            record.erase(HOLDING_COST);
        }
    }
    _write(Key::holdings, [&] { _map_to_change(Key::holdings)[key] = std::move(record); });
}

void ConfigStore::remove_holding(const QString& code) {
    // Asking first avoids creating the map, or replacing a value of another type, only to remove
    // nothing from it.
    if (_map(Key::holdings).contains(code.toStdString())) {
        _write(Key::holdings, [&] { _map_to_change(Key::holdings).erase(code.toStdString()); });
    }
}
