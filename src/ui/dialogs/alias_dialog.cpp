#include "ui/dialogs/alias_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QValidator>

#include "market/aliases.h"
#include "market/name_text.h"

namespace {

// Room for blanks around the name, which are trimmed; the name itself is limited below.
class AliasValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& /*position*/) const override {
        return character_count(input.trimmed()) <= StockAliases::MAX_LENGTH ? Acceptable : Invalid;
    }
};

}  // namespace

AliasDialog::AliasDialog(const QString& name, const QString& digits, const QString& alias,
                         QWidget* parent)
    : QInputDialog(parent) {
    setWindowTitle(QStringLiteral("设置别名"));
    setInputMode(QInputDialog::TextInput);
    setLabelText(QStringLiteral("%1（%2）的显示名称，留空恢复原名：").arg(isolated(name), digits));
    setTextValue(alias);
    // The provider's name is outside text: never read as markup.
    if (auto* label = findChild<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
    }
    if (auto* input = findChild<QLineEdit*>()) {
        input->setValidator(new AliasValidator(input));
    }
}
