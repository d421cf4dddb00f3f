/*
 * Turns a failed request into one Chinese sentence by testing three sources from the most to the
 * least specific. Certificate faults win, then an HTTP status of 400 or more, and only then Qt's
 * own error code. Each step returns at once, so moving one changes which reason the user reads.
 * Every path ends in a text, so the result is never empty.
 */
#include "market/network_error_text.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool any_of_kinds(const QList<QSslError>& errors,
                  std::initializer_list<QSslError::SslError> kinds) {
    return std::any_of(errors.begin(), errors.end(), [&](const QSslError& error) {
        return std::find(kinds.begin(), kinds.end(), error.error()) != kinds.end();
    });
}

// The certificate's fault the user can act on: a certificate no trusted authority vouches for
// (a network that reads encrypted traffic shows one) comes before any other.
QString certificate_fault(const QList<QSslError>& errors) {
    using S = QSslError;
    // The order of these tests decides, not the order of the list: with an expired and a
    // self-signed fault together, the answer is the untrusted one, because this test runs first.
    if (any_of_kinds(errors, {S::SelfSignedCertificate, S::SelfSignedCertificateInChain,
                              S::UnableToGetIssuerCertificate, S::UnableToGetLocalIssuerCertificate,
                              S::UnableToVerifyFirstCertificate, S::CertificateUntrusted,
                              S::CertificateRejected, S::InvalidCaCertificate})) {
        return QStringLiteral("证书不受信任");
    }
    if (any_of_kinds(errors, {S::CertificateRevoked})) {
        return QStringLiteral("证书已被吊销");
    }
    // A computer clock far off makes every certificate look expired or not yet valid.
    if (any_of_kinds(errors, {S::CertificateExpired, S::CertificateNotYetValid})) {
        return QStringLiteral("证书不在有效期内（请核对电脑的日期和时间）");
    }
    if (any_of_kinds(errors, {S::HostNameMismatch})) {
        return QStringLiteral("证书与服务器名称不符");
    }
    // Reached by faults of a kind not tested above, so a non-empty list still gives a text.
    return QStringLiteral("证书无效");
}

}  // namespace

QString network_error_text(QNetworkReply::NetworkError error, int http_status,
                           const QList<QSslError>& tls_errors) {
    using E = QNetworkReply::NetworkError;
    // Must come before the switch: a rejected certificate ends in SslHandshakeFailedError, whose
    // text there gives no reason.
    if (!tls_errors.isEmpty()) {
        return QStringLiteral("安全连接失败：") + certificate_fault(tls_errors);
    }
    // Qt also maps such replies to error codes, many of which have no case below: a 404 would show
    // as Qt's error number instead of "HTTP 404". A status of 0 or a redirect's 302 goes on to the
    // switch.
    if (http_status >= 400) {
        return QStringLiteral("服务器返回错误（HTTP %1）").arg(http_status);
    }
    switch (error) {
        case E::ConnectionRefusedError:
            return QStringLiteral("连接被拒绝");
        case E::RemoteHostClosedError:
            return QStringLiteral("服务器提前关闭了连接");
        case E::HostNotFoundError:
            return QStringLiteral("找不到服务器");
        case E::TimeoutError:
            return QStringLiteral("连接超时");
        // What aborting a reply yields. take_answer puts its refusal reason first, so a reply
        // ended for such a reason doesn't show this text.
        case E::OperationCanceledError:
            return QStringLiteral("请求已取消");
        case E::SslHandshakeFailedError:
            return QStringLiteral("安全连接失败");
        case E::TemporaryNetworkFailureError:
        case E::NetworkSessionFailedError:
        case E::BackgroundRequestNotAllowedError:
            return QStringLiteral("网络暂时不可用");
        case E::TooManyRedirectsError:
            return QStringLiteral("重定向次数过多");
        case E::InsecureRedirectError:
            return QStringLiteral("拒绝了不安全的重定向");
        case E::ProxyConnectionRefusedError:
        case E::ProxyConnectionClosedError:
        case E::ProxyNotFoundError:
        case E::ProxyTimeoutError:
        case E::ProxyAuthenticationRequiredError:
            return QStringLiteral("代理服务器出错");
        case E::ProtocolFailure:
        case E::ProtocolUnknownError:
        case E::ProtocolInvalidOperationError:
            return QStringLiteral("服务器的回复无法识别");
        // Keeps Qt's number for codes without a case, so that two unlisted failures can still be
        // told apart.
        default:
            return QStringLiteral("网络请求失败（错误 %1）").arg(static_cast<int>(error));
    }
}
