#pragma once

class QTcpSocket;

// Ends the connection with a reset (RST) rather than an orderly close: the peer sees it cut off.
void abort_with_reset(QTcpSocket& socket);
