#pragma once

#include <QDialog>
#include <optional>

#include "market/price_alerts.h"

class QCheckBox;
class QDoubleSpinBox;

// Two optional price levels of one stock, "高于" and "低于", each a check box and a price
// with up to three decimals, as fund prices have.
class PriceAlertDialog final : public QDialog {
    Q_OBJECT

public:
    // `stock` names the stock in plain text; `price` fills the fields of unset levels.
    PriceAlertDialog(const QString& stock, const AlertLevels& levels, std::optional<double> price,
                     QWidget* parent = nullptr);

    // The checked levels; a row left as it was gives the level it was given, unrounded, so
    // that a dialog confirmed without a change gives back what it got.
    AlertLevels levels() const;

private:
    struct LevelRow {
        QCheckBox* check = nullptr;
        QDoubleSpinBox* value = nullptr;
        std::optional<double> given;
        double shown = 0;

        std::optional<double> level() const;
    };
    LevelRow _add_row(const QString& caption, const QString& name, std::optional<double> level,
                      std::optional<double> price);

    LevelRow _above;
    LevelRow _below;
};
