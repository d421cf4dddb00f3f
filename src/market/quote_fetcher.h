#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include "market/quote.h"

class QNetworkAccessManager;
class QNetworkReply;

// The quote provider: its endpoint (scheme and host) and the site root sent as Referer. Every
// address built in is https: on a network that anyone can read, prices must come unaltered.
inline constexpr char DEFAULT_QUOTE_ENDPOINT[] = "https://qt.gtimg.cn";
inline constexpr char QUOTE_REFERER[] = "https://gu.qq.com/";
// Overrides the endpoint for tests and demos: an http or https URL with scheme, host and an
// optional port, nothing else.
inline constexpr char QUOTE_ENDPOINT_ENV[] = "LANMOOR_QUOTE_ENDPOINT";

// The second source, asked while the first one fails; it refuses requests without its Referer.
inline constexpr char DEFAULT_SECOND_QUOTE_ENDPOINT[] = "https://hq.sinajs.cn";
inline constexpr char SECOND_QUOTE_REFERER[] = "https://finance.sina.com.cn";
inline constexpr char SECOND_QUOTE_ENDPOINT_ENV[] = "LANMOOR_SECOND_QUOTE_ENDPOINT";

// The endpoints in force: the environment override when it is valid, else the default. An
// invalid override is reported with one line on standard error.
QUrl quote_endpoint();
QUrl second_quote_endpoint();

// How one provider is asked and read.
struct QuoteSource {
    QString name;  // as the user reads it in a failure text
    QUrl endpoint;
    QString list_path;  // before the codes' request names: "/q="
    QString (*request_name)(const QString& code);
    QByteArray referer;
    QuoteSnapshot (*parse)(QStringView text);
    // Whether a decoded reply holds the entry the source gives for a code it does not know.
    bool (*names_unknown_code)(QStringView text);
};
QuoteSource first_quote_source();
QuoteSource second_quote_source();

// The request address for a cleaned list of codes: the endpoint, the source's list path and the
// codes' request names joined by commas.
QUrl quote_request_url(const QuoteSource& source, const QStringList& codes);

// Asks the provider for a list of stocks in one GET, one request at a time.
class QuoteFetcher final : public QObject {
    Q_OBJECT

public:
    static constexpr int TIMEOUT_MS = 8000;
    // A reply larger than this is aborted and reported as a failure.
    static constexpr qint64 MAX_BODY_BYTES = 4 * 1024 * 1024;
    // Codes per request: a longer list goes out in batches, one after another, and comes back
    // as one reply, so that no request line grows beyond what a server accepts.
    static constexpr qsizetype MAX_CODES_PER_REQUEST = 500;

    // Why a request failed: the source answered that it knows none of the codes asked for, or
    // there was no usable answer at all.
    enum class Failure { NoAnswer, UnknownCodes };
    Q_ENUM(Failure)

    explicit QuoteFetcher(QObject* parent = nullptr, int timeout_ms = TIMEOUT_MS,
                          QuoteSource source = first_quote_source());

    const QuoteSource& source() const { return _source; }

    bool busy() const;
    // True when a request went out; then exactly one of fetched and failed follows, never
    // inside this call, however many batches the list took.
    [[nodiscard]] bool fetch(const QStringList& codes);
    void abort();
    // The failure text of a request that met the time limit: "请求超时（8 秒）".
    QString timeout_text() const;

signals:
    void fetched(QuoteSnapshot quotes);
    void failed(QString message, QuoteFetcher::Failure failure = QuoteFetcher::Failure::NoAnswer);

private:
    void _send(const QStringList& codes);
    // Ends the request in flight; it fails with `reason`, not with the network layer's text.
    void _abort_because(const QString& reason);
    void _on_finished(QNetworkReply* reply);

    QNetworkAccessManager* _nam;
    QPointer<QNetworkReply> _reply;
    QTimer* _timer;
    QuoteSource _source;
    int _timeout_ms;
    QString _abort_reason;
    // The codes of the list in flight: a reply's entries for any other code are dropped, so a
    // provider cannot fill memory or the count with stocks nobody asked for.
    QSet<QString> _requested;
    // The batches still to send of the list in flight, and the quotes of those already back.
    QList<QStringList> _batches_left;
    QuoteSnapshot _collected;
    // Whether every reply of the list in flight so far named a code as unknown.
    bool _all_named_unknown = true;
};
