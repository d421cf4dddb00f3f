/*
 * Acts as a system hotkey backend: press() sends a native event through the application's filters,
 * and is_press() claims it only while a combination is grabbed and the message is this very
 * object.
 */
#include "support/fake_hotkey_backend.h"

#include <QAbstractEventDispatcher>

bool FakeHotkeyBackend::press() {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    qintptr result = -1;
    return dispatcher != nullptr &&
           dispatcher->filterNativeEvent(QByteArray(EVENT_TYPE), this, &result);
}

QString FakeHotkeyBackend::grab(QKeyCombination combination) {
    grabs.push_back(combination);
    if (!refuse_reason.isEmpty()) {
        return refuse_reason;
    }
    if (combination == taken) {
        return hotkey_taken_reason();
    }
    // Reached only by a successful grab; a refused one leaves the earlier combination in effect.
    _current = combination;
    return {};
}

void FakeHotkeyBackend::release() {
    ++releases;
    _current.reset();
}

bool FakeHotkeyBackend::is_press(const QByteArray& event_type, void* message, qintptr* result) {
    if (event_type != EVENT_TYPE || message != this || !_current) {
        return false;
    }
    if (result != nullptr) {
        *result = 0;
    }
    return true;
}
