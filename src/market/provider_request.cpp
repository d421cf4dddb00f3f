#include "market/provider_request.h"

#include <QHash>
#include <QNetworkReply>
#include <cstdio>
#include <utility>

namespace {

bool is_plain_endpoint(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == u"/") &&
           !url.hasQuery() && !url.hasFragment();
}

bool is_allowed_redirect(const QUrl& endpoint, const QUrl& target) {
    const bool same_host = endpoint.host().compare(target.host(), Qt::CaseInsensitive) == 0;
    const bool downgrade = endpoint.scheme() == u"https" && target.scheme() != u"https";
    return same_host && !downgrade;
}

}  // namespace

QUrl endpoint_setting(const char* variable, const char* default_endpoint) {
    const QString value = qEnvironmentVariable(variable);
    if (value.isEmpty()) {
        return QUrl(QString::fromLatin1(default_endpoint));
    }
    QUrl url(value, QUrl::StrictMode);
    if (is_plain_endpoint(url)) {
        url.setPath({});
        return url;
    }
    // Several fetchers read each setting; say it once per value.
    static QHash<QByteArray, QString> reported;
    if (reported.value(variable) != value) {
        reported.insert(variable, value);
        std::fprintf(stderr, "lanmoor: ignoring %s=%s (want http(s)://host[:port]); using %s\n",
                     variable, value.toLocal8Bit().constData(), default_endpoint);
    }
    return QUrl(QString::fromLatin1(default_endpoint));
}

QNetworkRequest provider_request(const QUrl& url, const QByteArray& referer) {
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", PROVIDER_USER_AGENT);
    request.setRawHeader("Referer", referer);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    return request;
}

QString reply_too_large_text() {
    return QStringLiteral("接口返回数据过大");
}

void guard_reply(QNetworkReply* reply, const QUrl& endpoint, qint64 max_bytes,
                 std::function<void(const QString& reason)> refuse) {
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, max_bytes, refuse] {
        if (reply->bytesAvailable() > max_bytes) {
            refuse(reply_too_large_text());
        }
    });
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [reply, endpoint, refuse = std::move(refuse)](const QUrl& target) {
                         if (is_allowed_redirect(endpoint, target)) {
                             emit reply->redirectAllowed();
                         } else {
                             refuse(QStringLiteral("接口重定向到其他主机，已拒绝"));
                         }
                     });
}
