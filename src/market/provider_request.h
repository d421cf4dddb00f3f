#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <functional>
#include <string_view>

class QNetworkReply;

// Sent with every request to a provider, as a browser on Windows would.
inline constexpr char PROVIDER_USER_AGENT[] = "Mozilla/5.0 (Windows NT 10.0; Win64; x64)";

// Every address built in is https: on a network anyone can read, prices and names must come
// unaltered. Only the overrides for tests and demos may name a plain http endpoint.
constexpr bool is_https(std::string_view address) {
    return address.starts_with("https://");
}

// A provider's endpoint (scheme and host) in force: the override in the environment variable when
// it is an http or https URL with scheme, host and an optional port, nothing else; else the
// built-in one. An invalid override is reported once with one line on standard error.
QUrl endpoint_setting(const char* variable, const char* default_endpoint);

// A GET as the providers want it: the User-Agent, the provider's Referer, always from the network.
QNetworkRequest provider_request(const QUrl& url, const QByteArray& referer);

// The failure text of a reply whose body grew beyond what a provider's reply may hold.
QString reply_too_large_text();

// Watches a provider's reply as it comes: a redirect is followed only within the endpoint's host
// and never from https to http, and a body beyond `max_bytes` is not read on. Either calls
// `refuse` with the reason, which is to end the reply. A certificate the system does not vouch
// for fails the reply; take_answer tells its faults.
void guard_reply(QNetworkReply* reply, const QUrl& endpoint, qint64 max_bytes,
                 std::function<void(const QString& reason)> refuse);

// What a finished reply of a provider brought.
struct ProviderAnswer {
    QByteArray body;
    QByteArray content_type;
    // Empty when the body came whole. Otherwise why the reply failed, in the user's words:
    // the reason it was ended for, else a body beyond the limit, else the network layer's error.
    QString failure;
};
// Reads a finished reply, logs a failure and schedules the reply for deletion. `refusal` is the
// reason the request was ended for, if it was.
ProviderAnswer take_answer(QNetworkReply* reply, qint64 max_bytes, const QString& refusal);
