/*
 * Fetches quotes for a list of codes from one source and reports a single result for the whole
 * list. fetch cleans and splits the list, _send asks for one batch, and _on_finished merges its
 * quotes and either sends the next batch or emits the outcome. _reply marks the request in flight,
 * so busy() and the check for outdated replies both rest on it. Timeout, cancellation and the
 * reply guard all end a request through _abort_because, and so arrive in _on_finished like any
 * other failure.
 */
#include "market/quote_fetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <utility>

#include "base/logging.h"
#include "market/codes.h"
#include "market/first_source_quote.h"
#include "market/gbk.h"
#include "market/provider_request.h"
#include "market/second_source_quote.h"

namespace {

const QString BAD_REPLY = QStringLiteral("接口返回数据异常（代码可能无效）");

static_assert(is_https(DEFAULT_QUOTE_ENDPOINT) && is_https(DEFAULT_SECOND_QUOTE_ENDPOINT),
              "only the test overrides may name a plain http endpoint");

// Drops empty and repeated codes and keeps the order of first appearance: "sh600577", "",
// "hk00700", "sh600577" becomes "sh600577", "hk00700".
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
    return endpoint_setting(QUOTE_ENDPOINT_ENV, DEFAULT_QUOTE_ENDPOINT);
}

QUrl second_quote_endpoint() {
    return endpoint_setting(SECOND_QUOTE_ENDPOINT_ENV, DEFAULT_SECOND_QUOTE_ENDPOINT);
}

// Filled by position, in the order of QuoteSource's members: name and list_path have the same
// type, so swapping them would still compile.
QuoteSource first_quote_source() {
    return {QStringLiteral("主行情源"),
            quote_endpoint(),
            QStringLiteral("/q="),
            request_name,
            QUOTE_REFERER,
            parse_quotes,
            names_unknown_code};
}

QuoteSource second_quote_source() {
    return {QStringLiteral("备用行情源"),
            second_quote_endpoint(),
            QStringLiteral("/list="),
            second_source_name,
            SECOND_QUOTE_REFERER,
            parse_second_source_quotes,
            second_source_names_unknown_code};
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
    // DecodedMode takes the path as literal text, so a "?" or "#" in a request name is
    // percent-encoded and cannot start a query or fragment.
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

// False means that no signal will follow: a list is still in flight, or no code is left after
// cleaning.
bool QuoteFetcher::fetch(const QStringList& codes) {
    const QStringList cleaned = clean_codes(codes);
    if (busy() || cleaned.isEmpty()) {
        return false;
    }
    _batches_left.clear();
    // 1200 codes make batches of 500, 500 and 200; mid() stops at the end of the list.
    for (qsizetype start = 0; start < cleaned.size(); start += MAX_CODES_PER_REQUEST) {
        _batches_left.append(cleaned.mid(start, MAX_CODES_PER_REQUEST));
    }
    // Holds the whole list, not one batch, so a quote is kept even when it comes back with another
    // batch than its own.
    _requested = QSet<QString>(cleaned.begin(), cleaned.end());
    _collected = {};
    // Starts true because each reply is and-ed into it.
    _all_named_unknown = true;
    _send(_batches_left.takeFirst());
    return true;
}

void QuoteFetcher::_send(const QStringList& codes) {
    _abort_reason.clear();
    QNetworkReply* reply =
        _nam->get(provider_request(quote_request_url(_source, codes), _source.referer));
    // Set before the guard is attached, since _abort_because does nothing without a current reply.
    _reply = reply;
    guard_reply(reply, _source.endpoint, MAX_BODY_BYTES,
                [this](const QString& reason) { _abort_because(reason); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { _on_finished(reply); });
    if (reply->isFinished()) {
        // Finished before anyone listened: report it from the event loop, never from here.
        QMetaObject::invokeMethod(
            this, [this, reply] { _on_finished(reply); }, Qt::QueuedConnection);
    }
    // The limit applies to each batch: three batches at 8000 ms may take up to 24 seconds
    // together.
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
        // The reason is stored first because abort() can emit finished before it returns, and
        // _on_finished reads the reason there.
        _abort_reason = reason;
        _reply->abort();
    }
}

void QuoteFetcher::_on_finished(QNetworkReply* reply) {
    // A reply can be reported both by its signal and by the queued call; whichever comes second
    // finds _reply changed or null and is dropped.
    if (!_reply || _reply != reply) {
        return;
    }
    _reply = nullptr;
    _timer->stop();
    const ProviderAnswer answer =
        take_answer(reply, MAX_BODY_BYTES, std::exchange(_abort_reason, {}));
    // One failed batch fails the whole list: the displays keep their last values rather than
    // showing part of a refresh.
    if (!answer.failure.isEmpty()) {
        _batches_left.clear();
        emit failed(answer.failure, Failure::NoAnswer);
        return;
    }
    const QString text = decode_gbk(answer.body);
    // One reply without an unknown code makes this false for the rest of the list, and an empty
    // result then counts as NoAnswer.
    _all_named_unknown = _all_named_unknown && _source.names_unknown_code(text);
    for (const Quote& quote : _source.parse(text)) {
        if (_requested.contains(quote.code)) {
            _collected.insert(quote);
        }
    }
    if (!_batches_left.isEmpty()) {
        _send(_batches_left.takeFirst());
        return;
    }
    _requested.clear();
    // Moved out before any signal, so that a slot may call fetch again, which resets the members.
    const QuoteSnapshot collected = std::exchange(_collected, {});
    if (collected.empty()) {
        qCInfo(log_net) << "quote reply held no usable quote; codes named unknown:"
                        << _all_named_unknown;
        emit failed(BAD_REPLY, _all_named_unknown ? Failure::UnknownCodes : Failure::NoAnswer);
        return;
    }
    // Codes that brought no usable quote are simply absent from the snapshot; one quote is enough
    // for success.
    emit fetched(collected);
}

#include "moc_quote_fetcher.cpp"
