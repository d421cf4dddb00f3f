#include "core/win32/hotkey_win32.h"

#include <windows.h>

namespace win32 {

HotkeyRegistration register_hotkey(int id, unsigned modifiers, unsigned virtual_key) {
    // A stale error code from an earlier call must not be read as this call's reason.
    SetLastError(0);
    if (RegisterHotKey(nullptr, id, modifiers, virtual_key)) {
        return {true, 0};
    }
    return {false, GetLastError()};
}

bool unregister_hotkey(int id) {
    return UnregisterHotKey(nullptr, id) != FALSE;
}

bool is_hotkey_message(const void* message, int id) {
    if (message == nullptr) {
        return false;
    }
    const auto* msg = static_cast<const MSG*>(message);
    return msg->message == WM_HOTKEY && msg->wParam == static_cast<WPARAM>(id);
}

}  // namespace win32
