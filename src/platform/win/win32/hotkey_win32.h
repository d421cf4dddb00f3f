#pragma once

#include <functional>

// The system-wide hotkey through user32, without Qt: plain integers in and out.
namespace win32 {

struct HotkeyRegistration {
    bool ok = false;
    unsigned long error = 0;  // GetLastError() after a refusal
};

// A hidden message-only window that owns the hotkey. WM_HOTKEY is posted to the window, so
// every message loop dispatches it to the window procedure, the system's own modal loops
// (moving or sizing a window, a menu) included; those drop a hotkey's thread message.
class HotkeyWindow {
public:
    // on_press runs on the window's thread for every WM_HOTKEY of `id`.
    HotkeyWindow(int id, std::function<void()> on_press);
    ~HotkeyWindow();
    HotkeyWindow(const HotkeyWindow&) = delete;
    HotkeyWindow& operator=(const HotkeyWindow&) = delete;

    // False when the window could not be made; every registration then fails.
    bool valid() const;
    // The window's HWND.
    void* handle() const;
    HotkeyRegistration register_hotkey(unsigned modifiers, unsigned virtual_key);
    bool unregister_hotkey();

    // Called by the window procedure.
    void deliver(int id) const;

private:
    void* _window = nullptr;
    int _id;
    std::function<void()> _on_press;
    unsigned long _creation_error = 0;
};

}  // namespace win32
