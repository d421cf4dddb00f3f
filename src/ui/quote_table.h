#pragma once

#include <QBrush>
#include <QColor>
#include <QStyledItemDelegate>
#include <QTableView>
#include <optional>

#include "model/window_key.h"

class FloatManager;
class QuoteTableModel;

// Background of a table cell whose floating window is open: a faint blue.
inline const QColor OPEN_MARK_COLOR(47, 129, 247, 45);

// Paints the cells of the quote table, a faint blue under those whose floating window is open.
class OpenWindowMarks final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit OpenWindowMarks(const FloatManager& manager, QObject* parent = nullptr);

    // The cell's own background (none: the table's plain and alternating colours show), or
    // the mark.
    QBrush background(const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const FloatManager& _manager;
};

// The main window's quote table: a view of the model's rows of stocks and of totals, selected
// by row, with the open floating windows marked. Its name column fits the names, the others
// share the rest of the width.
class QuoteTable final : public QTableView {
    Q_OBJECT

public:
    QuoteTable(QuoteTableModel& model, const FloatManager& manager, QWidget* parent = nullptr);

    // The floating window of a cell; none for a cell that opens none.
    std::optional<WindowKey> window_key_at(const QModelIndex& index) const;
    const OpenWindowMarks& marks() const { return *_marks; }
    // Windows opened or closed: the marks are painted again.
    void update_open_marks();

protected:
    void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                     const QList<int>& roles) override;

private:
    OpenWindowMarks* _marks;
};
