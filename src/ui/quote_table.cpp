/*
 * Shows stocks and currency totals as rows of one table whose layout is held in three lists: the
 * stocks, the columns and the total currencies. show_stocks sets these lists and makes the items;
 * show_quotes then only rewrites texts within that layout, so it has to follow a show_stocks. Row
 * numbers are turned back into codes by one rule throughout: the stocks come first, then the
 * totals. Open marks and stale colours sit on the items, apart from the texts, and are painted in
 * separate passes.
 */
#include "ui/quote_table.h"

#include <QBrush>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>

#include "config/store.h"
#include "market/aliases.h"
#include "market/codes.h"
#include "market/holdings.h"
#include "ui/floating/float_manager.h"

namespace {

// The columns whose text stops being live when the quotes do.
bool is_value_field(const QString& field_name) {
    // Name and code are left out: they stay true without live quotes.
    return field_name == QLatin1String("price") || field_name == QLatin1String("change") ||
           field_name == QLatin1String("change_pct") || PROFIT_FIELDS.contains(field_name);
}

QTableWidgetItem* make_item(const QString& field_name, const QString& text) {
    // The item has no owner until setItem hands it to the table.
    auto* item = new QTableWidgetItem(text);
    if (field_name != QLatin1String("name")) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return item;
}

// Qt sizes header sections in bold, which loads a whole bold Chinese face (megabytes) only to
// measure captions that are drawn in the regular one until a row is selected. The captions are
// all ideographs, whose advance is the same in both weights, so the regular face measures them
// alike.
void measure_captions_in_drawn_font(QTableWidget& table) {
    // The header takes a size hint set on a caption in place of its own measuring. The hint stays
    // on the item when its text changes, so this has to run again after each change of captions.
    QHeaderView& header = *table.horizontalHeader();
    for (int column = 0; column < table.columnCount(); ++column) {
        // Relies on the labels having been set: a column without a header item would give null
        // here.
        QTableWidgetItem* caption = table.horizontalHeaderItem(column);
        QStyleOptionHeader option;
        option.initFrom(&header);
        option.orientation = Qt::Horizontal;
        option.section = column;
        option.text = caption->text();
        caption->setSizeHint(header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option,
                                                              QSize(100, 30), &header));
    }
}

}  // namespace

QuoteTable::QuoteTable(ConfigStore& config, FloatManager& manager, QWidget* parent)
    : QTableWidget(0, 0, parent), _config(config), _manager(manager) {
    setObjectName(QStringLiteral("quote_table"));
    // Gives the empty table its header before the first show_stocks.
    _set_columns(FIELD_ORDER);
    verticalHeader()->setVisible(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    // The table opens no menu itself but emits customContextMenuRequested for whoever connects to
    // it.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void QuoteTable::show_stocks(const QStringList& stocks, const QuoteSnapshot& quotes) {
    _stocks = stocks;
    const HoldingProfits profits(_config, quotes);
    // The columns are settled before the items are made, since the loops below run over _columns.
    _set_columns(profits.any() ? FIELD_ORDER + PROFIT_FIELDS : FIELD_ORDER);
    _total_currencies = profits.currencies();
    // With 3 stocks and 2 currencies there are 5 rows: 0 to 2 for the stocks, 3 and 4 for the
    // totals.
    setRowCount(static_cast<int>(_stocks.size() + _total_currencies.size()));
    for (int row = 0; row < _stocks.size(); ++row) {
        const QString& code = _stocks.at(row);
        const Quote* quote = quotes.find(code);
        for (int column = 0; column < _columns.size(); ++column) {
            const QString& field_name = _columns.at(column);
            // setItem deletes the item it replaces, and the open mark and stale colour go with it.
            // The marks are put back at the end of this method; the stale colour returns with the
            // next paint_stale_values.
            setItem(row, column,
                    make_item(field_name, _cell_text(code, field_name, quote, profits)));
        }
    }
    _write_total_rows(profits, true);
    update_open_marks();
}

// Columns and total currencies stay as show_stocks left them, so a first holding added or a last
// one removed needs show_stocks, not this.
void QuoteTable::show_quotes(const QuoteSnapshot& quotes) {
    const HoldingProfits profits(_config, quotes);
    for (int row = 0; row < rowCount() && row < _stocks.size(); ++row) {
        const QString& code = _stocks.at(row);
        const Quote* quote = quotes.find(code);
        for (int column = 0; column < _columns.size(); ++column) {
            if (QTableWidgetItem* cell = item(row, column)) {
                const QString text = _cell_text(code, _columns.at(column), quote, profits);
                if (cell->text() != text) {
                    cell->setText(text);
                }
            }
        }
    }
    _write_total_rows(profits, false);
}

std::optional<WindowKey> QuoteTable::window_key_at(int row, int column) const {
    if (row < 0 || column < 0 || column >= _columns.size()) {
        return std::nullopt;
    }
    const QString& field_name = _columns.at(column);
    if (row < _stocks.size()) {
        const QString& code = _stocks.at(row);
        // A profit cell of a stock that is not held stays empty and opens nothing.
        if (PROFIT_FIELDS.contains(field_name) && !_config.holding(code)) {
            return std::nullopt;
        }
        return WindowKey{code, field_name};
    }
    // With 3 stocks and 2 currencies, row 4 gives 4 - 3 = 1, the second currency. Row 5 gives 2
    // and falls through to no window, as do the cells of a totals row outside the profit columns.
    const qsizetype total = row - _stocks.size();
    if (total < _total_currencies.size() && PROFIT_FIELDS.contains(field_name)) {
        return WindowKey{total_code(_total_currencies.at(total)), field_name};
    }
    return std::nullopt;
}

void QuoteTable::update_open_marks() {
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < _columns.size(); ++column) {
            if (QTableWidgetItem* cell = item(row, column)) {
                const std::optional<WindowKey> key = window_key_at(row, column);
                const bool open = key && _manager.is_open(*key);
                // An empty brush gives the cell back its plain background, so the alternating row
                // colours show again.
                cell->setBackground(open ? QBrush(OPEN_MARK_COLOR) : QBrush());
            }
        }
    }
}

// Without a marker is_stale is not called at all, so it may then be empty. With one it is also
// asked about the codes of the totals rows and must have an answer for them.
void QuoteTable::paint_stale_values(const std::optional<QString>& marker,
                                    const std::function<bool(const QString&)>& is_stale) {
    for (int row = 0; row < rowCount(); ++row) {
        const QString code = _row_code(row);
        const std::optional<QString> row_marker =
            marker && !code.isEmpty() && is_stale(code) ? marker : std::nullopt;
        // An empty brush returns the text to its default colour, so one pass both greys the stale
        // rows and restores the live ones.
        const QBrush brush = row_marker ? QBrush(STALE_VALUE_COLOR) : QBrush();
        for (int column = 0; column < _columns.size(); ++column) {
            QTableWidgetItem* cell = item(row, column);
            if (cell && is_value_field(_columns.at(column))) {
                cell->setForeground(brush);
                cell->setToolTip(row_marker.value_or(QString()));
                // Read out with the value, and by the whole-program tests.
                cell->setData(Qt::AccessibleDescriptionRole, row_marker.value_or(QString()));
            }
        }
    }
}

void QuoteTable::_set_columns(const QStringList& columns) {
    // show_stocks comes through here each time, so an unchanged set of columns leaves the header
    // alone.
    if (columns == _columns && columnCount() == columns.size()) {
        return;
    }
    _columns = columns;
    setColumnCount(static_cast<int>(_columns.size()));
    QStringList captions;
    for (const QString& field_name : _columns) {
        captions << field_label(field_name);
    }
    setHorizontalHeaderLabels(captions);
    // Has to follow the labels, whose texts it measures.
    measure_captions_in_drawn_font(*this);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Has to follow the call for all sections, which would set column 0 to Stretch as well. The
    // first column takes the width of its contents and the others share what is left.
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

QString QuoteTable::_cell_text(const QString& code, const QString& field, const Quote* quote,
                               const HoldingProfits& profits) const {
    // Checked before the quote because profit texts come from `profits`, whether or not this stock
    // has a quote.
    if (PROFIT_FIELDS.contains(field)) {
        return profits.stock_text(code, field);
    }
    if (quote) {
        return StockAliases(_config).field(*quote, field);
    }
    // Without a quote the code is still known from the list, so the other fields alone show the
    // placeholder.
    return field == QLatin1String("code") ? strip_prefix(code) : QString::fromLatin1(PLACEHOLDER);
}

// New items are needed once the rows have changed: one left over from a stock's row would still be
// selectable.
void QuoteTable::_write_total_rows(const HoldingProfits& profits, bool make_items) {
    for (int index = 0; index < _total_currencies.size(); ++index) {
        const int row = static_cast<int>(_stocks.size()) + index;
        for (int column = 0; column < _columns.size(); ++column) {
            const QString& field_name = _columns.at(column);
            QString text;
            // The caption goes into the first column whatever its field; the other cells outside
            // the profit columns stay blank.
            if (column == 0) {
                text = QString::fromUtf8(TOTAL_CAPTION);
            } else if (PROFIT_FIELDS.contains(field_name)) {
                text = profits.total_text(_total_currencies.at(index), field_name);
            }
            if (make_items) {
                QTableWidgetItem* cell = make_item(field_name, text);
                // Not a stock: nothing to select, delete or edit.
                cell->setFlags(Qt::ItemIsEnabled);
                setItem(row, column, cell);
            } else if (QTableWidgetItem* cell = item(row, column); cell && cell->text() != text) {
                cell->setText(text);
            }
        }
    }
}

QString QuoteTable::_row_code(int row) const {
    if (row < _stocks.size()) {
        return _stocks.at(row);
    }
    // A row past the totals gives an empty code, which paint_stale_values treats as live.
    const qsizetype total = row - _stocks.size();
    return total < _total_currencies.size() ? total_code(_total_currencies.at(total)) : QString();
}
