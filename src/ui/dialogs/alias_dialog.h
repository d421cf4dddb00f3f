#pragma once

#include <QInputDialog>

// Asks for a stock's display name: prefilled with the current alias; an empty text means the
// provider's name again. Longer texts than an alias may hold cannot be typed.
class AliasDialog final : public QInputDialog {
    Q_OBJECT

public:
    // `name` is the provider's name and `digits` the six-digit code, both shown as plain text.
    AliasDialog(const QString& name, const QString& digits, const QString& alias,
                QWidget* parent = nullptr);
};
