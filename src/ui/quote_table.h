#pragma once

#include <QColor>
#include <QIdentityProxyModel>
#include <QTableView>
#include <optional>

#include "model/window_key.h"

class FloatManager;
class QTimer;
class QuoteTableModel;

// Background of a table cell whose floating window is open: a faint blue.
inline const QColor OPEN_MARK_COLOR(47, 129, 247, 45);

// The cells of the quote table's model with the marks of the open floating windows: a faint
// blue background where a cell's window is open.
class OpenWindowMarks final : public QIdentityProxyModel {
    Q_OBJECT

public:
    OpenWindowMarks(QuoteTableModel& model, const FloatManager& manager, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Tells the views that windows opened or closed.
    void update_marks();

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
    // The marks once per turn of the event loop: thousands of windows reopened at a start would
    // otherwise repaint every mark thousands of times.
    void update_open_marks();

protected:
    void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                     const QList<int>& roles) override;

private:
    OpenWindowMarks* _marks;
    QTimer* _marks_timer;
};
