// A client watches its socket as Qt's event dispatcher does: WSAAsyncSelect to a window, the
// notifications turned off (WSAAsyncSelect with no events) while it handles one message and on
// again afterwards. The server sends part of an HTTP reply and ends the connection while they are
// off, in an orderly way or with a reset (zero linger time). Turned on again, the notifications
// tell the client of the end with FD_CLOSE, five rounds of each way.
#include <winsock2.h>

#include <cstdio>
#include <initializer_list>

namespace {

constexpr UINT WM_SOCKET = WM_USER;

// The next socket message for `window` within `ms`, or 0 when none comes.
LPARAM next_socket_message(HWND window, DWORD ms) {
    const DWORD deadline = GetTickCount() + ms;
    for (;;) {
        MSG msg;
        if (PeekMessageW(&msg, window, WM_SOCKET, WM_SOCKET, PM_REMOVE)) {
            return msg.lParam;
        }
        const DWORD now = GetTickCount();
        if (now >= deadline) {
            return 0;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, deadline - now, QS_POSTMESSAGE);
    }
}

struct Heard {
    bool anything = false;
    bool close = false;
};

Heard one_round(HWND window, SOCKET listener, const sockaddr_in& address, bool reset) {
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    SOCKET server = accept(listener, nullptr, nullptr);
    WSAAsyncSelect(client, window, WM_SOCKET, FD_READ | FD_CLOSE);
    WSAAsyncSelect(client, window, 0, 0);

    const char part[] = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf";
    send(server, part, sizeof part - 1, 0);
    if (reset) {
        const linger zero{1, 0};
        setsockopt(server, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&zero),
                   sizeof zero);
    }
    closesocket(server);
    Sleep(500);  // the end reaches the client while its notifications are off

    Heard heard;
    WSAAsyncSelect(client, window, WM_SOCKET, FD_READ | FD_CLOSE);
    for (LPARAM event; !heard.close && (event = next_socket_message(window, 1000)) != 0;) {
        heard.anything = true;
        heard.close = WSAGETSELECTEVENT(event) == FD_CLOSE;
        if (WSAGETSELECTEVENT(event) == FD_READ) {
            char buffer[256];
            recv(client, buffer, sizeof buffer, 0);
        }
    }
    closesocket(client);
    return heard;
}

}  // namespace

int main() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    HWND window =
        CreateWindowExW(0, L"Message", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), size);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);

    for (const bool reset : {false, true}) {
        int closes = 0, silent = 0;
        for (int round = 0; round < 5; ++round) {
            const Heard heard = one_round(window, listener, address, reset);
            closes += heard.close;
            silent += !heard.anything;
        }
        std::printf("%s: FD_CLOSE in %d of 5, no message at all in %d of 5\n",
                    reset ? "reset" : "orderly close", closes, silent);
    }
    return 0;
}
