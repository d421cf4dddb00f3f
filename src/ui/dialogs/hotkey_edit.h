#pragma once

#include <QKeySequence>
#include <QKeySequenceEdit>

// The boss-key recorder: one combination per recording, keypad keys kept apart from the main
// row, Esc to give up a recording, and nothing reported when the field is merely left.
class HotkeyEdit final : public QKeySequenceEdit {
    Q_OBJECT

public:
    explicit HotkeyEdit(QWidget* parent = nullptr);

    // The combination in force: shown now, and again whenever a recording is given up.
    void set_current(const QKeySequence& sequence);

signals:
    // The user pressed one whole combination (modifiers and a key).
    void recorded(QKeySequence combination);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Shows a sequence and ends any recording, without a change signal.
    void _show_silently(const QKeySequence& sequence);

    QKeySequence _current;
    // A key went down in the field and no combination has been taken since.
    bool _recording = false;
};
