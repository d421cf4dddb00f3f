/*
 * Checks which single reason is shown when a TLS handshake fails. Each row gives a list of
 * certificate faults and the text expected for it, and the one test function passes the list on
 * with a fixed handshake error. Where a row has two faults the order of weight shows: lack of
 * trust comes before the validity dates, and the dates come before the name.
 */
#include <QTest>

#include "market/network_error_text.h"

// The faults of a certificate that the network layer reports, by the reason the user reads.
class TestNetworkErrorText : public QObject {
    Q_OBJECT

private slots:
    void names_the_certificate_fault_data() {
        using S = QSslError;
        QTest::addColumn<QList<QSslError>>("faults");
        QTest::addColumn<QString>("reason");
        const QString untrusted = QStringLiteral("安全连接失败：证书不受信任");
        const QString out_of_date =
            QStringLiteral("安全连接失败：证书不在有效期内（请核对电脑的日期和时间）");
        QTest::newRow("self-signed") << QList<S>{S(S::SelfSignedCertificate)} << untrusted;
        QTest::newRow("no known issuer")
            << QList<S>{S(S::UnableToGetLocalIssuerCertificate)} << untrusted;
        // A network that reads encrypted traffic signs for any name with its own authority.
        QTest::newRow("untrusted and for another name")
            << QList<S>{S(S::HostNameMismatch), S(S::CertificateUntrusted)} << untrusted;
        // Expiry stands first in the list and still loses, so the reason is chosen by the kind of
        // fault and not by its position.
        QTest::newRow("untrusted and expired")
            << QList<S>{S(S::CertificateExpired), S(S::SelfSignedCertificateInChain)} << untrusted;
        QTest::newRow("expired") << QList<S>{S(S::CertificateExpired)} << out_of_date;
        QTest::newRow("not yet valid, for another name")
            << QList<S>{S(S::HostNameMismatch), S(S::CertificateNotYetValid)} << out_of_date;
        QTest::newRow("for another name") << QList<S>{S(S::HostNameMismatch)}
                                          << QStringLiteral("安全连接失败：证书与服务器名称不符");
        QTest::newRow("revoked") << QList<S>{S(S::CertificateRevoked)}
                                 << QStringLiteral("安全连接失败：证书已被吊销");
        QTest::newRow("bad signature") << QList<S>{S(S::CertificateSignatureFailed)}
                                       << QStringLiteral("安全连接失败：证书无效");
        // With no fault to name, the text stops after the general statement that the connection
        // failed.
        QTest::newRow("handshake failed, no certificate fault")
            << QList<S>{} << QStringLiteral("安全连接失败");
    }
    void names_the_certificate_fault() {
        QFETCH(QList<QSslError>, faults);
        QFETCH(QString, reason);
        QCOMPARE(network_error_text(QNetworkReply::SslHandshakeFailedError, 0, faults), reason);
    }
};

// A main without a GUI is enough, since only texts are compared.
QTEST_GUILESS_MAIN(TestNetworkErrorText)
#include "test_network_error_text.moc"
