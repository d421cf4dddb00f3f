#include "support/fake_hotkey_backend.h"

#include <QAbstractEventDispatcher>

bool FakeHotkeyBackend::press() {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    qintptr result = -1;
    return dispatcher != nullptr &&
           dispatcher->filterNativeEvent(QByteArray(EVENT_TYPE), this, &result);
}

QString FakeHotkeyBackend::grab(unsigned modifiers, unsigned virtual_key) {
    grabs.push_back({modifiers, virtual_key});
    if (!refuse_reason.isEmpty()) {
        return refuse_reason;
    }
    _current = HotkeyCombination{modifiers, virtual_key};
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
