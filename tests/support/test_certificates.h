#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

// The tests' certificates (tls/make_certificates.sh): an authority of their own, which no
// computer trusts, and the certificate for 127.0.0.1 that it signed, with its key.
QSslCertificate test_authority();
QSslCertificate test_server_certificate();
QSslKey test_server_key();

// While it lives, this process trusts the tests' authority as a computer would that has it
// among its roots.
class TrustedTestAuthority final {
public:
    TrustedTestAuthority();
    ~TrustedTestAuthority();
    TrustedTestAuthority(const TrustedTestAuthority&) = delete;
    TrustedTestAuthority& operator=(const TrustedTestAuthority&) = delete;

private:
    QSslConfiguration _before;
};
