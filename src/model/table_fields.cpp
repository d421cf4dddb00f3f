/*
 * Keeps the table's columns as one fixed list and makes the text of a stock's cells from it.
 * Looking up a name and choosing the columns both hand out pointers into that list, which lives as
 * long as the program, so callers may keep them. A field's source decides whether a cell's text
 * comes from the profits or from the quote.
 */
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
    // The order here is the order of the columns. The array's size must match the entries: a
    // larger one would compile and add fields without a name.
    static const std::array<TableField, 7> fields = {{
        {QStringLiteral("name"), Source::quote, {&Quote::name}, Qt::AlignLeft | Qt::AlignVCenter,
         false},
        {QStringLiteral("code"), Source::quote, {&Quote::code}, NUMBER, false},
        {QStringLiteral("price"), Source::quote, {&Quote::price}, NUMBER, true},
        {QStringLiteral("change"), Source::quote, {&Quote::change}, NUMBER, true},
        {QStringLiteral("change_pct"), Source::quote, {&Quote::change_pct}, NUMBER, true},
        {QStringLiteral("today_pl"), Source::profit, {&Quote::change}, NUMBER, true},
        {QStringLiteral("position_pl"), Source::profit, {&Quote::price}, NUMBER, true},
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
        // With nothing held, five of the seven fields remain.
        if (field.source != TableField::Source::profit || any_held) {
            columns.push_back(&field);
        }
    }
    return columns;
}

QString stock_cell_text(const TableField& field, const StockCellSource& stock) {
    // Profit fields leave before the quote is looked at, so a missing quote does not give them the
    // placeholder below.
    if (field.source == TableField::Source::profit) {
        return stock.profits.stock_text(stock.code, field.name);
    }
    if (stock.quote != nullptr) {
        return quote_field_text(field.name, *stock.quote, stock.alias);
    }
    return field.name == QLatin1String("code") ? strip_prefix(stock.code)
                                               : QString::fromLatin1(PLACEHOLDER);
}

QString quote_field_text(const QString& field_name, const Quote& quote, const QString* alias) {
    if (field_name != QLatin1String("name")) {
        return quote.field(field_name);
    }
    return shown_name(alias ? std::optional<QString>(*alias) : std::nullopt, quote.name);
}
