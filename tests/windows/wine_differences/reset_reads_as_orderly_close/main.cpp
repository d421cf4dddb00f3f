// A server on 127.0.0.1 sends the head and half the body of an HTTP reply and closes its socket
// with a zero linger time, which resets the connection. The client watches its socket through
// WSAEventSelect and tells how the end is reported, twenty times over.
#include <winsock2.h>

#include <cstdio>

int main() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), size);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);

    int resets = 0, orderly = 0, silent = 0;
    for (int round = 0; round < 20; ++round) {
        SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        SOCKET server = accept(listener, nullptr, nullptr);
        WSAEVENT event = WSACreateEvent();
        WSAEventSelect(client, event, FD_READ | FD_CLOSE);

        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf";
        send(server, reply, sizeof reply - 1, 0);
        const linger reset{1, 0};
        setsockopt(server, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset),
                   sizeof reset);
        closesocket(server);

        for (;;) {
            if (WSAWaitForMultipleEvents(1, &event, FALSE, 2000, FALSE) == WSA_WAIT_TIMEOUT) {
                ++silent;
                break;
            }
            WSANETWORKEVENTS events;
            WSAEnumNetworkEvents(client, event, &events);
            if (events.lNetworkEvents & FD_READ) {
                char buffer[256];
                recv(client, buffer, sizeof buffer, 0);
            }
            if (events.lNetworkEvents & FD_CLOSE) {
                ++(events.iErrorCode[FD_CLOSE_BIT] == WSAECONNRESET ? resets : orderly);
                break;
            }
        }
        closesocket(client);
        WSACloseEvent(event);
    }
    std::printf("reset: %d, orderly close: %d, nothing within 2 s: %d\n", resets, orderly, silent);
    return 0;
}
