#include "market/quote_fetcher.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "base/logging.h"
#include "market/codes.h"
#include "market/first_source_quote.h"
#include "market/gbk.h"
#include "market/network_error_text.h"
#include "market/second_source_quote.h"

namespace {

const QString BAD_REPLY = QStringLiteral("接口返回数据异常（代码可能无效）");
const QString REPLY_TOO_LARGE = QStringLiteral("接口返回数据过大");
const QString REDIRECT_TO_OTHER_HOST = QStringLiteral("接口重定向到其他主机，已拒绝");
const QString REDIRECT_UNENCRYPTED = QStringLiteral("接口重定向到不加密的地址，已拒绝");

constexpr bool is_https(std::string_view address) {
    return address.starts_with("https://");
}
static_assert(is_https(DEFAULT_QUOTE_ENDPOINT) && is_https(DEFAULT_SECOND_QUOTE_ENDPOINT),
              "only the test overrides may name a plain http endpoint");

// A redirect is followed only within the provider's host, and never from https to http: the
// reason it is refused, or none when it is followed.
std::optional<QString> redirect_refusal(const QUrl& endpoint, const QUrl& target) {
    if (endpoint.host().compare(target.host(), Qt::CaseInsensitive) != 0) {
        return REDIRECT_TO_OTHER_HOST;
    }
    if (endpoint.scheme() == u"https" && target.scheme() != u"https") {
        return REDIRECT_UNENCRYPTED;
    }
    return std::nullopt;
}

// Whether an override names only a scheme (http or https), a host and perhaps a port.
bool is_plain_endpoint(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == u"/") &&
           !url.hasQuery() && !url.hasFragment();
}

QStringList clean_codes(const QStringList& codes) {
    QStringList cleaned;
    cleaned.reserve(codes.size());
    QSet<QString> seen;
    for (const QString& code : codes) {
        if (!code.isEmpty() && !seen.contains(code)) {
            seen.insert(code);
            cleaned.append(code);
        }
    }
    return cleaned;
}

// The override in the environment variable when it is valid, else the default.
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

}  // namespace

QUrl quote_endpoint() {
    return endpoint_setting(QUOTE_ENDPOINT_ENV, DEFAULT_QUOTE_ENDPOINT);
}

QUrl second_quote_endpoint() {
    return endpoint_setting(SECOND_QUOTE_ENDPOINT_ENV, DEFAULT_SECOND_QUOTE_ENDPOINT);
}

QuoteSource first_quote_source() {
    return {QStringLiteral("主行情源"),
            quote_endpoint(),
            QStringLiteral("/q="),
            request_name,
            QUOTE_REFERER,
            parse_quotes};
}

QuoteSource second_quote_source() {
    return {QStringLiteral("备用行情源"), second_quote_endpoint(), QStringLiteral("/list="),
            second_source_name,           SECOND_QUOTE_REFERER,    parse_second_source_quotes};
}

QUrl quote_request_url(const QuoteSource& source, const QStringList& codes) {
    QUrl url = source.endpoint;
    // Market codes need no escaping; anything else in a hand-edited list is escaped rather
    // than allowed to change the address.
    QStringList names;
    names.reserve(codes.size());
    for (const QString& code : codes) {
        names.append(source.request_name(code));
    }
    url.setPath(source.list_path + names.join(u','), QUrl::DecodedMode);
    return url;
}

QuoteFetcher::QuoteFetcher(QObject* parent, int timeout_ms, QuoteSource source)
    : QObject(parent),
      _nam(new QNetworkAccessManager(this)),
      _timer(new QTimer(this)),
      _source(std::move(source)),
      _timeout_ms(timeout_ms) {
    _timer->setSingleShot(true);
    _nam->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    connect(_timer, &QTimer::timeout, this, [this] { _abort_because(timeout_text()); });
}

bool QuoteFetcher::busy() const {
    return _reply != nullptr;
}

bool QuoteFetcher::fetch(const QStringList& codes) {
    const QStringList cleaned = clean_codes(codes);
    if (busy() || cleaned.isEmpty()) {
        return false;
    }
    _batches_left.clear();
    for (qsizetype start = 0; start < cleaned.size(); start += MAX_CODES_PER_REQUEST) {
        _batches_left.append(cleaned.mid(start, MAX_CODES_PER_REQUEST));
    }
    _requested = QSet<QString>(cleaned.begin(), cleaned.end());
    _collected = {};
    _send(_batches_left.takeFirst());
    return true;
}

void QuoteFetcher::_send(const QStringList& codes) {
    QNetworkRequest request(quote_request_url(_source, codes));
    request.setRawHeader("User-Agent", QUOTE_USER_AGENT);
    request.setRawHeader("Referer", _source.referer);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);

    _abort_reason.clear();
    _tls_errors.clear();
    QNetworkReply* reply = _nam->get(request);
    _reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &QuoteFetcher::_on_ready_read);
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        if (const std::optional<QString> refusal = redirect_refusal(_source.endpoint, target)) {
            _abort_because(*refusal);
        } else {
            emit reply->redirectAllowed();
        }
    });
    // Never ignored: a certificate the system does not vouch for fails the request, and the
    // request is never sent again without encryption.
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError>& errors) {
        if (_reply == reply) {
            _tls_errors = errors;
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { _on_finished(reply); });
    if (reply->isFinished()) {
        // Finished before anyone listened: report it from the event loop, never from here.
        QMetaObject::invokeMethod(
            this, [this, reply] { _on_finished(reply); }, Qt::QueuedConnection);
    }
    _timer->start(_timeout_ms);
}

void QuoteFetcher::abort() {
    _abort_because(QStringLiteral("请求已取消"));
}

QString QuoteFetcher::timeout_text() const {
    return QStringLiteral("请求超时（%1 秒）").arg(_timeout_ms / 1000.0);
}

void QuoteFetcher::_abort_because(const QString& reason) {
    if (_reply) {
        _abort_reason = reason;
        _reply->abort();
    }
}

void QuoteFetcher::_on_ready_read() {
    if (_reply && _reply->bytesAvailable() > MAX_BODY_BYTES) {
        _abort_because(REPLY_TOO_LARGE);
    }
}

void QuoteFetcher::_on_finished(QNetworkReply* reply) {
    if (!_reply || _reply != reply) {
        return;
    }
    _reply = nullptr;
    _timer->stop();
    // An aborted reply is closed and has nothing more to read.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const QNetworkReply::NetworkError error = reply->error();
    const int http_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();

    // One failed batch fails the whole list: the displays keep their last values rather than
    // showing part of a refresh.
    if (body.size() > MAX_BODY_BYTES) {
        _abort_reason = REPLY_TOO_LARGE;
    }
    if (!_abort_reason.isEmpty() || error != QNetworkReply::NoError) {
        const QString reason = !_abort_reason.isEmpty()
                                   ? std::exchange(_abort_reason, {})
                                   : network_error_text(error, http_status, _tls_errors);
        qCInfo(log_net) << "quote request failed:" << error << reply->errorString() << _tls_errors
                        << reason;
        _batches_left.clear();
        emit failed(reason);
        return;
    }
    for (const Quote& quote : _source.parse(decode_gbk(body))) {
        if (_requested.contains(quote.code)) {
            _collected.insert(quote);
        }
    }
    if (!_batches_left.isEmpty()) {
        _send(_batches_left.takeFirst());
        return;
    }
    _requested.clear();
    const QuoteSnapshot collected = std::exchange(_collected, {});
    if (collected.empty()) {
        qCInfo(log_net) << "quote reply held no usable quote";
        emit failed(BAD_REPLY);
        return;
    }
    emit fetched(collected);
}

#include "moc_quote_fetcher.cpp"
