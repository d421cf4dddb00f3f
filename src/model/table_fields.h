#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <Qt>
#include <vector>

class HoldingProfits;
class StockAliases;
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
    Qt::Alignment alignment;
    // Greyed while the quotes are stale.
    bool live_value;

    QString caption() const;
};

// What a stock's cells are made from: its code, its latest quote (none before the first) and
// what the user gave it.
struct StockCellSource {
    const QString& code;
    const Quote* quote;
    const StockAliases& aliases;
    const HoldingProfits& profits;
};

// The field of that name; none for a name the table does not know.
const TableField* table_field(QStringView name);
// The columns: the display fields, then the profit fields while some watched stock is held.
std::vector<const TableField*> table_columns(bool any_held);
// The text of a stock's cell; without a quote the code column shows the bare code and the
// others the placeholder; a profit shows empty for a stock that is not held.
QString stock_cell_text(const TableField& field, const StockCellSource& stock);
