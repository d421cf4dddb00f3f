#include "ui/dialogs/hotkey_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace {

bool is_modifier_key(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_unknown;
}

}  // namespace

HotkeyEdit::HotkeyEdit(QWidget* parent) : QKeySequenceEdit(parent) {}

void HotkeyEdit::set_current(const QKeySequence& sequence) {
    _current = sequence;
    _show_silently(sequence);
}

void HotkeyEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!_recording && keySequence() == _current) {
            // Nothing to give up: Esc is the dialog's, which closes.
            event->ignore();
            return;
        }
        _recording = false;
        _show_silently(_current);
        event->accept();
        return;
    }

    QKeySequenceEdit::keyPressEvent(event);
    _recording = true;
    if (is_modifier_key(event->key()) || keySequence().isEmpty()) {
        return;
    }
    // The toolkit's recorder drops the keypad flag and waits for up to three more
    // combinations; the boss key is one combination, on the key that was pressed.
    QKeyCombination combination = keySequence()[keySequence().count() - 1];
    if (event->modifiers() & Qt::KeypadModifier) {
        combination = QKeyCombination(combination.keyboardModifiers() | Qt::KeypadModifier,
                                      combination.key());
    }
    const QKeySequence taken(combination);
    _recording = false;
    _show_silently(taken);
    emit recorded(taken);
}

void HotkeyEdit::focusOutEvent(QFocusEvent* event) {
    // The toolkit reports its sequence again when the field is left; that is no new key.
    {
        const QSignalBlocker blocker(this);
        QKeySequenceEdit::focusOutEvent(event);
    }
    if (_recording || keySequence().isEmpty()) {
        _recording = false;
        _show_silently(_current);
    }
}

void HotkeyEdit::_show_silently(const QKeySequence& sequence) {
    const QSignalBlocker blocker(this);
    setKeySequence(sequence);
}
