/*
 * Reads the tests' PEM certificates and key from the program's Qt resources, and swaps the
 * process-wide default TLS configuration for one that also has the tests' authority while a
 * TrustedTestAuthority lives.
 */
#include "support/test_certificates.h"

#include <QFile>

namespace {

QByteArray resource(const QString& name) {
    QFile file(QStringLiteral(":/tls/") + name);
    // A missing resource ends the whole run, since qFatal does not return, so no caller gets an
    // empty certificate.
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("test certificate %s missing from the resources", qPrintable(name));
    }
    return file.readAll();
}

}  // namespace

QSslCertificate test_authority() {
    return QSslCertificate(resource(QStringLiteral("authority.pem")), QSsl::Pem);
}

QSslCertificate test_server_certificate() {
    return QSslCertificate(resource(QStringLiteral("server.pem")), QSsl::Pem);
}

QSslKey test_server_key() {
    return QSslKey(resource(QStringLiteral("server.key")), QSsl::Rsa, QSsl::Pem);
}

TrustedTestAuthority::TrustedTestAuthority() : _before(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration trusting = _before;
    trusting.addCaCertificate(test_authority());
    QSslConfiguration::setDefaultConfiguration(trusting);
}

TrustedTestAuthority::~TrustedTestAuthority() {
    QSslConfiguration::setDefaultConfiguration(_before);
}
