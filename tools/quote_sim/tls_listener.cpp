/*
 * Hands out accepted connections as plain sockets until use_tls() stores a configuration, then as
 * sockets that take the server's side of a TLS handshake.
 */
#include "tls_listener.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

void TlsListener::use_tls(const QSslCertificate& certificate, const QSslKey& key) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    // Clients are not asked for a certificate of their own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    _tls = tls;
}

QString TlsListener::scheme() const {
    return encrypted() ? QStringLiteral("https") : QStringLiteral("http");
}

void TlsListener::incomingConnection(qintptr descriptor) {
    if (!_tls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        // Not queued yet, so no receiver could ever delete it.
        delete socket;
        return;
    }
    socket->setSslConfiguration(*_tls);
    // Queued without waiting for the handshake, which goes on in the event loop.
    addPendingConnection(socket);
    socket->startServerEncryption();
}
