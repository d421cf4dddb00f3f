#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <functional>
#include <optional>

#include "market/quote.h"
#include "ui/floating/window_key.h"

class ConfigStore;
class FloatManager;
class HoldingProfits;

// Background of a table cell whose floating window is open: a faint blue.
inline const QColor OPEN_MARK_COLOR(47, 129, 247, 45);

// Text of the table's value cells while the values are stale.
inline const QColor STALE_VALUE_COLOR(0x88, 0x88, 0x88);

// The caption of the rows of totals.
inline constexpr char TOTAL_CAPTION[] = "合计";

// The main window's quote table: a row per watched stock with the display fields, and while a
// stock is held the profit columns and, below the stocks, one row of totals per currency. It
// marks the cells whose floating window is open and greys the values that stopped being live.
class QuoteTable final : public QTableWidget {
public:
    QuoteTable(ConfigStore& config, FloatManager& manager, QWidget* parent = nullptr);

    // Rows for these stocks, every cell made anew with the texts of these quotes.
    void show_stocks(const QStringList& stocks, const QuoteSnapshot& quotes);
    // The texts of newer quotes, written into the items there are: the selection and the open
    // marks stay with them.
    void show_quotes(const QuoteSnapshot& quotes);
    // The floating window of a cell; none for a cell that opens none.
    std::optional<WindowKey> window_key_at(int row, int column) const;
    void update_open_marks();
    // Greys the values of each row whose code `is_stale` names and gives them the marker as
    // their tooltip; without a marker every value shows as live.
    void paint_stale_values(const std::optional<QString>& marker,
                            const std::function<bool(const QString&)>& is_stale);

private:
    // The captions of `columns`, when they are not those shown.
    void _set_columns(const QStringList& columns);
    QString _cell_text(const QString& code, const QString& field, const Quote* quote,
                       const HoldingProfits& profits) const;
    // The texts of the rows of totals, made anew or written into their items.
    void _write_total_rows(const HoldingProfits& profits, bool make_items);
    // The stock's code of a row, or the code of a row of totals; empty for any other row.
    QString _row_code(int row) const;

    ConfigStore& _config;
    FloatManager& _manager;
    QStringList _stocks;
    // The fields shown as columns: the display fields, and the profit ones while a stock is
    // held.
    QStringList _columns;
    // One row of totals each, after the rows of the stocks.
    QStringList _total_currencies;
};
