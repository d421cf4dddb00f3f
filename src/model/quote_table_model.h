#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QString>
#include <QVarLengthArray>
#include <optional>
#include <vector>

#include "config/keys.h"
#include "config/settings.h"
#include "market/quote.h"
#include "model/window_key.h"

class ConfigStore;
class QuoteFreshness;
class QuoteMonitor;
class WatchList;
struct TableField;

// Text of the value cells while the values are stale.
inline const QColor STALE_VALUE_COLOR(0x88, 0x88, 0x88);

// The caption of the rows of totals.
inline constexpr char TOTAL_CAPTION[] = "合计";

// Every row and cell that the quote table and the floating windows show: a row per watched
// stock and, while a watched stock is held, one row of totals per currency held, below them; a
// column per field shown (table_columns). A cell's text is made once for each change of what it
// is made from (a reply, a display name, a holding); once the whole change is made, the cells
// whose text changed are told with dataChanged, in blocks of neighbouring cells. The model also
// judges how old the values are (QuoteFreshness): values that stopped being live are stale.
//
// The cells' floating windows read their text, detail line and staleness here. The detail line
// of a stock is made of its row's texts and is the same in each of its cells; a change of it is
// told with DetailRole for the whole row, once after each time it was read.
class QuoteTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        // The WindowKey of the cell's floating window; none for a cell that opens none.
        WindowKeyRole = Qt::UserRole + 1,
        // Whether the values of the cell's row stopped being live: its floating window dims.
        StaleRole,
        // "停在 …" while they have; empty otherwise.
        StaleMarkerRole,
        // The detail line of the cell's floating window, the marker at its end while stale.
        DetailRole,
    };

    // The quotes and their freshness come from `monitor`, the rows from `watch_list`, display
    // names and holdings from `config`; all of them must outlive the model.
    QuoteTableModel(ConfigStore& config, const WatchList& watch_list, const QuoteMonitor& monitor,
                    QObject* parent = nullptr);
    ~QuoteTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The cell of the key's stock (or total) and field; invalid when the table has none. Whether
    // it opens that window now is its WindowKeyRole: a profit cell of a stock that is not held
    // opens none.
    QModelIndex index_of(const WindowKey& key) const;
    // The WindowKeyRole of a cell, without the QVariant.
    std::optional<WindowKey> window_key(const QModelIndex& index) const;
    const TableField& field_at(int column) const;
    // The stock of a row; empty for a row of totals.
    QString code_at(int row) const;

private:
    struct Row {
        // A stock's market code, or a currency's total code ("total:CNY").
        QString code;
        // For a row of totals, its currency.
        std::optional<QString> currency;
        // What the user gave a stock: a display name, a holding.
        std::optional<QString> alias;
        bool held = false;
        // By column.
        std::vector<QString> texts;
        // A stock's detail line, made when first asked for after it changed: most stocks have
        // no floating window to show it.
        mutable std::optional<QString> line;
        // A total's detail lines, by column.
        std::vector<QString> details;
        bool stale = false;
    };
    // What the cells of one pass are made from.
    struct Sources;
    // The cells of a row that one pass changed.
    struct RowChange {
        // The columns whose text changed, in their order.
        QVarLengthArray<int, 8> texts;
        bool details = false;
        bool stale = false;
    };
    using FieldFilter = bool (*)(const TableField&);

    void _on_config_changed(Key key);
    // Makes the cells that show the fields `remade` anew, judges every row's staleness and tells
    // what changed. The cells were made from the snapshot `before`, if given: one whose quote
    // texts are as they were there keeps its text.
    void _update(FieldFilter remade, const QuoteSnapshot* before = nullptr);
    RowChange _refresh_row(Row& row, const Sources& sources, FieldFilter remade);
    RowChange _refresh_stock_row(Row& row, const Sources& sources, FieldFilter remade);
    // A total's every cell: its parts can be anywhere.
    RowChange _refresh_total_row(Row& row, const Sources& sources);
    void _judge_staleness(Row& row, const Sources& sources, RowChange& change) const;
    QString _stock_line(const Row& row) const;
    bool _judged_stale(const Row& row, const Sources& sources) const;
    std::optional<WindowKey> _window_key(const Row& row, const TableField& field) const;
    // The display names and holdings of the watched stocks, read once for each change of them
    // rather than for every cell.
    void _read_what_the_user_gave();
    // The profit columns and the rows of totals, as the holdings of the watched stocks ask.
    void _follow_holdings();
    void _set_total_rows(const QStringList& currencies);
    Row _new_row(const QString& code, std::optional<QString> currency) const;
    int _stock_rows() const;
    void _set_columns(std::vector<const TableField*> columns);
    int _column_of(const QString& field_name) const;

    void _on_stocks_inserted(int first, int last);
    void _on_stocks_removed(int first, int last);
    void _on_stocks_reset();

    ConfigStore& _config;
    const WatchList& _watch_list;
    const QuoteMonitor& _monitor;
    QuoteFreshness* _freshness;
    // The newest snapshot: the quotes of every stock, kept across failures.
    QuoteSnapshot _quotes;
    // The holdings of the watched stocks.
    QHash<QString, Holding> _held;
    std::vector<const TableField*> _columns;
    // The columns of the fields of a stock's detail line, -1 for one not shown.
    std::vector<int> _line_columns;
    std::vector<Row> _rows;
    std::optional<QString> _stale_marker;
};
