#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QRandomGenerator>
#include <QStringList>
#include <optional>

#include "sim_stocks.h"

class QSslCertificate;
class QSslKey;
class QTcpSocket;
class TlsListener;

// The request forms the simulator answers: the first source's quotes "/q=<codes>" and
// suggestions "/s3/?v=2&q=<text>&t=all", the second source's quotes "/list=<names>" and
// suggestions "/suggest/type=&key=<text>".
enum class SimForm { First, Second, FirstSuggestion, SecondSuggestion };

// What the simulator does with the next requests; tests change it between requests.
struct QuoteSimOptions {
    // The simulated clock, read in China time as the provider stamps its quotes: it stands still
    // at the instant `fixed_time` when set; otherwise it runs from `start_time` (or from the real
    // time) on. `fixed_date` replaces only the date, so that a market holiday shows as quotes
    // dated an earlier day.
    std::optional<QDateTime> fixed_time;
    std::optional<QDateTime> start_time;
    std::optional<QDate> fixed_date;
    // Prices follow the market's day: they stand still through the closing auction from 14:57:00
    // and take one last step to the close at 15:00:00, which then holds.
    bool closing_auction = false;
    // Suspended stocks: each answers with its last quote, stamped 15:00:00 of its last day.
    QHash<QString, QDate> suspended_since;

    int delay_ms = 0;                     // wait this long before answering
    int http_status = 200;                // anything else answers with a short HTML error page
    bool close_mid_body = false;          // announce the whole body, send half and close
    bool oversized_body = false;          // a valid reply of more than 4 MiB
    bool invalid_gbk = false;             // bytes that are not GBK inside every name
    bool html_page = false;               // an HTML page with status 200 in place of quotes
    bool empty_body = false;              // status 200 with nothing in it
    QStringList unknown_codes;            // answered as if the provider did not know them
    int unrequested_entries = 0;          // this many entries more, for codes nobody asked for, new
                                          // ones in every reply
    std::optional<SimForm> failing_form;  // requests of this form answer 503
    bool suggestions_down = false;        // requests of both suggestion forms answer 503
};

// One request as it arrived.
struct SimRequest {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;

    // The value of a header by case-insensitive name; empty when absent.
    QByteArray header(const QByteArray& name) const;
    // The market codes after "/q=", as sent.
    QStringList codes() const;
    // The second source's names after "/list=", as sent.
    QStringList list_names() const;
    // The text a suggestion request of either form asks for, decoded; empty for other requests.
    QString suggestion_text() const;
};

// A small HTTP/1.1 server on 127.0.0.1 that answers "/q=<codes>" like the quote provider:
// GBK-encoded v_<code>="..." entries whose prices wander around the previous close; and
// "/list=<names>" like the second source, with var hq_str_<name>="..." entries of the same
// prices, refused with 403 without the second source's Referer.
class QuoteSimServer final : public QObject {
    Q_OBJECT

public:
    explicit QuoteSimServer(QObject* parent = nullptr, quint32 seed = 0);

    // Answers over TLS with this certificate and its key: set before `listen`.
    void use_tls(const QSslCertificate& certificate, const QSslKey& key);
    // Port 0 picks a free port.
    [[nodiscard]] bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>" ("https://" over TLS), the value for the endpoint overrides.
    QString endpoint() const;
    // The connections accepted so far, whether or not a request came over them.
    int connections() const { return _connections; }

    QuoteSimOptions& options() { return _options; }
    const QList<SimRequest>& requests() const { return _requests; }
    void clear_requests() { _requests.clear(); }

    // The simulated clock's current time, in China time.
    QDateTime now() const;
    // The reply body for these codes in the current mode, prices moved one step.
    QByteArray reply_body(const QStringList& codes);
    // One entry line for a known stock under the name it was asked for ("r_hk00700"), the price
    // moved one step while its market trades.
    QByteArray entry(const SimStock& stock, const QString& name);
    // The second source's reply body for these names ("sh600519", "rt_hk00700", "gb_aapl").
    QByteArray second_form_body(const QStringList& names);
    // The suggestion replies of both forms for a text: the stocks whose name holds it, or whose
    // pinyin initials or market code begin with it, or whose code begins or ends with it, at most
    // ten.
    static QByteArray first_suggestion_body(const QString& text);
    static QByteArray second_suggestion_body(const QString& text);

signals:
    void request_received(const SimRequest& request);
    // A connection ended before a request came over it: over TLS, a client that refused the
    // certificate.
    void closed_without_request();

private:
    void _on_new_connection();
    void _on_ready_read(QTcpSocket* socket);
    void _answer(QTcpSocket* socket, const SimRequest& request);
    qint64 _step_price(const SimStock& stock, const QDateTime& now);
    // A stock's price now and the moment it stands for, on its market's clock.
    struct Tick {
        qint64 price;
        QDateTime time;
    };
    Tick _tick(const SimStock& stock);
    QByteArray _second_form_entry(const SimStock& stock, const QString& name);
    QByteArray _mainland_entry(const SimStock& stock, const QString& entry_name);
    QByteArray _overseas_entry(const SimStock& stock, const QString& entry_name);

    TlsListener* _server;
    QuoteSimOptions _options;
    int _connections = 0;
    QList<SimRequest> _requests;
    QHash<QString, qint64> _price_cents;
    QHash<QString, QDate> _closed_on;  // the day each stock's closing step was taken
    QHash<QString, const SimStock*> _stocks;
    QRandomGenerator _random;
    quint32 _unrequested_serial = 0;
    QDateTime _started_at;
};
