#include "float_window_win32.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace win32 {

std::intptr_t pack_point(int x, int y) {
    const std::uint32_t low = static_cast<std::uint32_t>(x) & 0xFFFFu;
    const std::uint32_t high = static_cast<std::uint32_t>(y) & 0xFFFFu;
    return static_cast<std::intptr_t>((high << 16) | low);
}

void start_system_move(std::uintptr_t window_handle, int global_x, int global_y) {
    const HWND window = reinterpret_cast<HWND>(window_handle);
    ReleaseCapture();
    // The press now counts as one on a caption bar: the system moves the window with the
    // pointer and returns only when the button is released.
    SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION,
                 static_cast<LPARAM>(pack_point(global_x, global_y)));
}

bool apply_no_activate(std::uintptr_t window_handle) {
    const HWND window = reinterpret_cast<HWND>(window_handle);
    const LONG style = GetWindowLongW(window, GWL_EXSTYLE);
    if ((style & WS_EX_NOACTIVATE) != 0) {
        return false;
    }
    SetWindowLongW(window, GWL_EXSTYLE, style | WS_EX_NOACTIVATE);
    return true;
}

}  // namespace win32
