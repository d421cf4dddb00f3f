#pragma once

#include <QDialog>
#include <optional>

#include "config/settings.h"

class QDialogButtonBox;
class QLineEdit;
class QSpinBox;

// The holding of one stock: a whole number of shares (0 removes the holding) and the cost per
// share with up to four decimals, which may be left empty when it is not known.
class HoldingDialog final : public QDialog {
    Q_OBJECT

public:
    // `stock` names the stock in plain text.
    HoldingDialog(const QString& stock, const std::optional<Holding>& holding,
                  QWidget* parent = nullptr);

    // As entered; shares 0 when the holding is to go.
    Holding holding() const;

private:
    void _check_cost();

    QSpinBox* _shares = nullptr;
    QLineEdit* _cost = nullptr;
    QDialogButtonBox* _buttons = nullptr;
};
