#include "model/quote_table_model.h"

#include <QBrush>
#include <QStringList>
#include <algorithm>

#include "config/store.h"
#include "market/aliases.h"
#include "market/holdings.h"
#include "market/monitor.h"
#include "market/name_text.h"
#include "market/quote_freshness.h"
#include "model/table_fields.h"
#include "model/watch_list.h"

namespace {

// The fields of a stock's detail line, the change percent before the change.
const QStringList DETAIL_FIELDS = {"name", "code", "price", "change_pct", "change"};
constexpr char DETAIL_SEPARATOR[] = "  ";

bool all_fields(const TableField&) {
    return true;
}

bool no_field(const TableField&) {
    return false;
}

bool profit_field(const TableField& field) {
    return field.source == TableField::Source::profit;
}

bool name_field(const TableField& field) {
    return field.name == QLatin1String("name");
}

}  // namespace

struct QuoteTableModel::Sources {
    Sources(ConfigStore& config, const QStringList& watched, const QuoteSnapshot& snapshot,
            const QuoteFreshness& freshness, const std::optional<QString>& marker_in_force)
        : quotes(snapshot),
          profits(config, watched, quotes),
          aliases(config),
          marker(freshness.stale_marker()),
          marker_changed(marker != marker_in_force),
          showing_cached(freshness.showing_cached()) {}

    const QuoteSnapshot& quotes;
    const HoldingProfits profits;
    const StockAliases aliases;
    const std::optional<QString> marker;
    const bool marker_changed;
    const bool showing_cached;
};

QuoteTableModel::QuoteTableModel(ConfigStore& config, const WatchList& watch_list,
                                 const QuoteMonitor& monitor, QObject* parent)
    : QAbstractTableModel(parent),
      _config(config),
      _watch_list(watch_list),
      _monitor(monitor),
      _freshness(new QuoteFreshness(monitor, this)),
      _quotes(monitor.quotes()) {
    _on_stocks_reset();

    connect(&watch_list, &WatchList::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) {
                beginInsertRows(QModelIndex(), first, last);
            });
    connect(&watch_list, &WatchList::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { _on_stocks_inserted(first, last); });
    connect(&watch_list, &WatchList::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                beginRemoveRows(QModelIndex(), first, last);
            });
    connect(&watch_list, &WatchList::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { _on_stocks_removed(first, last); });
    connect(&watch_list, &WatchList::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&watch_list, &WatchList::modelReset, this, [this] {
        _on_stocks_reset();
        endResetModel();
    });

    connect(&monitor, &QuoteMonitor::quotes_updated, this, [this](const QuoteSnapshot& quotes) {
        _quotes = quotes;
        _update(all_fields);
    });
    // The stocks whose values are meant to be live change as markets open and close.
    connect(&monitor, &QuoteMonitor::heartbeat, this, [this] {
        if (_stale_marker) {
            _update(no_field);
        }
    });
    connect(_freshness, &QuoteFreshness::stale_changed, this, [this] { _update(no_field); });
    connect(&config, &ConfigStore::changed, this, &QuoteTableModel::_on_config_changed);
}

QuoteTableModel::~QuoteTableModel() = default;

int QuoteTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

int QuoteTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_columns.size());
}

QVariant QuoteTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    const Row& row = _rows[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<std::size_t>(index.column());
    const TableField& field = *_columns[column];
    const bool stale_value = row.stale && field.live_value;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return row.texts[column];
        case Qt::TextAlignmentRole:
            return static_cast<int>(field.alignment.toInt());
        case Qt::ForegroundRole:
            return stale_value ? QVariant(QBrush(STALE_VALUE_COLOR)) : QVariant();
        case Qt::ToolTipRole:
        // Read out with the value, and by the whole-program tests.
        case Qt::AccessibleDescriptionRole:
            return stale_value ? QVariant(_stale_marker.value_or(QString())) : QVariant();
        case WindowKeyRole:
            if (const std::optional<WindowKey> key = _window_key(row, field)) {
                return QVariant::fromValue(*key);
            }
            return {};
        case StaleRole:
            return row.stale;
        case StaleMarkerRole:
            return row.stale ? _stale_marker.value_or(QString()) : QString();
        case DetailRole:
            return row.details[column];
        default:
            return {};
    }
}

QVariant QuoteTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount()) {
        return {};
    }
    return _columns[static_cast<std::size_t>(section)]->caption();
}

Qt::ItemFlags QuoteTableModel::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return Qt::NoItemFlags;
    }
    // A row of totals is no stock: nothing to select or delete.
    return _rows[static_cast<std::size_t>(index.row())].currency
               ? Qt::ItemIsEnabled
               : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QModelIndex QuoteTableModel::index_of(const WindowKey& key) const {
    const int column = _column_of(key.field);
    if (column < 0) {
        return {};
    }
    int row = -1;
    if (total_currency(key.code)) {
        const auto found = std::find_if(_rows.begin(), _rows.end(),
                                        [&key](const Row& each) { return each.code == key.code; });
        row = found == _rows.end() ? -1 : static_cast<int>(found - _rows.begin());
    } else {
        row = _watch_list.row_of(key.code);
    }
    if (row < 0 || row >= rowCount() || _rows[static_cast<std::size_t>(row)].code != key.code) {
        return {};
    }
    return index(row, column);
}

const TableField& QuoteTableModel::field_at(int column) const {
    return *_columns.at(static_cast<std::size_t>(column));
}

QString QuoteTableModel::code_at(int row) const {
    if (row < 0 || row >= rowCount() || _rows[static_cast<std::size_t>(row)].currency) {
        return {};
    }
    return _rows[static_cast<std::size_t>(row)].code;
}

void QuoteTableModel::_on_config_changed(Key key) {
    if (key == Key::aliases) {
        // A new display name shows at once, not at the next refresh.
        _update(name_field);
    } else if (key == Key::holdings) {
        _follow_holdings();
        _update(profit_field);
    }
}

void QuoteTableModel::_update(const FieldFilter& remade) {
    const Sources sources(_config, _watch_list.codes(), _quotes, *_freshness, _stale_marker);
    std::vector<std::pair<int, RowChange>> changes;
    for (std::size_t row = 0; row < _rows.size(); ++row) {
        const RowChange change = _refresh_row(_rows[row], sources, remade);
        if (change.first_text >= 0 || change.details || change.stale) {
            changes.emplace_back(static_cast<int>(row), change);
        }
    }
    _stale_marker = sources.marker;

    const int last_column = columnCount() - 1;
    for (const auto& [row, change] : changes) {
        if (change.first_text >= 0) {
            emit dataChanged(index(row, change.first_text), index(row, change.last_text),
                             {Qt::DisplayRole, Qt::AccessibleTextRole});
        }
        if (change.details || change.stale) {
            QList<int> roles{DetailRole};
            if (change.stale) {
                roles << StaleRole << StaleMarkerRole << Qt::ForegroundRole << Qt::ToolTipRole
                      << Qt::AccessibleDescriptionRole;
            }
            emit dataChanged(index(row, 0), index(row, last_column), roles);
        }
    }
}

QuoteTableModel::RowChange QuoteTableModel::_refresh_row(Row& row, const Sources& sources,
                                                         const FieldFilter& remade) {
    RowChange change;
    for (std::size_t column = 0; column < _columns.size(); ++column) {
        if (!remade(*_columns[column])) {
            continue;
        }
        QString text = _cell_text(row, *_columns[column], sources);
        if (text != row.texts[column]) {
            row.texts[column] = std::move(text);
            change.last_text = static_cast<int>(column);
            if (change.first_text < 0) {
                change.first_text = change.last_text;
            }
        }
    }

    const bool stale = sources.marker && _judged_stale(row, sources);
    change.stale = stale != row.stale || (stale && sources.marker_changed);
    row.stale = stale;

    // A stock's line is made of its texts; a total's says how many parts it has, which a new
    // quote can change without changing the sum.
    if (change.first_text < 0 && !change.stale && !row.currency) {
        return change;
    }
    const QString marker_end = stale ? QStringLiteral(" · ") + *sources.marker : QString();
    const QString stock_detail = row.currency ? QString() : _stock_detail(row, sources);
    for (std::size_t column = 0; column < _columns.size(); ++column) {
        const TableField& field = *_columns[column];
        QString detail;
        if (!row.currency) {
            detail = stock_detail.isEmpty() ? stock_detail : stock_detail + marker_end;
        } else if (field.source == TableField::Source::profit) {
            detail = sources.profits.total_detail(*row.currency, field.name) + marker_end;
        }
        if (detail != row.details[column]) {
            row.details[column] = std::move(detail);
            change.details = true;
        }
    }
    return change;
}

QString QuoteTableModel::_cell_text(const Row& row, const TableField& field,
                                    const Sources& sources) const {
    if (!row.currency) {
        return stock_cell_text(
            field, {row.code, sources.quotes.find(row.code), sources.aliases, sources.profits});
    }
    if (&field == _columns.front()) {
        return QString::fromUtf8(TOTAL_CAPTION);
    }
    if (field.source == TableField::Source::profit) {
        return sources.profits.total_text(*row.currency, field.name);
    }
    return {};
}

QString QuoteTableModel::_stock_detail(const Row& row, const Sources& sources) const {
    const Quote* quote = sources.quotes.find(row.code);
    if (quote == nullptr) {
        return {};
    }
    QStringList parts;
    for (const QString& field_name : DETAIL_FIELDS) {
        const int column = _column_of(field_name);
        const QString text =
            column >= 0 ? row.texts[static_cast<std::size_t>(column)]
                        : stock_cell_text(*table_field(field_name),
                                          {row.code, quote, sources.aliases, sources.profits});
        if (!text.isEmpty()) {
            // The name kept apart, so that it cannot move the numbers after it.
            parts.append(field_name == QLatin1String("name") ? isolated(text) : text);
        }
    }
    return parts.join(QLatin1String(DETAIL_SEPARATOR));
}

bool QuoteTableModel::_judged_stale(const Row& row, const Sources& sources) const {
    if (row.currency) {
        // A total is stale when one of the prices it sums is; the stocks' rows come first and are
        // judged already.
        return std::any_of(_rows.begin(), _rows.end(), [&](const Row& stock) {
            return !stock.currency && stock.stale && currency_of(stock.code) == *row.currency &&
                   sources.profits.holds(stock.code);
        });
    }
    // Values of an earlier run are stale everywhere; otherwise only those of the markets that
    // are meant to be live (a US stock is not stale in the mainland's session).
    return sources.showing_cached || _monitor.is_live(row.code);
}

std::optional<WindowKey> QuoteTableModel::_window_key(const Row& row,
                                                      const TableField& field) const {
    if (field.source != TableField::Source::profit) {
        return row.currency ? std::nullopt : std::optional<WindowKey>({row.code, field.name});
    }
    // A profit cell of a stock that is not held stays empty and opens nothing.
    if (!row.currency && !_config.holding(row.code)) {
        return std::nullopt;
    }
    return WindowKey{row.code, field.name};
}

void QuoteTableModel::_follow_holdings() {
    const Sources sources(_config, _watch_list.codes(), _quotes, *_freshness, _stale_marker);
    const std::vector<const TableField*> columns = table_columns(sources.profits.any());
    const auto old_count = static_cast<int>(_columns.size());
    const auto new_count = static_cast<int>(columns.size());
    // The profit columns come and go after the others.
    if (new_count > old_count) {
        beginInsertColumns(QModelIndex(), old_count, new_count - 1);
        _columns = columns;
        for (Row& row : _rows) {
            row.texts.resize(columns.size());
            row.details.resize(columns.size());
            static_cast<void>(_refresh_row(row, sources, profit_field));
        }
        endInsertColumns();
    } else if (new_count < old_count) {
        beginRemoveColumns(QModelIndex(), new_count, old_count - 1);
        _columns = columns;
        for (Row& row : _rows) {
            row.texts.resize(columns.size());
            row.details.resize(columns.size());
        }
        endRemoveColumns();
    }
    _set_total_rows(sources.profits.currencies());
}

void QuoteTableModel::_set_total_rows(const QStringList& currencies) {
    const int first = _stock_rows();
    QStringList shown;
    for (auto row = _rows.begin() + first; row != _rows.end(); ++row) {
        shown.append(*row->currency);
    }
    if (shown == currencies) {
        return;
    }
    if (!shown.isEmpty()) {
        beginRemoveRows(QModelIndex(), first, rowCount() - 1);
        _rows.resize(static_cast<std::size_t>(first));
        endRemoveRows();
    }
    if (!currencies.isEmpty()) {
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(currencies.size()) - 1);
        const Sources sources(_config, _watch_list.codes(), _quotes, *_freshness, _stale_marker);
        for (const QString& currency : currencies) {
            Row row = _new_row(total_code(currency), currency);
            static_cast<void>(_refresh_row(row, sources, all_fields));
            _rows.push_back(std::move(row));
        }
        endInsertRows();
    }
}

QuoteTableModel::Row QuoteTableModel::_new_row(const QString& code,
                                               std::optional<QString> currency) const {
    Row row{code, std::move(currency), {}, {}, false};
    row.texts.resize(_columns.size());
    row.details.resize(_columns.size());
    return row;
}

int QuoteTableModel::_stock_rows() const {
    return static_cast<int>(
        std::count_if(_rows.begin(), _rows.end(), [](const Row& row) { return !row.currency; }));
}

int QuoteTableModel::_column_of(const QString& field_name) const {
    for (std::size_t column = 0; column < _columns.size(); ++column) {
        if (_columns[column]->name == field_name) {
            return static_cast<int>(column);
        }
    }
    return -1;
}

void QuoteTableModel::_on_stocks_inserted(int first, int last) {
    const Sources sources(_config, _watch_list.codes(), _quotes, *_freshness, _stale_marker);
    for (int row = first; row <= last; ++row) {
        Row added = _new_row(_watch_list.codes().at(row), std::nullopt);
        static_cast<void>(_refresh_row(added, sources, all_fields));
        _rows.insert(_rows.begin() + row, std::move(added));
    }
    endInsertRows();
    _follow_holdings();
    _update(profit_field);
}

void QuoteTableModel::_on_stocks_removed(int first, int last) {
    // Added again, a stock shows no values until a reply brings them, as the schedule forgets
    // them too.
    for (int row = first; row <= last; ++row) {
        _quotes.remove(_rows[static_cast<std::size_t>(row)].code);
    }
    _rows.erase(_rows.begin() + first, _rows.begin() + last + 1);
    endRemoveRows();
    _follow_holdings();
    _update(profit_field);
}

void QuoteTableModel::_on_stocks_reset() {
    for (const QString& code : _quotes.codes()) {
        if (!_watch_list.contains(code)) {
            _quotes.remove(code);
        }
    }
    _columns.clear();
    _rows.clear();
    const Sources sources(_config, _watch_list.codes(), _quotes, *_freshness, _stale_marker);
    _columns = table_columns(sources.profits.any());
    for (const QString& code : _watch_list.codes()) {
        _rows.push_back(_new_row(code, std::nullopt));
    }
    for (const QString& currency : sources.profits.currencies()) {
        _rows.push_back(_new_row(total_code(currency), currency));
    }
    // The stocks first: a total's staleness follows theirs.
    for (Row& row : _rows) {
        static_cast<void>(_refresh_row(row, sources, all_fields));
    }
    _stale_marker = sources.marker;
}
