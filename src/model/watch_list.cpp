/*
 * Keeps the ordered codes and a hash from code to row in step with each other and with the
 * configuration. A change made here updates both inside the model's begin and end calls, then is
 * stored, then announced. A change coming from the configuration replaces the whole list in a
 * model reset and is not written back.
 */
#include "model/watch_list.h"

#include <QSet>
#include <algorithm>

#include "config/store.h"
#include "market/codes.h"

namespace {

// The file's entries that are market codes, each at its first place.
QStringList listed_codes(const QStringList& entries) {
    // Entries A, x, B, A, where x is no market code, give A, B.
    QStringList codes;
    QSet<QString> seen;
    for (const QString& entry : entries) {
        if (is_market_code(entry) && !seen.contains(entry)) {
            seen.insert(entry);
            codes.append(entry);
        }
    }
    return codes;
}

}  // namespace

WatchList::WatchList(ConfigStore& config, QObject* parent)
    : QAbstractListModel(parent), _config(config), _codes(listed_codes(config.stocks())) {
    _index_rows();
    connect(&_config, &ConfigStore::changed, this, &WatchList::_on_config_changed);
}

bool WatchList::add(const QString& code) {
    return insert(_codes.size(), code);
}

bool WatchList::insert(qsizetype row, const QString& code) {
    if (!is_market_code(code) || contains(code)) {
        return false;
    }
    // In a list of three codes, row 7 becomes 3 and row -1 becomes 0.
    const int at = static_cast<int>(std::clamp<qsizetype>(row, 0, _codes.size()));
    beginInsertRows(QModelIndex(), at, at);
    _codes.insert(at, code);
    // The index is rebuilt before endInsertRows, whose signal may lead a receiver straight to
    // row_of or contains.
    _index_rows();
    endInsertRows();
    _store();
    emit codes_changed(_codes);
    return true;
}

bool WatchList::remove(const QString& code) {
    const int row = row_of(code);
    if (row < 0) {
        return false;
    }
    beginRemoveRows(QModelIndex(), row, row);
    _codes.removeAt(row);
    _index_rows();
    endRemoveRows();
    _store();
    emit codes_changed(_codes);
    return true;
}

int WatchList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_codes.size());
}

QVariant WatchList::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole) {
        return {};
    }
    return _codes.at(index.row());
}

void WatchList::_on_config_changed(Key key) {
    if (key != Key::stocks) {
        return;
    }
    // The list's own writes leave the stored codes as they are here; an edit of the file does
    // not.
    const QStringList stored = listed_codes(_config.stocks());
    // Both sides are filtered, so an edit that only adds a repeated code or a non-code resets
    // nothing; a new order does.
    if (stored == _codes) {
        return;
    }
    // Gathered while _codes still holds the old list. A mere reordering leaves this empty.
    QStringList dropped;
    for (const QString& code : _codes) {
        if (!stored.contains(code)) {
            dropped.append(code);
        }
    }
    beginResetModel();
    _codes = stored;
    _index_rows();
    endResetModel();
    emit codes_changed(_codes);
    if (!dropped.isEmpty()) {
        emit dropped_by_edit(dropped);
    }
}

void WatchList::_store() {
    // Entries that are no market code were never listed: they stay in the file, after the codes.
    _config.set_stocks(_codes, [](const QString& entry) { return is_market_code(entry); });
    _config.request_save();
}

void WatchList::_index_rows() {
    // Built anew because an insertion or removal shifts the row of every code after it.
    _rows.clear();
    _rows.reserve(_codes.size());
    for (int row = 0; row < _codes.size(); ++row) {
        _rows.insert(_codes.at(row), row);
    }
}
