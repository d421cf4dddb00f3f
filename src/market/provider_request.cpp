/*
 * Carries a provider request from its address to its result. endpoint_setting picks the host,
 * provider_request builds the request, guard_reply watches the reply while it runs, and
 * take_answer reads it once it has finished. guard_reply must be connected before data arrives,
 * and it leaves certificate faults on the reply itself as a property, where take_answer finds
 * them.
 */
#include "market/provider_request.h"

#include <QHash>
#include <QNetworkReply>
#include <QSslError>
#include <cstdio>
#include <optional>
#include <utility>

#include "base/logging.h"
#include "market/network_error_text.h"

namespace {

bool is_plain_endpoint(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == u"/") &&
           !url.hasQuery() && !url.hasFragment();
}

// A redirect is followed only within the provider's host, and never from https to http: the
// reason it is refused, or none when it is followed.
std::optional<QString> redirect_refusal(const QUrl& endpoint, const QUrl& target) {
    // An upgrade from http to https on the same host passes both tests.
    if (endpoint.host().compare(target.host(), Qt::CaseInsensitive) != 0) {
        return QStringLiteral("接口重定向到其他主机，已拒绝");
    }
    if (endpoint.scheme() == u"https" && target.scheme() != u"https") {
        return QStringLiteral("接口重定向到不加密的地址，已拒绝");
    }
    return std::nullopt;
}

// Where a reply keeps the faults found in its server's certificate, for take_answer.
constexpr char TLS_ERRORS_PROPERTY[] = "lanmoor_tls_errors";

}  // namespace

QUrl endpoint_setting(const char* variable, const char* default_endpoint) {
    const QString value = qEnvironmentVariable(variable);
    // An unset variable and one set to nothing look the same here, and both take the built-in
    // endpoint without a message.
    if (value.isEmpty()) {
        return QUrl(QString::fromLatin1(default_endpoint));
    }
    // Strict parsing makes a malformed value invalid instead of letting QUrl repair it into some
    // other address.
    QUrl url(value, QUrl::StrictMode);
    if (is_plain_endpoint(url)) {
        url.setPath({});
        return url;
    }
    // Several fetchers read each setting; say it once per value.
    static QHash<QByteArray, QString> reported;
    // Holds the last rejected value per variable: the same value stays silent, a changed one is
    // reported again. The value isn't empty here, so a variable not yet in the hash always
    // differs.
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
    // Counts the bytes not yet read, which is the whole body so far only while nobody reads from
    // the reply before take_answer. This lambda copies `refuse` and the next one moves it, so this
    // connection has to come first.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, max_bytes, refuse] {
        if (reply->bytesAvailable() > max_bytes) {
            refuse(reply_too_large_text());
        }
    });
    QObject::connect(
        reply, &QNetworkReply::redirected, reply,
        [reply, endpoint, refuse = std::move(refuse)](const QUrl& target) {
            // Each hop is compared with the original endpoint, not with the hop before it, so a
            // chain can't drift to another host step by step.
            if (const std::optional<QString> refusal = redirect_refusal(endpoint, target)) {
                refuse(*refusal);
            } else {
                // Under Qt's UserVerifiedRedirectPolicy a redirect waits for this signal and goes
                // on only when it is emitted.
                emit reply->redirectAllowed();
            }
        });
    // Never ignored: a certificate the system does not vouch for fails the request, and the
    // request is never sent again without encryption.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [reply](const QList<QSslError>& errors) {
                         // Qt fails the handshake by itself when nobody ignores the errors; they
                         // are stored because the reply's error code doesn't tell which faults
                         // were found.
                         reply->setProperty(TLS_ERRORS_PROPERTY, QVariant::fromValue(errors));
                     });
}

ProviderAnswer take_answer(QNetworkReply* reply, qint64 max_bytes, const QString& refusal) {
    ProviderAnswer answer;
    // An aborted reply is closed and has nothing more to read.
    answer.body = reply->isOpen() ? reply->readAll() : QByteArray();
    answer.content_type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QNetworkReply::NetworkError error = reply->error();
    // Without a response the attribute is missing and reads as 0, the value network_error_text
    // takes for no status.
    const int http_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto tls_errors = reply->property(TLS_ERRORS_PROPERTY).value<QList<QSslError>>();
    // The refusal goes first because ending a reply by aborting it sets OperationCanceledError,
    // which would hide the real reason. A body of exactly max_bytes is still accepted, here as in
    // guard_reply.
    if (!refusal.isEmpty()) {
        answer.failure = refusal;
    } else if (answer.body.size() > max_bytes) {
        answer.failure = reply_too_large_text();
    } else if (error != QNetworkReply::NoError) {
        answer.failure = network_error_text(error, http_status, tls_errors);
    }
    if (!answer.failure.isEmpty()) {
        qCInfo(log_net) << "request failed:" << reply->url().host() << error << reply->errorString()
                        << tls_errors << answer.failure;
        // A partial body never reaches the caller along with a failure; the content type stays.
        answer.body.clear();
    }
    // Deferred to the event loop, so this can be called from a slot of the reply's own signal.
    reply->deleteLater();
    return answer;
}
