#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "tls_listener.h"

class QTcpSocket;

// A loopback HTTP (or HTTPS) server that answers each path with a fixed reply, for tests that
// must reach a real server. Unknown paths get 404; a held path never answers.
class StaticHttpServer final : public QObject {
    Q_OBJECT

public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray content_type = "application/json";
        bool hold = false;         // keep the connection open and never answer
        QByteArray location = {};  // sent as a Location header when set, for redirects
    };

    explicit StaticHttpServer(QObject* parent = nullptr);
    ~StaticHttpServer() override;

    // Answers over TLS with this certificate and key: set before `listen`.
    void use_tls(const QSslCertificate& certificate, const QSslKey& key);
    // Listens on 127.0.0.1 at a free port; false when it cannot.
    [[nodiscard]] bool listen();
    QUrl url(const QString& path) const;

    void set_reply(const QString& path, const Reply& reply);
    // Answers the held requests now, with their replies as if not held.
    void answer_held();
    // The request paths in the order they arrived.
    const QList<QString>& requests() const { return _requests; }

signals:
    void request_received(QString path);

private:
    void _on_connection();
    void _on_ready_read(QTcpSocket* socket);
    static void _answer(QTcpSocket* socket, const Reply& reply);

    TlsListener _server;
    QHash<QString, Reply> _replies;
    QList<QString> _requests;
    QList<QPair<QPointer<QTcpSocket>, Reply>> _held;
};
