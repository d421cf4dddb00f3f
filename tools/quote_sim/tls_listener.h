#pragma once

#include <QSslConfiguration>
#include <QTcpServer>
#include <optional>

class QSslCertificate;
class QSslKey;

// A TCP server whose connections are plain, or encrypted once it is given a certificate: each
// socket is handed out at once and has data to read only after its handshake.
class TlsListener final : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

    // Encrypts the connections accepted from now on.
    void use_tls(const QSslCertificate& certificate, const QSslKey& key);
    bool encrypted() const { return _tls.has_value(); }
    // "http" or "https".
    QString scheme() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    std::optional<QSslConfiguration> _tls;
};
