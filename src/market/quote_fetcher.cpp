#include "market/quote_fetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <cstdio>
#include <utility>

#include "base/logging.h"
#include "market/codes.h"
#include "market/gbk.h"

namespace {

const QString NETWORK_FAILED = QStringLiteral("网络请求失败");
const QString BAD_REPLY = QStringLiteral("接口返回数据异常（代码可能无效）");
const QString REPLY_TOO_LARGE = QStringLiteral("接口返回数据过大");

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

}  // namespace

QUrl quote_endpoint() {
    const QString value = qEnvironmentVariable(QUOTE_ENDPOINT_ENV);
    if (value.isEmpty()) {
        return QUrl(QString::fromLatin1(DEFAULT_QUOTE_ENDPOINT));
    }
    QUrl url(value, QUrl::StrictMode);
    if (is_plain_endpoint(url)) {
        url.setPath({});
        return url;
    }
    // Both fetchers read the setting; say it once per value.
    static QString reported;
    if (reported != value) {
        reported = value;
        std::fprintf(stderr, "lanmoor: ignoring %s=%s (want http(s)://host[:port]); using %s\n",
                     QUOTE_ENDPOINT_ENV, value.toLocal8Bit().constData(), DEFAULT_QUOTE_ENDPOINT);
    }
    return QUrl(QString::fromLatin1(DEFAULT_QUOTE_ENDPOINT));
}

QUrl quote_request_url(const QUrl& endpoint, const QStringList& codes) {
    QUrl url = endpoint;
    // Market codes need no escaping; anything else in a hand-edited list is escaped rather
    // than allowed to change the address.
    QStringList names;
    names.reserve(codes.size());
    for (const QString& code : codes) {
        names.append(request_name(code));
    }
    url.setPath(QStringLiteral("/q=") + names.join(u','), QUrl::DecodedMode);
    return url;
}

QuoteFetcher::QuoteFetcher(QObject* parent, int timeout_ms)
    : QObject(parent),
      _nam(new QNetworkAccessManager(this)),
      _timer(new QTimer(this)),
      _endpoint(quote_endpoint()),
      _timeout_ms(timeout_ms) {
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, [this] {
        if (_reply) {
            _reply->abort();
        }
    });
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
    _collected = {};
    _send(_batches_left.takeFirst());
    return true;
}

void QuoteFetcher::_send(const QStringList& codes) {
    QNetworkRequest request(quote_request_url(_endpoint, codes));
    request.setRawHeader("User-Agent", QUOTE_USER_AGENT);
    request.setRawHeader("Referer", QUOTE_REFERER);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);

    _body_too_large = false;
    QNetworkReply* reply = _nam->get(request);
    _reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &QuoteFetcher::_on_ready_read);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { _on_finished(reply); });
    if (reply->isFinished()) {
        // Finished before anyone listened: report it from the event loop, never from here.
        QMetaObject::invokeMethod(
            this, [this, reply] { _on_finished(reply); }, Qt::QueuedConnection);
    }
    _timer->start(_timeout_ms);
}

void QuoteFetcher::abort() {
    if (_reply) {
        _reply->abort();
    }
}

void QuoteFetcher::_on_ready_read() {
    if (_reply && _reply->bytesAvailable() > MAX_BODY_BYTES) {
        _body_too_large = true;
        _reply->abort();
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
    const QString error_text = reply->errorString();
    reply->deleteLater();

    // One failed batch fails the whole list: the displays keep their last values rather than
    // showing part of a refresh.
    if (_body_too_large || body.size() > MAX_BODY_BYTES) {
        qCInfo(log_net) << "quote reply larger than" << MAX_BODY_BYTES << "bytes, dropped";
        _batches_left.clear();
        emit failed(REPLY_TOO_LARGE);
        return;
    }
    if (error != QNetworkReply::NoError) {
        qCInfo(log_net) << "quote request failed:" << error << error_text;
        _batches_left.clear();
        emit failed(error_text.isEmpty() ? NETWORK_FAILED : error_text);
        return;
    }
    QuoteSnapshot quotes = parse_quotes(decode_gbk(body));
    if (_collected.empty()) {
        // The first batch, and for most lists the only one: taken as it is.
        _collected = std::move(quotes);
    } else {
        for (const Quote& quote : quotes) {
            _collected.insert(quote);
        }
    }
    if (!_batches_left.isEmpty()) {
        _send(_batches_left.takeFirst());
        return;
    }
    const QuoteSnapshot collected = std::exchange(_collected, {});
    if (collected.empty()) {
        qCInfo(log_net) << "quote reply held no usable quote";
        emit failed(BAD_REPLY);
        return;
    }
    emit fetched(collected);
}

#include "moc_quote_fetcher.cpp"
