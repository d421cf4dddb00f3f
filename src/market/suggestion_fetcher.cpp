/*
 * Puts one search text to a suggestion interface over HTTP and reports either parsed suggestions
 * or the reason for a failure. ask drops the request before it, sends a new one and arms the
 * timeout; the timeout and the reply guard both refuse through _refuse, which aborts the reply, so
 * these failures end in _on_finished as well. There the body is decoded and handed to the source's
 * own parser. _reply marks the request in force, and any other reply is ignored.
 */
#include "market/suggestion_fetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <utility>

#include "base/logging.h"
#include "market/gbk.h"
#include "market/provider_request.h"
#include "market/quote_fetcher.h"

static_assert(is_https(DEFAULT_SUGGEST_ENDPOINT) && is_https(DEFAULT_SECOND_SUGGEST_ENDPOINT),
              "only the test overrides may name a plain http endpoint");

namespace {

// The user's text as one query value: every character that could end it or change the address
// is escaped, non-ASCII ones as UTF-8.
QString escaped(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QUrl first_source_url(const QUrl& endpoint, const QString& text) {
    QUrl url = endpoint;
    url.setPath(QStringLiteral("/s3/"));
    // "a&b" goes in as a%26b and stays one value. arg does not scan what it has filled in, so the
    // percent signs of the escapes are not taken for further places.
    url.setQuery(QStringLiteral("v=2&q=%1&t=all").arg(escaped(text)), QUrl::StrictMode);
    return url;
}

QUrl second_source_url(const QUrl& endpoint, const QString& text) {
    QUrl url = endpoint;
    url.setPath(QStringLiteral("/suggest/type=&key=%1").arg(escaped(text)), QUrl::StrictMode);
    return url;
}

// The first source answers ASCII, the second GBK unless its header says UTF-8.
QString decoded(const QByteArray& body, const QByteArray& content_type) {
    if (content_type.toLower().contains("charset=utf-8")) {
        return QString::fromUtf8(body);
    }
    return decode_gbk(body);
}

}  // namespace

QUrl suggest_endpoint() {
    return endpoint_setting(SUGGEST_ENDPOINT_ENV, DEFAULT_SUGGEST_ENDPOINT);
}

QUrl second_suggest_endpoint() {
    return endpoint_setting(SECOND_SUGGEST_ENDPOINT_ENV, DEFAULT_SECOND_SUGGEST_ENDPOINT);
}

SuggestionSource first_suggestion_source() {
    return {QStringLiteral("主行情源"), suggest_endpoint(), first_source_url, QUOTE_REFERER,
            parse_first_source_suggestions};
}

SuggestionSource second_suggestion_source() {
    return {QStringLiteral("备用行情源"), second_suggest_endpoint(), second_source_url,
            SECOND_QUOTE_REFERER, parse_second_source_suggestions};
}

SuggestionFetcher::SuggestionFetcher(SuggestionSource source, QObject* parent, int timeout_ms)
    : QObject(parent),
      _source(std::move(source)),
      _timeout_ms(timeout_ms),
      _nam(new QNetworkAccessManager(this)),
      _timer(new QTimer(this)) {
    _timer->setSingleShot(true);
    _nam->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    connect(_timer, &QTimer::timeout, this, [this] {
        // Dividing by 1000.0 keeps the fraction: 2500 ms reads as 2.5 seconds.
        _refuse(_reply, QStringLiteral("请求超时（%1 秒）").arg(_timeout_ms / 1000.0));
    });
}

void SuggestionFetcher::ask(const QString& text) {
    cancel();
    _text = text;
    _refusal.clear();
    QNetworkReply* reply =
        _nam->get(provider_request(_source.request_url(_source.endpoint, text), _source.referer));
    _reply = reply;
    guard_reply(reply, _source.endpoint, MAX_BODY_BYTES,
                [this, reply](const QString& reason) { _refuse(reply, reason); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { _on_finished(reply); });
    if (reply->isFinished()) {
        // Finished before anyone listened: report it from the event loop, never from here.
        QMetaObject::invokeMethod(
            this, [this, reply] { _on_finished(reply); }, Qt::QueuedConnection);
    }
    _timer->start(_timeout_ms);
}

void SuggestionFetcher::cancel() {
    _timer->stop();
    // _reply is emptied and the signals are cut before abort, because abort emits finished, which
    // would otherwise report a request that was meant to be dropped.
    if (QNetworkReply* reply = std::exchange(_reply, nullptr)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void SuggestionFetcher::_refuse(QNetworkReply* reply, const QString& reason) {
    if (reply && reply == _reply) {
        // The reason is stored first: abort emits finished, possibly before it returns, and
        // _on_finished then picks up _refusal.
        _refusal = reason;
        reply->abort();
    }
}

void SuggestionFetcher::_on_finished(QNetworkReply* reply) {
    // The finished signal and the queued call from ask can both arrive for one reply. The first
    // empties _reply, so the second ends here, as does a queued call left over after cancel.
    if (!_reply || reply != _reply) {
        return;
    }
    // Cleared before any signal goes out, so that a receiver can call ask again from its slot.
    _reply = nullptr;
    _timer->stop();
    const ProviderAnswer answer = take_answer(reply, MAX_BODY_BYTES, std::exchange(_refusal, {}));
    if (!answer.failure.isEmpty()) {
        emit failed(_text, answer.failure);
        return;
    }
    const std::optional<QList<Suggestion>> suggestions =
        _source.parse(decoded(answer.body, answer.content_type));
    if (!suggestions) {
        qCInfo(log_net) << "suggestion reply of another form:" << _source.name;
        emit failed(_text, QStringLiteral("接口返回数据异常"));
        return;
    }
    emit suggested(_text, *suggestions);
}
