/*
 * Holds one undo callback at a time and shows its text and button while it is held. offer() stores
 * the callback and starts the timer; a click, take() or the timeout ends in _withdraw(), which
 * clears it, hides the widget and signals the change.
 */
#include "ui/undo_offer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <utility>

UndoOffer::UndoOffer(QWidget* parent)
    : QWidget(parent),
      _text(new QLabel(this)),
      _button(new QToolButton(this)),
      _expiry(new QTimer(this)) {
    setObjectName(QStringLiteral("undo_offer"));
    _text->setObjectName(QStringLiteral("undo_text"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_text);
    layout->addWidget(_button);
    _button->setText(QStringLiteral("撤销"));
    _button->setAutoRaise(true);
    _expiry->setSingleShot(true);
    _expiry->setInterval(OFFER_MS);
    connect(_button, &QToolButton::clicked, this, [this] { static_cast<void>(take()); });
    connect(_expiry, &QTimer::timeout, this, &UndoOffer::_withdraw);
    hide();
}

void UndoOffer::offer(const QString& text, std::function<void()> undo) {
    _text->setText(text);
    _undo = std::move(undo);
    // Starting a running timer restarts it, so a replacing offer gets its full time.
    _expiry->start();
    show();
    emit offered_changed(true);
}

bool UndoOffer::take() {
    if (!_undo) {
        return false;
    }
    // Moved out first because _withdraw() clears _undo. Withdrawing before the call lets the
    // callback make a new offer that stays.
    const std::function<void()> undo = std::exchange(_undo, nullptr);
    _withdraw();
    undo();
    return true;
}

bool UndoOffer::offered() const {
    return static_cast<bool>(_undo);
}

void UndoOffer::_withdraw() {
    _undo = nullptr;
    _expiry->stop();
    hide();
    emit offered_changed(false);
}
