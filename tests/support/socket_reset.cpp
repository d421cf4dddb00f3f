#include "support/socket_reset.h"

#include <QTcpSocket>

#ifdef Q_OS_WIN
#include <winsock2.h>
using NativeSocket = SOCKET;
#else
#include <sys/socket.h>
using NativeSocket = int;
#endif

void abort_with_reset(QTcpSocket& socket) {
    // Closing with a zero linger time sends a reset instead of an orderly end.
    const linger reset{1, 0};
    ::setsockopt(static_cast<NativeSocket>(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER,
                 reinterpret_cast<const char*>(&reset), sizeof reset);
    socket.abort();
}
