/*
 * Serves canned replies over local HTTP, or TLS when given a certificate. Received bytes gather on
 * the socket until the header is complete; then the path is recorded, announced and looked up. The
 * reply goes out at once or, if marked to hold, waits for answer_held().
 */
#include "support/static_http_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <utility>

StaticHttpServer::StaticHttpServer(QObject* parent) : QObject(parent) {
    connect(&_server, &QTcpServer::newConnection, this, &StaticHttpServer::_on_connection);
}

StaticHttpServer::~StaticHttpServer() {
    for (const auto& [socket, reply] : _held) {
        if (socket) {
            socket->abort();
        }
    }
}

void StaticHttpServer::use_tls(const QSslCertificate& certificate, const QSslKey& key) {
    _server.use_tls(certificate, key);
}

bool StaticHttpServer::listen() {
    // Port 0 lets the system pick a free port, so url() is useful only after this succeeds.
    return _server.listen(QHostAddress::LocalHost, 0);
}

QUrl StaticHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(_server.scheme())
                    .arg(_server.serverPort())
                    .arg(path));
}

void StaticHttpServer::set_reply(const QString& path, const Reply& reply) {
    _replies.insert(path, reply);
}

void StaticHttpServer::_on_connection() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _on_ready_read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void StaticHttpServer::_on_ready_read(QTcpSocket* socket) {
    // Requests are small GETs: wait until the whole header is in, then answer once.
    QByteArray received = socket->property("received").toByteArray() + socket->readAll();
    socket->setProperty("received", received);
    if (!received.contains("\r\n\r\n") || socket->property("answered").toBool()) {
        return;
    }
    socket->setProperty("answered", true);
    // "GET /a HTTP/1.1" splits into three parts, and the second, "/a", is the path.
    const QList<QByteArray> request_line = received.left(received.indexOf("\r\n")).split(' ');
    const QString path =
        request_line.size() >= 2 ? QString::fromLatin1(request_line[1]) : QString();
    _requests.append(path);
    // Emitted before the lookup, so a directly connected slot can still set the reply.
    emit request_received(path);

    const Reply reply = _replies.value(path, Reply{404, "not found", "text/plain", false});
    if (reply.hold) {
        _held.append({socket, reply});
        return;
    }
    _answer(socket, reply);
}

void StaticHttpServer::answer_held() {
    // The list is emptied first, so a request held meanwhile waits for the next call.
    const auto held = std::exchange(_held, {});
    for (const auto& [socket, reply] : held) {
        if (socket) {
            _answer(socket, reply);
        }
    }
}

void StaticHttpServer::_answer(QTcpSocket* socket, const Reply& reply) {
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Reply\r\n";
    response += "Content-Type: " + reply.content_type + "\r\n";
    if (!reply.location.isEmpty()) {
        response += "Location: " + reply.location + "\r\n";
    }
    response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += reply.body;
    socket->write(response);
    // Closes only after the written bytes have gone out.
    socket->disconnectFromHost();
}
