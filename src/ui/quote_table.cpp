#include "ui/quote_table.h"

#include <QBrush>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <algorithm>

#include "model/quote_table_model.h"
#include "ui/floating/float_manager.h"

namespace {

// What the floating windows read of a cell: nothing of it shows in the table.
bool only_window_roles(const QList<int>& roles) {
    return !roles.isEmpty() && std::all_of(roles.begin(), roles.end(), [](int role) {
        return role == QuoteTableModel::DetailRole || role == QuoteTableModel::StaleRole ||
               role == QuoteTableModel::StaleMarkerRole || role == QuoteTableModel::WindowKeyRole;
    });
}

// The table's header. Qt sizes header sections in bold, which loads a whole bold Chinese face
// (megabytes) only to measure captions that are drawn in the regular one until a row is
// selected. The captions are all ideographs, whose advance is the same in both weights, so the
// regular face measures them alike. A column fitted to its contents is measured again only when
// a text may have changed its width, never for what only the floating windows read.
class CaptionHeader final : public QHeaderView {
public:
    explicit CaptionHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    QSize sectionSizeFromContents(int logical_index) const override {
        QStyleOptionHeader option;
        option.initFrom(this);
        option.orientation = orientation();
        option.section = logical_index;
        option.text = model()->headerData(logical_index, orientation()).toString();
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(100, 30), this);
    }

    // Out of sight, nothing is measured: shown again, the header fits its columns anew.
    void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                     const QList<int>& roles) override {
        if (isVisible() && (roles.isEmpty() || roles.contains(Qt::DisplayRole))) {
            QHeaderView::dataChanged(top_left, bottom_right, roles);
        }
    }
};

}  // namespace

OpenWindowMarks::OpenWindowMarks(const FloatManager& manager, QObject* parent)
    : QStyledItemDelegate(parent), _manager(manager) {}

QBrush OpenWindowMarks::background(const QModelIndex& index) const {
    const QVariant key = index.data(QuoteTableModel::WindowKeyRole);
    return key.isValid() && _manager.is_open(key.value<WindowKey>()) ? QBrush(OPEN_MARK_COLOR)
                                                                     : QBrush();
}

void OpenWindowMarks::initStyleOption(QStyleOptionViewItem* option,
                                      const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->backgroundBrush = background(index);
}

QuoteTable::QuoteTable(QuoteTableModel& model, const FloatManager& manager, QWidget* parent)
    : QTableView(parent), _marks(new OpenWindowMarks(manager, this)) {
    setObjectName(QStringLiteral("quote_table"));
    setHorizontalHeader(new CaptionHeader(this));
    setModel(&model);
    setItemDelegate(_marks);
    verticalHeader()->setVisible(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // New columns (the profits) stretch as the others do.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

std::optional<WindowKey> QuoteTable::window_key_at(const QModelIndex& index) const {
    const QVariant key = index.data(QuoteTableModel::WindowKeyRole);
    return key.isValid() ? std::optional<WindowKey>(key.value<WindowKey>()) : std::nullopt;
}

void QuoteTable::update_open_marks() {
    // Once per painting however many windows open, and nothing while the table is out of sight.
    viewport()->update();
}

void QuoteTable::dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                             const QList<int>& roles) {
    // Out of sight all day, the table has nothing to repaint: shown, it paints what the model
    // holds then.
    if (isVisible() && !only_window_roles(roles)) {
        QTableView::dataChanged(top_left, bottom_right, roles);
    }
}
