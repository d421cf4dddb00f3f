/*
 * Edits a share count and an optional cost per share and turns the two fields into a Holding. Each
 * change of the cost text runs a check that switches OK on or off, and holding() reads the field
 * through the same parser, so the check and the result cannot disagree. Nothing is stored here.
 */
#include "ui/dialogs/holding_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Digits of the largest cost, and the decimals a cost may have.
const QRegularExpression COST_PATTERN(QStringLiteral("\\d{0,8}(\\.\\d{0,4})?"));

// The cost as typed: none for an empty field, also none for a text that is no cost (which the
// OK button refuses).
std::optional<Decimal> typed_cost(const QString& text) {
    const std::optional<Decimal> cost = Decimal::parse(text);
    // COST_PATTERN limits the digits, not the value, so the bound is tested here; a cost equal to
    // MAX_COST still passes.
    if (!cost || *cost > Decimal::whole(Holding::MAX_COST)) {
        return std::nullopt;
    }
    return cost;
}

}  // namespace

HoldingDialog::HoldingDialog(const QString& stock, const std::optional<Holding>& holding,
                             QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("设置持仓"));
    auto* layout = new QVBoxLayout(this);
    auto* stock_label = new QLabel(stock, this);
    stock_label->setObjectName(QStringLiteral("stock"));
    stock_label->setTextFormat(Qt::PlainText);
    layout->addWidget(stock_label);

    auto* form = new QFormLayout();
    layout->addLayout(form);
    _shares = new QSpinBox(this);
    _shares->setObjectName(QStringLiteral("shares"));
    _shares->setAccessibleName(QStringLiteral("持股数"));
    // Set before the value: a spin box clamps to the range in force, which is 0 to 99 until
    // changed.
    _shares->setRange(0, static_cast<int>(Holding::MAX_SHARES));
    _shares->setGroupSeparatorShown(true);
    _shares->setValue(holding ? static_cast<int>(holding->shares) : 0);
    form->addRow(QStringLiteral("持股数（0 为清除）"), _shares);

    _cost = new QLineEdit(this);
    _cost->setObjectName(QStringLiteral("cost"));
    _cost->setAccessibleName(QStringLiteral("成本价"));
    _cost->setPlaceholderText(QStringLiteral("可留空"));
    _cost->setValidator(new QRegularExpressionValidator(COST_PATTERN, _cost));
    _cost->setText(holding && holding->cost ? holding->cost->plain_text() : QString());
    form->addRow(QStringLiteral("每股成本"), _cost);

    _buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(_buttons);
    connect(_cost, &QLineEdit::textChanged, this, &HoldingDialog::_check_cost);
    // The text was set before the signal was connected, so OK gets its first state from this call.
    // It needs _buttons to exist.
    _check_cost();
}

void HoldingDialog::_check_cost() {
    const QString text = _cost->text().trimmed();
    // typed_cost() gives none for an empty text as well as for a bad one, so the permitted empty
    // field has to be tested apart.
    _buttons->button(QDialogButtonBox::Ok)->setEnabled(text.isEmpty() || typed_cost(text));
}

Holding HoldingDialog::holding() const {
    return {_shares->value(), typed_cost(_cost->text().trimmed())};
}
