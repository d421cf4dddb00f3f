/*
 * Turns a failed request into one Chinese sentence, chosen by the HTTP status when that reports an
 * error and by the kind of network error otherwise.
 */
#include "market/network_error_text.h"

QString network_error_text(QNetworkReply::NetworkError error, int http_status) {
    using E = QNetworkReply::NetworkError;
    // Comes first because a status such as 404 says more than the network layer's code for it. A
    // status of 0, or a 200 whose connection then broke, goes on to the switch.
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
        case E::OperationCanceledError:
            return QStringLiteral("请求已取消");
        case E::SslHandshakeFailedError:
            return QStringLiteral("安全连接建立失败");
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
        // Keeps the text from being empty for kinds not listed above. The number tells them apart:
        // UnknownNetworkError shows as 99.
        default:
            return QStringLiteral("网络请求失败（错误 %1）").arg(static_cast<int>(error));
    }
}
