/*
 * Edits an upper and a lower alert level for one stock, each switched on by its own check box.
 * Both rows come from one helper, which remembers the level it was given and the number the field
 * showed at first. levels() compares the fields with that memory to tell an untouched row from an
 * edited one.
 */
#include "ui/dialogs/price_alert_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int LEVEL_DECIMALS = 3;
constexpr double LOWEST_LEVEL = 0.001;
constexpr double HIGHEST_LEVEL = 1e7;

}  // namespace

PriceAlertDialog::PriceAlertDialog(const QString& stock, const AlertLevels& levels,
                                   std::optional<double> price, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("价格提醒"));
    auto* layout = new QVBoxLayout(this);
    auto* stock_label = new QLabel(stock, this);
    stock_label->setObjectName(QStringLiteral("stock"));
    stock_label->setTextFormat(Qt::PlainText);
    layout->addWidget(stock_label);

    auto* grid = new QGridLayout();
    layout->addLayout(grid);
    _above = _add_row(QStringLiteral("高于"), QStringLiteral("above"), levels.above, price);
    _below = _add_row(QStringLiteral("低于"), QStringLiteral("below"), levels.below, price);
    for (const LevelRow& row : {_above, _below}) {
        // Read before the pair is added, so each row lands below the one before.
        const int at = grid->rowCount();
        grid->addWidget(row.check, at, 0);
        grid->addWidget(row.value, at, 1);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

PriceAlertDialog::LevelRow PriceAlertDialog::_add_row(const QString& caption, const QString& name,
                                                      std::optional<double> level,
                                                      std::optional<double> price) {
    LevelRow row;
    row.check = new QCheckBox(caption, this);
    row.check->setObjectName(name + QStringLiteral("_check"));
    row.check->setChecked(level.has_value());
    row.value = new QDoubleSpinBox(this);
    row.value->setObjectName(name + QStringLiteral("_value"));
    // Decimals come first: a double spin box rounds its range and value to them, and with the
    // default two the lowest level 0.001 would become 0.
    row.value->setDecimals(LEVEL_DECIMALS);
    row.value->setRange(LOWEST_LEVEL, HIGHEST_LEVEL);
    row.value->setValue(level.value_or(price.value_or(LOWEST_LEVEL)));
    row.given = level;
    // Read back from the field, after its rounding and clamping: a level of 1.23456 is remembered
    // as 1.235.
    row.shown = row.value->value();
    // toggled fires on later changes only, so the first state is set by hand.
    row.value->setEnabled(row.check->isChecked());
    connect(row.check, &QCheckBox::toggled, row.value, &QWidget::setEnabled);
    return row;
}

std::optional<double> PriceAlertDialog::LevelRow::level() const {
    // With 1.23456 given and 1.235 shown, an untouched row returns 1.23456, while an edit to 1.236
    // returns 1.236. A row given no level and left unchecked returns none here too.
    if (check->isChecked() == given.has_value() && value->value() == shown) {
        return given;
    }
    return check->isChecked() ? std::optional<double>(value->value()) : std::nullopt;
}

AlertLevels PriceAlertDialog::levels() const {
    return {_above.level(), _below.level()};
}
