#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class QToolButton;

// A word on what was just done with an action "撤销" beside it, in the status bar for
// OFFER_MS. Refresh messages of the status bar do not cover it.
class UndoOffer final : public QWidget {
    Q_OBJECT

public:
    static constexpr int OFFER_MS = 10000;

    explicit UndoOffer(QWidget* parent = nullptr);

    // Shows `text` and the action, which runs `undo` once; replaces an earlier offer.
    void offer(const QString& text, std::function<void()> undo);
    // Runs the offered undo and withdraws the offer; false when nothing is offered.
    bool take();
    bool offered() const;

signals:
    void offered_changed(bool offered);

private:
    void _withdraw();

    QLabel* _text;
    QToolButton* _button;
    QTimer* _expiry;
    std::function<void()> _undo;
};
