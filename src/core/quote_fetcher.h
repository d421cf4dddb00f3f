#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include "core/quote.h"

class QNetworkAccessManager;
class QNetworkReply;

// The quote provider: its endpoint (scheme and host) and the site root sent as Referer.
inline constexpr char DEFAULT_QUOTE_ENDPOINT[] = "https://qt.gtimg.cn";
inline constexpr char QUOTE_REFERER[] = "https://gu.qq.com/";
// Overrides the endpoint for tests and demos: an http or https URL with scheme, host and an
// optional port, nothing else.
inline constexpr char QUOTE_ENDPOINT_ENV[] = "LANMOOR_QUOTE_ENDPOINT";

// The endpoint in force: the environment override when it is valid, else the default. An
// invalid override is reported with one line on standard error.
QUrl quote_endpoint();

// Asks the provider for a list of stocks in one GET, one request at a time.
class QuoteFetcher final : public QObject {
    Q_OBJECT

public:
    static constexpr int TIMEOUT_MS = 8000;
    // A reply larger than this is aborted and reported as a failure.
    static constexpr qint64 MAX_BODY_BYTES = 4 * 1024 * 1024;

    explicit QuoteFetcher(QObject* parent = nullptr, int timeout_ms = TIMEOUT_MS);

    bool busy() const;
    // True when a request went out; then exactly one of fetched and failed follows, never
    // inside this call.
    [[nodiscard]] bool fetch(const QStringList& codes);
    void abort();

signals:
    void fetched(QuoteSnapshot quotes);
    void failed(QString message);
};
