/*
 * Ties a hotkey to a hidden window and its presses to a callback. The constructor registers the
 * window class, creates the window and stores the object's address in it; WM_HOTKEY then goes from
 * the window procedure through deliver to the callback. Create, register, unregister and destroy
 * on one thread, because Windows binds both the window and its hotkeys to the thread that made
 * them.
 */
#include "platform/win/win32/hotkey_win32.h"

#include <windows.h>

#include <utility>

namespace win32 {

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"LanmoorHotkeyWindow";

LRESULT CALLBACK hotkey_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_HOTKEY) {
        // The address is still zero while the window is being created and is zero again during
        // destruction; messages then get the default handling.
        if (const auto* owner =
                reinterpret_cast<const HotkeyWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            owner->deliver(static_cast<int>(wparam));
            return 0;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

bool register_window_class() {
    // The static makes this run once per process, and the result, even a failure, is kept for
    // later windows.
    static const bool registered = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = hotkey_window_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = WINDOW_CLASS;
        return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

HotkeyWindow::HotkeyWindow(int id, std::function<void()> on_press)
    : _id(id), _on_press(std::move(on_press)) {
    if (!register_window_class()) {
        _creation_error = GetLastError();
        return;
    }
    HWND window = CreateWindowExW(0, WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        _creation_error = GetLastError();
        return;
    }
    // The window now points at this object, so the object must stay at its address while the
    // window lives.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    _window = window;
}

HotkeyWindow::~HotkeyWindow() {
    if (_window != nullptr) {
        // The order matters: the hotkey is released while its window still exists, and the address
        // is cleared before DestroyWindow, which itself sends messages to the window procedure.
        unregister_hotkey();
        SetWindowLongPtrW(static_cast<HWND>(_window), GWLP_USERDATA, 0);
        DestroyWindow(static_cast<HWND>(_window));
    }
}

bool HotkeyWindow::valid() const {
    return _window != nullptr;
}

void* HotkeyWindow::handle() const {
    return _window;
}

HotkeyRegistration HotkeyWindow::register_hotkey(unsigned modifiers, unsigned virtual_key) {
    if (_window == nullptr) {
        // A missing window is reported with the error that prevented it, or with a general one if
        // none was recorded, so a failure here never carries error 0.
        return {false, _creation_error != 0
                           ? _creation_error
                           : static_cast<unsigned long>(ERROR_INVALID_WINDOW_HANDLE)};
    }
    // A stale error code from an earlier call must not be read as this call's reason.
    SetLastError(0);
    if (RegisterHotKey(static_cast<HWND>(_window), _id, modifiers, virtual_key)) {
        return {true, 0};
    }
    return {false, GetLastError()};
}

bool HotkeyWindow::unregister_hotkey() {
    // Also false when no hotkey is registered at the moment.
    return _window != nullptr && UnregisterHotKey(static_cast<HWND>(_window), _id) != FALSE;
}

void HotkeyWindow::deliver(int id) const {
    // Calling an empty std::function would throw, so a window without a callback ignores its
    // presses.
    if (id == _id && _on_press) {
        _on_press();
    }
}

}  // namespace win32
