#include "model/table_fields.h"

#include <array>

#include "market/aliases.h"
#include "market/codes.h"
#include "market/holdings.h"
#include "market/quote.h"

namespace {

constexpr Qt::Alignment NUMBER = Qt::AlignRight | Qt::AlignVCenter;

const std::array<TableField, 7>& all_fields() {
    using Source = TableField::Source;
    static const std::array<TableField, 7> fields = {{
        {QStringLiteral("name"), Source::quote, Qt::AlignLeft | Qt::AlignVCenter, false},
        {QStringLiteral("code"), Source::quote, NUMBER, false},
        {QStringLiteral("price"), Source::quote, NUMBER, true},
        {QStringLiteral("change"), Source::quote, NUMBER, true},
        {QStringLiteral("change_pct"), Source::quote, NUMBER, true},
        {QStringLiteral("today_pl"), Source::profit, NUMBER, true},
        {QStringLiteral("position_pl"), Source::profit, NUMBER, true},
    }};
    return fields;
}

}  // namespace

QString TableField::caption() const {
    return field_label(name);
}

const TableField* table_field(QStringView name) {
    for (const TableField& field : all_fields()) {
        if (field.name == name) {
            return &field;
        }
    }
    return nullptr;
}

std::vector<const TableField*> table_columns(bool any_held) {
    std::vector<const TableField*> columns;
    for (const TableField& field : all_fields()) {
        if (field.source != TableField::Source::profit || any_held) {
            columns.push_back(&field);
        }
    }
    return columns;
}

QString stock_cell_text(const TableField& field, const StockCellSource& stock) {
    if (field.source == TableField::Source::profit) {
        return stock.profits.stock_text(stock.code, field.name);
    }
    if (stock.quote != nullptr) {
        return stock.aliases.field(*stock.quote, field.name);
    }
    return field.name == QLatin1String("code") ? strip_prefix(stock.code)
                                               : QString::fromLatin1(PLACEHOLDER);
}
