#pragma once

#include <QString>
#include <QStringView>
#include <Qt>
#include <vector>

class HoldingProfits;
struct Quote;

// A field the quote table can show as a column, and a floating window alone: what its cells
// are made from, how their text is aligned and whether it stops being live with the quotes.
// The columns shown are a list of these, so that a column is data, not code.
struct TableField {
    enum class Source {
        quote,   // the quote's display text, the name being the display name
        profit,  // a held stock's profit: only while some watched stock is held
    };

    QString name;
    Source source;
    // The quote's texts a cell is made from: one whose texts are all as before keeps its text.
    std::vector<QString Quote::*> inputs;
    Qt::Alignment alignment;
    // Greyed while the quotes are stale.
    bool live_value;

    QString caption() const;
};

// What a stock's cells are made from: its code, its latest quote (none before the first), its
// display name, if the user gave it one, and the profits of the held stocks.
struct StockCellSource {
    const QString& code;
    const Quote* quote;
    const QString* alias;
    const HoldingProfits& profits;
};

// The field of that name; none for a name the table does not know.
const TableField* table_field(QStringView name);
// The columns: the display fields, then the profit fields while some watched stock is held.
std::vector<const TableField*> table_columns(bool any_held);
// The text of a stock's cell; without a quote the code column shows the bare code and the
// others the placeholder; a profit shows empty for a stock that is not held.
QString stock_cell_text(const TableField& field, const StockCellSource& stock);
// The display text of one of the quote's fields, the name being the display name.
QString quote_field_text(const QString& field_name, const Quote& quote, const QString* alias);
