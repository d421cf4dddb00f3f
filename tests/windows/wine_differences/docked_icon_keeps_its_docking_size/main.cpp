// A notification-area icon that prints a line for every right click it is told of (the callback
// message with WM_RBUTTONUP, on which a program opens its tray menu), with the pointer's place.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstdio>

namespace {

constexpr UINT icon_message = WM_APP + 1;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == icon_message && LOWORD(l) == WM_RBUTTONUP) {
        POINT pointer{};
        GetCursorPos(&pointer);
        std::printf("right click at %ld,%ld\n", pointer.x, pointer.y);
        std::fflush(stdout);
        return 0;
    }
    return DefWindowProcA(window, message, w, l);
}

}  // namespace

int main() {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "docked_icon";
    RegisterClassA(&window_class);
    HWND window = CreateWindowA("docked_icon", "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                window_class.hInstance, nullptr);
    NOTIFYICONDATAA icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uID = 1;
    icon.uFlags = NIF_MESSAGE | NIF_ICON;
    icon.uCallbackMessage = icon_message;
    icon.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    Shell_NotifyIconA(NIM_ADD, &icon);
    std::printf("icon added\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
    }
    return 0;
}
