#pragma once

// Plain Win32 calls of the floating window, free of Qt so that they build and run on their own.

#include <cstdint>

namespace win32 {

// lParam of WM_NCLBUTTONDOWN: x in the low 16 bits, y in the high 16 bits.
std::intptr_t pack_point(int x, int y);

// ReleaseCapture + SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, pack_point(x, y)); returns
// when the move ends. Failures are ignored: the window then stays where it is.
void start_system_move(std::uintptr_t window_handle, int global_x, int global_y);

// Sets WS_EX_NOACTIVATE via GetWindowLongW/SetWindowLongW(GWL_EXSTYLE) only when it is clear;
// true when it wrote.
bool apply_no_activate(std::uintptr_t window_handle);

}  // namespace win32
