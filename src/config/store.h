#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

#include "config/config_folder.h"
#include "config/defaults.h"
#include "config/json_access.h"
#include "config/keys.h"
#include "config/settings.h"

class FileWatch;

// The one configuration document, config.json, merged over the defaults on load and saved
// whole and atomically on every change. Readers follow `changed`; writers only write.
class ConfigStore final : public QObject {
    Q_OBJECT

public:
    // Without a path: config.json in config_dir().
    explicit ConfigStore(const QString& path = {});
    // Writes a save that was asked for and has not run yet.
    ~ConfigStore() override;

    // An unreadable file is an edit still being written (emptied by an editor that writes a
    // moment later, or half written) until it has stood still this long.
    static constexpr int EDIT_SETTLE_MS = 2000;

    const Json& load();
    // From now on an edit of the file by other hands is read as at the start and applied as if
    // made here, each key that changed announced through `changed`; what the program changed
    // since it read the file stays over it. One that cannot be read and stands still is not
    // applied: a copy is kept as config.json.bad, external_edit_unreadable tells it, and the
    // program's document is written back at once. The program's own saves are no edits.
    void follow_external_edits();
    // Judges an edit still being written as it stands, for the end of a run, which cannot wait
    // for it to settle.
    void judge_edit_in_progress();
    // True while the changes of such an edit are announced: what follows the file alone
    // (which windows are open) acts only then, never on the program's own writes.
    bool applying_external_edit() const { return _applying_external_edit; }
    // What the start found where the file is: nothing or a document, damaged content (a copy
    // kept as config.json.bad, or none when that failed), or no regular file at all (a folder,
    // a device), which is left alone. In all but the first the defaults apply, and a damaged
    // file stays until the first save replaces it.
    enum class LoadOutcome { usable, damaged_kept_aside, damaged_not_kept, not_a_file };
    LoadOutcome load_outcome() const { return _load_outcome; }
    bool load_failed() const { return _load_outcome != LoadOutcome::usable; }

    // Writes the whole document but `hidden` at once; false when the file could not be
    // replaced, in which case the file keeps its previous content, memory keeps the change,
    // last_save_error() says why and save_failed is emitted. While an edit by other hands is
    // still being written the save waits for it, and follows once the edit is applied or
    // refused: writing now would lose what the editor writes next.
    [[nodiscard]] bool save();
    // Saves on the next turn of the event loop, if the document differs from the file's:
    // changes made one after another in one turn are written once.
    void request_save();
    bool save_pending() const { return _deferred_save.isActive(); }
    // Whether the document differs from what the file held when it was loaded or last saved,
    // or there is no such file.
    bool unsaved() const;
    const QString& last_save_error() const { return _last_save_error; }

    const QString& path() const { return _path; }
    // The whole document, as it is written (but `hidden`) and as tests inspect it. A change
    // made through it is announced to no one.
    Json& data() { return _data; }
    const Json& data() const { return _data; }

    // Typed reads: a value of another type reads as the default, a number out of its range as
    // the nearest end of it. Writes change memory only; the caller saves.
    bool get(Setting<bool> setting) const;
    int get(Setting<int> setting) const;
    QString get(Setting<QString> setting) const;
    void set(Setting<bool> setting, bool value);
    void set(Setting<int> setting, int value);
    void set(Setting<QString> setting, const QString& value);
    // An unknown text reads as automatic.
    QuoteSourceChoice get(Setting<QuoteSourceChoice> setting) const;
    void set(Setting<QuoteSourceChoice> setting, QuoteSourceChoice value);

    // The texts of the watch list, in order; entries of another type are skipped.
    QStringList stocks() const;
    // The watch list becomes `codes`. Old entries that `is_code` refuses, and those of
    // another type, were never listed: they stay behind the codes as they were.
    void set_stocks(const QStringList& codes, const std::function<bool(const QString&)>& is_code);

    FloatStyle style() const;
    // Writes the four fields; unknown fields of the stored style stay.
    void set_style(const FloatStyle& style);

    ProgramSettings program_settings() const;
    void set_program_settings(const ProgramSettings& program);

    // The record of one floating window under its key text; an absent or broken record
    // reads as closed without a position.
    WindowRecord window_record(const QString& key_text) const;
    // The key texts of the records that say open, in the order in which they were made.
    QStringList open_window_keys() const;
    void set_window_open(const QString& key_text, bool open);
    void set_window_position(const QString& key_text, QPoint position);
    void remove_window_records(const std::function<bool(const QString& key_text)>& matches);

    // The display name stored for a market code, as it was written; none when there is no
    // text. Whether it is fit to show is for the caller to judge.
    std::optional<QString> alias(const QString& code) const;
    // Aliases of another type than a map give way to a map holding this one alias.
    void set_alias(const QString& code, const QString& alias);
    void remove_alias(const QString& code);

    // The price levels stored for a market code; a level that is no finite number above 0 is
    // unset.
    AlertLevels alert_levels(const QString& code) const;
    // Whether any stock has a record of levels, so that most watch lists look none up.
    bool has_alerts() const;
    // Writes the levels that differ from those read, with up to three decimals, a whole number
    // of yuan as an integer; the record's other members stay. No member left removes it.
    void set_alert_levels(const QString& code, const AlertLevels& levels);
    void remove_alerts(const QString& code);

    // The holding stored for a market code; none unless its record holds a whole number of
    // shares from 1 to Holding::MAX_SHARES. A cost that is no number from 0 to
    // Holding::MAX_COST reads as unknown.
    std::optional<Holding> holding(const QString& code) const;
    // Writes the members that differ from those read, numbers as the user typed them
    // (1450.5, not 1450.4999999); the record's other members stay. No shares removes it.
    void set_holding(const QString& code, const Holding& holding);
    void remove_holding(const QString& code);

signals:
    // A write changed the key's value. Neither loading nor saving announces anything, nor does
    // a write that leaves the value as it was.
    void changed(Key key);
    void save_failed(const QString& reason);
    // An edit by other hands could not be read: it was not applied, a copy of it lies in
    // config.json.bad, and the file is written back.
    void external_edit_unreadable();

private:
    const Json& _value(Key key) const;
    Json& _value_to_change(Key key);
    // A map-valued key (aliases, alerts, holdings); empty when it holds another type.
    const Json& _map(Key key) const;
    // The same map, to be changed in place; another type becomes an empty map.
    Json& _map_to_change(Key key);
    // Runs `change` and announces the key when its value is no longer what it was.
    template <typename Change>
    void _write(Key key, Change change);
    // The same for the one window record `change` is handed: only that record is compared, as
    // the map can hold thousands.
    template <typename Change>
    void _write_window_record(const QString& key_text, Change change);
    // Keeps a copy of the damaged file; the reason when none could be kept.
    std::optional<QString> _keep_damaged_copy();
    bool _fail_save(const QString& reason);
    // Applies the file when it holds other bytes than the program last read or wrote there.
    void _take_external_edit();
    void _apply_external_edit(const QByteArray& bytes, const Json& edited);
    void _refuse_external_edit(const QByteArray& bytes);
    void _on_edit_settled();
    void _stop_waiting_for_edit();
    void _save_if_unsaved();

    QString _path;
    Json _data;
    LoadOutcome _load_outcome = LoadOutcome::usable;
    // A damaged file stands where the next save would replace it, and no copy of it is kept.
    bool _damaged_file_not_kept = false;
    // The written form of the file's document as last read or written; none without a file.
    std::optional<Json> _on_disk;
    // The written form of the document the file last held as read or written here, or the
    // defaults the program started from: what the program's changes are measured against when
    // an edit by other hands comes.
    Json _edit_base;
    QString _last_save_error;
    QTimer _deferred_save;
    // The file's bytes as the program last read or wrote them; anything else there is an edit.
    QByteArray _bytes_on_disk;
    FileWatch* _watch = nullptr;
    bool _applying_external_edit = false;
    // The bytes of an unreadable file that may still be being written, and the wait for it to
    // stand still.
    std::optional<QByteArray> _edit_in_progress;
    QTimer _edit_settle;
};
