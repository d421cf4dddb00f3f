#pragma once

// Thread hotkeys through user32, without Qt: plain integers in and out.
namespace win32 {

struct HotkeyRegistration {
    bool ok = false;
    unsigned long error = 0;  // GetLastError() after a refusal
};

// RegisterHotKey without a window: WM_HOTKEY goes to the calling thread's queue.
HotkeyRegistration register_hotkey(int id, unsigned modifiers, unsigned virtual_key);
bool unregister_hotkey(int id);
// True when `message` (a MSG) is the WM_HOTKEY of `id`; a null message is not.
bool is_hotkey_message(const void* message, int id);

}  // namespace win32
