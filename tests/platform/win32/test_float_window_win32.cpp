// The floating window's native calls, once they exist.
#if __has_include("ui/win32/float_window_win32.h")

#include <windows.h>
#include <windowsx.h>

#include <cstdint>

#include "platform/win/win32/float_window_win32.h"
#include "win32_test.h"

namespace {

// Makes the window the style test works on. It has no WS_VISIBLE and so never shows, and its two
// extended styles are the ones that must survive.
HWND create_popup() {
    static const wchar_t CLASS_NAME[] = L"LanmoorTestPopup";
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = CLASS_NAME;
    RegisterClassW(&window_class);
    return CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, CLASS_NAME, L"float", WS_POPUP, 10, 10,
                           120, 24, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

WIN32_TEST(pack_point_keeps_both_coordinates_and_their_signs) {
    // Each coordinate gets 16 bits: -1920 is stored as 0xF880, and GET_X_LPARAM extends the sign
    // again. With {-1920, 300}, sign bits of x spilling into the upper half would spoil the 300.
    const int points[][2] = {{0, 0}, {10, 20}, {-5, -7}, {2200, 1080}, {-1920, 300}};
    for (const auto& point : points) {
        const auto packed = static_cast<LPARAM>(win32::pack_point(point[0], point[1]));
        CHECK_EQ(GET_X_LPARAM(packed), point[0]);
        CHECK_EQ(GET_Y_LPARAM(packed), point[1]);
    }
}

WIN32_TEST(apply_no_activate_adds_the_style_and_keeps_the_others) {
    const HWND window = create_popup();
    CHECK(window != nullptr);
    CHECK(win32::apply_no_activate(reinterpret_cast<std::uintptr_t>(window)));
    const LONG style = GetWindowLongW(window, GWL_EXSTYLE);
    // The style is read while the window exists, and the window goes before the style checks,
    // since a failing CHECK returns at once.
    DestroyWindow(window);
    CHECK((style & WS_EX_NOACTIVATE) != 0);
    CHECK((style & WS_EX_TOOLWINDOW) != 0);
    CHECK((style & WS_EX_TOPMOST) != 0);
}

#endif
