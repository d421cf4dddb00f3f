/*
 * Turns the watch list, the latest quotes and the user's holdings into a table: the stocks first,
 * then a row of totals per currency, with profit columns that come and go at the end. Cell texts
 * are made ahead and kept in _rows, so data mostly looks them up. New quotes, aliases and holdings
 * arrive as signals; _update remakes the cells a filter lets through, compares them with the old
 * ones and announces what differs. Rows and columns are added or removed between the begin and end
 * calls that Qt requires.
 */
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

// The fields of a stock's detail line, the name first and the change percent before the change.
const QStringList DETAIL_FIELDS = {"name", "code", "price", "change_pct", "change"};
constexpr char DETAIL_SEPARATOR[] = "  ";
// Room for a line of the usual length, made without growing.
constexpr qsizetype LINE_RESERVE = 80;

bool all_fields(const TableField&) {
    return true;
}

// Remakes no stock cell, yet a pass with this filter still judges staleness and sums the totals
// again.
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

// What one pass over the rows reads, so that they are all judged by the same marker and figures.
// It holds references and must not outlive the snapshots it was given. Members are set up in the
// order declared: profits needs quotes, and marker_changed needs marker.
struct QuoteTableModel::Sources {
    Sources(const QuoteSnapshot& snapshot, const QHash<QString, Holding>& held,
            const QuoteFreshness& freshness, const std::optional<QString>& marker_in_force,
            const QuoteSnapshot* made_from = nullptr)
        : quotes(snapshot),
          profits(held, quotes),
          marker(freshness.stale_marker()),
          marker_changed(marker != marker_in_force),
          showing_cached(freshness.showing_cached()),
          before(made_from) {}

    const QuoteSnapshot& quotes;
    const HoldingProfits profits;
    const std::optional<QString> marker;
    const bool marker_changed;
    const bool showing_cached;
    // The snapshot the cells were made from, the names and holdings being as they are; none
    // when that is not known.
    const QuoteSnapshot* before;
};

namespace {

// Whether a cell made from `before` is made alike from `now`.
bool same_inputs(const TableField& field, const Quote* before, const Quote* now) {
    // When a quote is missing, the pointers decide: missing both times means the same cell, while
    // a quote that has just arrived or gone means the cell must be made again.
    if (before == nullptr || now == nullptr) {
        return before == now;
    }
    // inputs names the Quote members the text depends on, so a reply that changes only other
    // members leaves the cell alone. An empty list counts as unchanged.
    return std::all_of(field.inputs.begin(), field.inputs.end(),
                       [&](QString Quote::*input) { return before->*input == now->*input; });
}

// The cells one pass changed, gathered into blocks of neighbouring cells told with the same
// roles: a reply that moves the prices of many stocks is told in a few signals, not one a stock.
class ChangedCells {
public:
    // The last row and last column belong to the block. Roles are held by pointer and matched by
    // address, so two separate lists with equal content would not join.
    struct Block {
        int first_row;
        int last_row;
        int first_column;
        int last_column;
        const QList<int>* roles;
    };

    // Rows come in order; the roles outlive the gathering.
    void add(int row, int first_column, int last_column, const QList<int>& roles) {
        // The first cell of a new row turns the blocks of the row before into candidates for
        // growth; further cells of the same row leave them as they are.
        if (row != _row) {
            _settle();
            _row = row;
        }
        // A block grows only straight down, with the same columns and roles. Column 2 changed in
        // rows 3, 4, 5 and 7 gives two blocks, 3 to 5 and 7 to 7, because the one ending at row 5
        // does not touch row 7.
        const auto below = std::find_if(_open.begin(), _open.end(), [&](const Block& block) {
            return block.last_row == row - 1 && block.first_column == first_column &&
                   block.last_column == last_column && block.roles == &roles;
        });
        if (below != _open.end()) {
            below->last_row = row;
            _growing.push_back(*below);
            _open.erase(below);
        } else {
            _growing.push_back({row, row, first_column, last_column, &roles});
        }
    }

    const std::vector<Block>& blocks() {
        // After settling, _open holds the blocks of the last row added, which nothing will extend
        // any more, so they are finished too.
        _settle();
        _done.insert(_done.end(), _open.begin(), _open.end());
        _open.clear();
        return _done;
    }

private:
    // The blocks of the last row are those the next row may extend.
    void _settle() {
        _done.insert(_done.end(), _open.begin(), _open.end());
        _open = std::move(_growing);
        // A moved-from vector has unspecified content, so it is emptied explicitly before the next
        // row fills it.
        _growing.clear();
    }

    int _row = -1;
    std::vector<Block> _open;
    std::vector<Block> _growing;
    std::vector<Block> _done;
};

const QList<int> TEXT_ROLES = {Qt::DisplayRole, Qt::AccessibleTextRole};
const QList<int> LINE_ROLES = {QuoteTableModel::DetailRole};
// The roles whose answer in data depends on the row's staleness or the marker's text. A role that
// comes to depend on them has to be listed here, or views will not read it again.
const QList<int> STALE_ROLES = {QuoteTableModel::DetailRole,     QuoteTableModel::StaleRole,
                                QuoteTableModel::StaleMarkerRole, Qt::ForegroundRole,
                                Qt::ToolTipRole,                  Qt::AccessibleDescriptionRole};

}  // namespace

QuoteTableModel::QuoteTableModel(ConfigStore& config, const WatchList& watch_list,
                                 const QuoteMonitor& monitor, QObject* parent)
    : QAbstractTableModel(parent),
      _config(config),
      _watch_list(watch_list),
      _monitor(monitor),
      _freshness(new QuoteFreshness(monitor, this)),
      _quotes(monitor.quotes()) {
    // The first fill shares the reset path but needs no begin and end calls, as no view can be
    // attached to the model yet.
    _on_stocks_reset();

    connect(&watch_list, &WatchList::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // Stocks take up the first rows, so the watch list's row numbers hold here
                // unchanged. The matching endInsertRows comes in _on_stocks_inserted, once _rows
                // has caught up; removal is split in the same way.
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
        // The old snapshot lives on through the call, because _update compares each stock's old
        // and new quote to skip cells whose inputs stayed equal.
        const QuoteSnapshot before = std::exchange(_quotes, quotes);
        _update(all_fields, &before);
    });
    // The stocks whose values are meant to be live change as markets open and close.
    connect(&monitor, &QuoteMonitor::heartbeat, this, [this] {
        // Without a marker in force no row is stale, so there is nothing to judge again.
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
    // Staleness is kept for the whole row, but only cells whose field is marked live_value are
    // coloured and explained.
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
            // A total has a detail text for each cell. A stock has one line shared by its whole
            // row, made at the first read and kept in row.line until _refresh_stock_row drops it.
            if (row.currency) {
                return row.details[column];
            }
            if (!row.line) {
                row.line = _stock_line(row);
            }
            return *row.line;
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
    // Totals are not in the watch list, so they are looked for among the rows themselves.
    if (total_currency(key.code)) {
        const auto found = std::find_if(_rows.begin(), _rows.end(),
                                        [&key](const Row& each) { return each.code == key.code; });
        row = found == _rows.end() ? -1 : static_cast<int>(found - _rows.begin());
    } else {
        row = _watch_list.row_of(key.code);
    }
    // The watch list changes before _rows follows, so its row number can briefly point at another
    // stock. Comparing the codes turns that case into an invalid index.
    if (row < 0 || row >= rowCount() || _rows[static_cast<std::size_t>(row)].code != key.code) {
        return {};
    }
    return index(row, column);
}

std::optional<WindowKey> QuoteTableModel::window_key(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return std::nullopt;
    }
    return _window_key(_rows[static_cast<std::size_t>(index.row())],
                       *_columns[static_cast<std::size_t>(index.column())]);
}

const TableField& QuoteTableModel::field_at(int column) const {
    // Unlike data, this throws std::out_of_range for a bad column; a negative one becomes a huge
    // index and throws as well.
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
        _read_what_the_user_gave();
        // No earlier snapshot is passed: the quotes have not changed, so comparing them would skip
        // the very cells whose alias did.
        _update(name_field);
    } else if (key == Key::holdings) {
        // The order matters: columns and totals follow from _held, and the profit cells can be
        // remade only once those are in place.
        _read_what_the_user_gave();
        _follow_holdings();
        _update(profit_field);
    }
}

void QuoteTableModel::_update(FieldFilter remade, const QuoteSnapshot* before) {
    const Sources sources(_quotes, _held, *_freshness, _stale_marker, before);
    ChangedCells texts;
    ChangedCells rows;
    const int last_column = columnCount() - 1;
    for (std::size_t at = 0; at < _rows.size(); ++at) {
        const int row = static_cast<int>(at);
        const RowChange change = _refresh_row(_rows[at], sources, remade);
        // Changed columns are noted in ascending order, so neighbours form runs: 1, 2 and 4 are
        // added as 1 to 2 and 4 to 4.
        for (auto first = change.texts.begin(); first != change.texts.end();) {
            auto last = first;
            while (last + 1 != change.texts.end() && *(last + 1) == *last + 1) {
                ++last;
            }
            texts.add(row, *first, *last, TEXT_ROLES);
            first = last + 1;
        }
        if (change.details || change.stale) {
            // STALE_ROLES includes the detail role, so a row whose line and staleness both changed
            // is told once, with the longer list.
            rows.add(row, 0, last_column, change.stale ? STALE_ROLES : LINE_ROLES);
        }
    }
    // Replaced after the rows are judged, since marker_changed compares with the old value, but
    // before the signals: views answer them by reading data, which shows _stale_marker in tooltips
    // and lines.
    _stale_marker = sources.marker;

    for (ChangedCells* changed : {&texts, &rows}) {
        for (const ChangedCells::Block& block : changed->blocks()) {
            emit dataChanged(index(block.first_row, block.first_column),
                             index(block.last_row, block.last_column), *block.roles);
        }
    }
}

QuoteTableModel::RowChange QuoteTableModel::_refresh_row(Row& row, const Sources& sources,
                                                         FieldFilter remade) {
    // Totals ignore the filter and are summed again in each pass, as their cells are made from
    // several stocks and not from one quote's inputs.
    return row.currency ? _refresh_total_row(row, sources) : _refresh_stock_row(row, sources, remade);
}

QuoteTableModel::RowChange QuoteTableModel::_refresh_stock_row(Row& row, const Sources& sources,
                                                               FieldFilter remade) {
    RowChange change;
    const Quote* quote = sources.quotes.find(row.code);
    const Quote* before = sources.before ? sources.before->find(row.code) : nullptr;
    const StockCellSource stock{row.code, quote, row.alias ? &*row.alias : nullptr,
                                sources.profits};
    // Without an earlier snapshot, each field the filter admits is made again. A new row depends
    // on this, as its texts start out empty.
    for (std::size_t column = 0; column < _columns.size(); ++column) {
        const TableField& field = *_columns[column];
        // Most values of most stocks stay as they were from one reply to the next, and a stock
        // that is not held has no profit to follow.
        if (!remade(field) ||
            (sources.before && (same_inputs(field, before, quote) ||
                                (field.source == TableField::Source::profit && !row.held)))) {
            continue;
        }
        QString text = stock_cell_text(field, stock);
        // Only a different text is noted, so a quote that moves without altering the formatted
        // value causes no signal for this cell.
        if (text != row.texts[column]) {
            row.texts[column] = std::move(text);
            change.texts.push_back(static_cast<int>(column));
        }
    }
    // Has to precede the check below, which drops the line when change.stale is set.
    _judge_staleness(row, sources, change);
    // The line is made of the texts and ends in the marker while stale. One that nobody has read
    // since it was last told changed needs no telling again.
    if ((!change.texts.empty() || change.stale) && row.line) {
        // Only dropped here: data makes it again at the next read, so a line nobody looks at costs
        // nothing.
        row.line.reset();
        change.details = true;
    }
    return change;
}

QuoteTableModel::RowChange QuoteTableModel::_refresh_total_row(Row& row, const Sources& sources) {
    RowChange change;
    // Judged first, because the profit details below end in the marker while the row is stale.
    // row.stale is set only when sources.marker holds a value, which the dereference on the next
    // line relies on.
    _judge_staleness(row, sources, change);
    const QString marker_end = row.stale ? QStringLiteral(" · ") + *sources.marker : QString();
    for (std::size_t column = 0; column < _columns.size(); ++column) {
        const TableField& field = *_columns[column];
        QString text;
        QString detail;
        if (column == 0) {
            text = QString::fromUtf8(TOTAL_CAPTION);
        } else if (field.source == TableField::Source::profit) {
            // The line says how many parts the sum has, which a new quote can change without
            // changing the sum.
            const ProfitTotal sum = sources.profits.total(*row.currency, field.name);
            text = HoldingProfits::total_text(*row.currency, sum);
            detail = HoldingProfits::total_detail(field.name, sum) + marker_end;
        }
        // In columns that are neither the first nor a profit column both strings stay empty, so
        // nothing is reported for them.
        if (text != row.texts[column]) {
            row.texts[column] = std::move(text);
            change.texts.push_back(static_cast<int>(column));
        }
        if (detail != row.details[column]) {
            row.details[column] = std::move(detail);
            change.details = true;
        }
    }
    return change;
}

void QuoteTableModel::_judge_staleness(Row& row, const Sources& sources, RowChange& change) const {
    const bool stale = sources.marker && _judged_stale(row, sources);
    // Besides a switch in either direction, a row that stays stale counts as changed when the
    // marker's wording differs, since the tooltip and the line show it.
    change.stale = stale != row.stale || (stale && sources.marker_changed);
    row.stale = stale;
}

QString QuoteTableModel::_stock_line(const Row& row) const {
    const Quote* quote = _quotes.find(row.code);
    if (quote == nullptr) {
        return {};
    }
    QString line;
    line.reserve(LINE_RESERVE);
    for (qsizetype part = 0; part < DETAIL_FIELDS.size(); ++part) {
        // _line_columns runs parallel to DETAIL_FIELDS. A field on show lends its cell's text; -1
        // means that it has no column, and the text is made from the quote instead.
        const int column = _line_columns[static_cast<std::size_t>(part)];
        const QString text = column >= 0 ? row.texts[static_cast<std::size_t>(column)]
                                         : quote_field_text(DETAIL_FIELDS.at(part), *quote,
                                                            row.alias ? &*row.alias : nullptr);
        // Left out before the separator is added, so an empty part leaves no double gap.
        if (text.isEmpty()) {
            continue;
        }
        if (!line.isEmpty()) {
            line += QLatin1String(DETAIL_SEPARATOR);
        }
        // The name kept apart, so that it cannot move the numbers after it.
        line += part == 0 ? isolated(text) : text;
    }
    if (row.stale && _stale_marker) {
        line += QStringLiteral(" · ") + *_stale_marker;
    }
    return line;
}

// Asked by _judge_staleness only while there is a marker, so this decides which rows the marker
// applies to, not whether there is one.
bool QuoteTableModel::_judged_stale(const Row& row, const Sources& sources) const {
    if (row.currency) {
        // A total is stale when one of the prices it sums is; the stocks' rows come first and are
        // judged already.
        return std::any_of(_rows.begin(), _rows.end(), [&](const Row& stock) {
            return !stock.currency && stock.stale && stock.held &&
                   currency_of(stock.code) == *row.currency;
        });
    }
    // Values of an earlier run are stale everywhere; otherwise only those of the markets that
    // are meant to be live (a US stock is not stale in the mainland's session).
    return sources.showing_cached || _monitor.is_live(row.code);
}

std::optional<WindowKey> QuoteTableModel::_window_key(const Row& row,
                                                      const TableField& field) const {
    if (field.source != TableField::Source::profit) {
        // In a row of totals the caption and the blank cells have no key; only the profit cells
        // do.
        return row.currency ? std::nullopt : std::optional<WindowKey>({row.code, field.name});
    }
    // A profit cell of a stock that is not held stays empty and opens nothing.
    if (!row.currency && !row.held) {
        return std::nullopt;
    }
    return WindowKey{row.code, field.name};
}

void QuoteTableModel::_read_what_the_user_gave() {
    // Has to run before a Sources is built, whose profits are taken from _held. The alias and held
    // flag copied into each stock row spare the later passes a lookup.
    _held = held_stocks(_config, _watch_list.codes());
    const StockAliases aliases(_config);
    for (Row& row : _rows) {
        if (!row.currency) {
            row.alias = aliases.alias(row.code);
            row.held = _held.contains(row.code);
        }
    }
}



void QuoteTableModel::_follow_holdings() {
    const Sources sources(_quotes, _held, *_freshness, _stale_marker);
    const std::vector<const TableField*> columns = table_columns(sources.profits.any());
    // Comparing the counts is enough, because the columns asked for depend on a single yes or no:
    // whether there are any profits.
    const auto old_count = static_cast<int>(_columns.size());
    const auto new_count = static_cast<int>(columns.size());
    // The profit columns come and go after the others.
    if (new_count > old_count) {
        // Growing from 8 to 10 columns, for example, announces 8 to 9, both ends included.
        beginInsertColumns(QModelIndex(), old_count, new_count - 1);
        // Refreshing walks _columns and writes texts and details by column number, so the columns
        // are set and both vectors resized before it runs.
        _set_columns(columns);
        for (Row& row : _rows) {
            row.texts.resize(columns.size());
            row.details.resize(columns.size());
            static_cast<void>(_refresh_row(row, sources, profit_field));
        }
        endInsertColumns();
    } else if (new_count < old_count) {
        beginRemoveColumns(QModelIndex(), new_count, old_count - 1);
        _set_columns(columns);
        for (Row& row : _rows) {
            row.texts.resize(columns.size());
            row.details.resize(columns.size());
        }
        endRemoveColumns();
    }
    // Comes last, because _new_row sizes the cells of a total by the columns now in place.
    _set_total_rows(sources.profits.currencies());
}

void QuoteTableModel::_set_total_rows(const QStringList& currencies) {
    const int first = _stock_rows();
    QStringList shown;
    // Totals stand after the last stock, so from here on each row has a currency to dereference.
    for (auto row = _rows.begin() + first; row != _rows.end(); ++row) {
        shown.append(*row->currency);
    }
    // The same currencies in the same order keep their rows. Their sums are brought up to date by
    // the _update that follows each call of _follow_holdings.
    if (shown == currencies) {
        return;
    }
    // Otherwise all totals are replaced, not matched one by one. With 5 stocks and 2 currencies,
    // rows 5 to 6 are inserted. The checks for empty lists keep Qt from being given a range that
    // ends before it starts.
    if (!shown.isEmpty()) {
        beginRemoveRows(QModelIndex(), first, rowCount() - 1);
        _rows.resize(static_cast<std::size_t>(first));
        endRemoveRows();
    }
    if (!currencies.isEmpty()) {
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(currencies.size()) - 1);
        const Sources sources(_quotes, _held, *_freshness, _stale_marker);
        for (const QString& currency : currencies) {
            Row row = _new_row(total_code(currency), currency);
            static_cast<void>(_refresh_row(row, sources, all_fields));
            _rows.push_back(std::move(row));
        }
        endInsertRows();
    }
}

// Gives a row with blank cells, one per current column, which the caller still has to refresh.
// _columns and _held must be up to date by then.
QuoteTableModel::Row QuoteTableModel::_new_row(const QString& code,
                                               std::optional<QString> currency) const {
    Row row{code, std::move(currency), std::nullopt, false, {}, std::nullopt, {}, false};
    if (!row.currency) {
        row.alias = StockAliases(_config).alias(code);
        row.held = _held.contains(code);
    }
    row.texts.resize(_columns.size());
    row.details.resize(_columns.size());
    return row;
}

int QuoteTableModel::_stock_rows() const {
    return static_cast<int>(
        std::count_if(_rows.begin(), _rows.end(), [](const Row& row) { return !row.currency; }));
}

// Keeps _line_columns in step with _columns. With name, price and change_pct as columns 0 to 2 it
// becomes 0, -1, 1, 2, -1, in the order of DETAIL_FIELDS.
void QuoteTableModel::_set_columns(std::vector<const TableField*> columns) {
    _columns = std::move(columns);
    _line_columns.clear();
    for (const QString& field_name : DETAIL_FIELDS) {
        _line_columns.push_back(_column_of(field_name));
    }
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
    // Comes first, as _new_row looks the added stock up in _held.
    _read_what_the_user_gave();
    const Sources sources(_quotes, _held, *_freshness, _stale_marker);
    for (int row = first; row <= last; ++row) {
        Row added = _new_row(_watch_list.codes().at(row), std::nullopt);
        static_cast<void>(_refresh_row(added, sources, all_fields));
        // Going upwards, each stock lands at its final position, ahead of the totals.
        _rows.insert(_rows.begin() + row, std::move(added));
    }
    endInsertRows();
    // Waits for endInsertRows, because it may announce row or column changes of its own, and these
    // must not overlap with the insertion.
    _follow_holdings();
    _update(profit_field);
}

void QuoteTableModel::_on_stocks_removed(int first, int last) {
    // Added again, a stock shows no values until a reply brings them, as the schedule forgets
    // them too.
    for (int row = first; row <= last; ++row) {
        // Done while _rows still knows the codes of the stocks that are going.
        _quotes.remove(_rows[static_cast<std::size_t>(row)].code);
    }
    // last is included while erase stops before its end, hence the 1: removing rows 2 to 3 erases
    // up to position 4.
    _rows.erase(_rows.begin() + first, _rows.begin() + last + 1);
    endRemoveRows();
    // The watch list no longer has the removed stocks, so this takes them out of _held, and the
    // columns and totals then follow.
    _read_what_the_user_gave();
    _follow_holdings();
    _update(profit_field);
}

void QuoteTableModel::_on_stocks_reset() {
    for (const QString& code : _quotes.codes()) {
        // Quotes of stocks that are no longer listed are forgotten, as they are on a removal.
        if (!_watch_list.contains(code)) {
            _quotes.remove(code);
        }
    }
    _columns.clear();
    _rows.clear();
    _read_what_the_user_gave();
    const Sources sources(_quotes, _held, *_freshness, _stale_marker);
    // The columns come before the rows, since _new_row sizes its cells by them.
    _set_columns(table_columns(sources.profits.any()));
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
    // Needs no dataChanged: the end of a reset makes views read everything again.
    _stale_marker = sources.marker;
}
