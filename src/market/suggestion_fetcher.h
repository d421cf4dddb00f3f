#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

#include "market/suggestion.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The sources' suggestion interfaces, each overridden for tests and demos like the quote
// endpoints: an http or https URL with scheme, host and an optional port, nothing else.
inline constexpr char DEFAULT_SUGGEST_ENDPOINT[] = "https://smartbox.gtimg.cn";
inline constexpr char SUGGEST_ENDPOINT_ENV[] = "LANMOOR_SUGGEST_ENDPOINT";
inline constexpr char DEFAULT_SECOND_SUGGEST_ENDPOINT[] = "https://suggest3.sinajs.cn";
inline constexpr char SECOND_SUGGEST_ENDPOINT_ENV[] = "LANMOOR_SECOND_SUGGEST_ENDPOINT";

QUrl suggest_endpoint();
QUrl second_suggest_endpoint();

// How one source is asked for suggestions and read.
struct SuggestionSource {
    QString name;  // as the log names it
    QUrl endpoint;
    // The address of the question for a text, on the endpoint.
    QUrl (*request_url)(const QUrl& endpoint, const QString& text);
    QByteArray referer;
    std::optional<QList<Suggestion>> (*parse)(QStringView text);
};
// <endpoint>/s3/?v=2&q=<text>&t=all
SuggestionSource first_suggestion_source();
// <endpoint>/suggest/type=&key=<text>
SuggestionSource second_suggestion_source();

// Asks one source for the stocks that match a text, one request at a time: a newer text drops the
// request for the older one unanswered.
class SuggestionFetcher final : public QObject {
    Q_OBJECT

public:
    static constexpr int TIMEOUT_MS = 5000;
    // A reply larger than this is cut off and fails: ten suggestions take a few hundred bytes.
    static constexpr qint64 MAX_BODY_BYTES = 64 * 1024;

    explicit SuggestionFetcher(SuggestionSource source, QObject* parent = nullptr,
                               int timeout_ms = TIMEOUT_MS);

    const SuggestionSource& source() const { return _source; }
    // Exactly one of suggested and failed follows for `text`, never inside this call, unless a
    // newer ask or cancel comes first.
    void ask(const QString& text);
    // Drops the request in flight unanswered.
    void cancel();

signals:
    // `suggestions` is empty when the source knows nothing that matches.
    void suggested(QString text, QList<Suggestion> suggestions);
    void failed(QString text, QString reason);

private:
    void _refuse(QNetworkReply* reply, const QString& reason);
    void _on_finished(QNetworkReply* reply);

    SuggestionSource _source;
    int _timeout_ms;
    QNetworkAccessManager* _nam;
    QTimer* _timer;
    QPointer<QNetworkReply> _reply;
    QString _text;
    QString _refusal;
};
