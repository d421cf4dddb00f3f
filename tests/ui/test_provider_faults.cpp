// The quote table and a floating window while the provider fails in every way we know of:
// they keep their last values, the status names the failure and counts it, and the next good
// reply brings every value up to date.
#include <QApplication>
#include <QStatusBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <utility>

#include "base/clock.h"
#include "config/store.h"
#include "market/first_source_quote.h"
#include "market/gbk.h"
#include "market/monitor.h"
#include "market/price_alerts.h"
#include "market/quote_fetcher.h"
#include "quote_sim.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/socket_reset.h"
#include "support/under_wine.h"
#include "ui/floating/float_manager.h"
#include "ui/floating/float_window.h"
#include "ui/main_window.h"
#include "ui/tray_icon.h"

namespace {

enum class Fault {
    None,
    ConnectionRefused,
    TenMegabyteBody,
    ResetMidBody,
    NeverAnswers,
    HtmlWithStatus200,
    InvalidGbk,
};

// A provider on 127.0.0.1 that answers with the simulator's quotes or fails as told.
class FaultyProvider final : public QObject {
public:
    FaultyProvider() {
        _sim.options().fixed_time = _quote_time;
        connect(&_server, &QTcpServer::newConnection, this, &FaultyProvider::_on_connection);
    }

    bool listen() {
        if (!_server.listen(QHostAddress::LocalHost, _port)) {
            return false;
        }
        _port = _server.serverPort();
        return true;
    }
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

    void set_fault(Fault fault) {
        _fault = fault;
        if (fault == Fault::ConnectionRefused) {
            _server.close();
        } else if (!_server.isListening()) {
            QVERIFY(listen());  // the same port again
        }
    }
    // Good replies with bytes that are not GBK inside every name.
    void set_invalid_names(bool invalid) { _sim.options().invalid_gbk = invalid; }
    // The body of the last good reply.
    const QByteArray& last_good_body() const { return _last_good_body; }
    // Inside a Monday's morning session.
    QDateTime quote_time() const { return _quote_time; }

private:
    void _on_connection() {
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _on_request(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void _on_request(QTcpSocket* socket) {
        const QByteArray head = socket->peek(64 * 1024);
        if (!head.contains("\r\n\r\n")) {
            return;
        }
        socket->readAll();
        const QByteArray target = head.split(' ').value(1);
        const QStringList codes =
            QString::fromLatin1(target.mid(target.indexOf("/q=") + 3)).split(QLatin1Char(','));

        switch (_fault) {
            case Fault::None:
            case Fault::ConnectionRefused:
                _last_good_body = _sim.reply_body(codes);
                _send(socket, "200 OK", "text/html; charset=GBK", _last_good_body);
                break;
            case Fault::TenMegabyteBody: {
                // Well-formed entries, far more of them than any reply should hold.
                const QByteArray entry = _sim.reply_body(codes);
                QByteArray body;
                body.reserve(10 * 1024 * 1024 + entry.size());
                while (body.size() < 10 * 1024 * 1024) {
                    body += entry;
                }
                _send(socket, "200 OK", "text/html; charset=GBK", body);
                break;
            }
            case Fault::ResetMidBody: {
                const QByteArray body = _sim.reply_body(codes);
                _send(socket, "200 OK", "text/html; charset=GBK", body, body.size() / 2);
                socket->flush();
                abort_with_reset(*socket);
                break;
            }
            case Fault::NeverAnswers:
                break;
            case Fault::HtmlWithStatus200:
                _send(socket, "200 OK", "text/html",
                      "<!DOCTYPE html><html><head><title>Maintenance</title></head>"
                      "<body><p>Service unavailable</p></body></html>");
                break;
            case Fault::InvalidGbk: {
                QByteArray body;
                for (int i = 0; i < 400; ++i) {
                    body += "\xFF\x80\xFE\xFF\x81";
                }
                _send(socket, "200 OK", "text/html; charset=GBK", body);
                break;
            }
        }
    }

    // Announces the whole body and sends `sent` bytes of it (all by default).
    static void _send(QTcpSocket* socket, const char* status, const char* type,
                      const QByteArray& body, qsizetype sent = -1) {
        QByteArray reply = QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: " + type +
                           "\r\nContent-Length: " + QByteArray::number(body.size()) +
                           "\r\nConnection: close\r\n\r\n";
        reply += sent < 0 ? body : body.left(sent);
        socket->write(reply);
        if (sent < 0) {
            socket->disconnectFromHost();
        }
    }

    const QDateTime _quote_time = china_date_time(QDate(2026, 10, 19), QTime(10, 0));
    QTcpServer _server;
    quint16 _port = 0;
    QuoteSimServer _sim{nullptr, 7};
    Fault _fault = Fault::None;
    QByteArray _last_good_body;
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime at) : _at(std::move(at)) {}
    QDateTime now() const override { return _at; }

private:
    QDateTime _at;
};

// Wine drops a reset that comes while Qt has the socket's notifications turned off, where
// Windows reports it, and the request then runs into its time limit: see
// tests/windows/wine_differences/reset_while_unselected_is_lost.
bool wine_loses(Fault fault) {
    return fault == Fault::ResetMidBody && running_under_wine();
}

const QStringList CODES = {"sh600519", "sz300750", "bj920118"};
const WindowKey FLOATING = {"sz300750", "price"};

// The main window, its monitor on a clock inside a trading session and the real fetcher with
// its 8 s limit, one floating window open.
struct Rig {
    Rig() {
        QVERIFY(provider.listen());
        endpoint = std::make_unique<ScopedEnv>(QUOTE_ENDPOINT_ENV, provider.endpoint().toUtf8());
        clock = std::make_unique<FixedClock>(provider.quote_time());
        Json stocks = Json::array();
        for (const QString& code : CODES) {
            stocks.push_back(code.toStdString());
        }
        QVERIFY(write_json(dir.filePath("config.json"), Json{{"stocks", stocks}}));
        config = std::make_unique<ConfigStore>(dir.filePath("config.json"));
        config->load();
        fetcher = std::make_unique<QuoteFetcher>();
        monitor = std::make_unique<QuoteMonitor>(fetcher.get(), 4, nullptr, clock.get());
        manager = std::make_unique<FloatManager>(*config);
        tray = std::make_unique<TrayIcon>(QIcon());
        alerts = std::make_unique<PriceAlerts>(*config);
        window = std::make_unique<MainWindow>(*config, *monitor, *manager, *alerts, *tray);
        QObject::connect(monitor.get(), &QuoteMonitor::quotes_updated, manager.get(),
                         &FloatManager::set_quotes);
        manager->open(FLOATING);
        // The table is what the user sees, and a window out of sight is brought up to date
        // only when shown.
        window->show();
    }
    ~Rig() {
        monitor->stop();
        window.reset();
        manager.reset();
    }

    QString status() const { return window->statusBar()->currentMessage(); }
    QTableWidget* table() const { return window->findChild<QTableWidget*>("quote_table"); }
    QStringList cells() const {
        QStringList texts;
        for (int row = 0; row < table()->rowCount(); ++row) {
            for (int column = 0; column < table()->columnCount(); ++column) {
                texts << (table()->item(row, column) ? table()->item(row, column)->text() : "");
            }
        }
        return texts;
    }
    QString floating_text() const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* floating = qobject_cast<FloatWindow*>(widget)) {
                return floating->text();
            }
        }
        return {};
    }
    // The table and the floating window as the last good reply has them.
    QStringList expected_cells() const {
        const QuoteSnapshot quotes = parse_quotes(decode_gbk(provider.last_good_body()));
        QStringList texts;
        for (const QString& code : CODES) {
            for (const QString& field : FIELD_ORDER) {
                texts << quotes.find(code)->field(field);
            }
        }
        return texts;
    }
    QString expected_floating_text() const {
        return parse_quotes(decode_gbk(provider.last_good_body())).find(FLOATING.code)->price;
    }

    // One refresh with a good reply: every value is that reply's.
    void refresh_good() {
        provider.set_fault(Fault::None);
        monitor->refresh_now();
        // The status tells the time on the computer's own clock.
        const QString updated =
            QStringLiteral("已更新 3 只 · ") +
            provider.quote_time().toLocalTime().toString(QStringLiteral("HH:mm:ss"));
        QTRY_VERIFY_WITH_TIMEOUT(status().startsWith(updated), 5000);
        QCOMPARE(cells(), expected_cells());
        QCOMPARE(floating_text(), expected_floating_text());
    }
    // One refresh that fails: the values stay, the status counts the failure.
    void refresh_failing(Fault fault, int count, const QString& reason) {
        const QStringList before = cells();
        const QString floating_before = floating_text();
        provider.set_fault(fault);
        monitor->refresh_now();
        const QString prefix = QStringLiteral("行情获取失败（第 %1 次）：").arg(count);
        QTRY_VERIFY_WITH_TIMEOUT(status().startsWith(prefix), 12000);
        QCOMPARE(status(), prefix + reason);
        QCOMPARE(cells(), before);
        QCOMPARE(floating_text(), floating_before);
    }

    QTemporaryDir dir;
    FaultyProvider provider;
    std::unique_ptr<ScopedEnv> endpoint;
    std::unique_ptr<FixedClock> clock;
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<QuoteFetcher> fetcher;
    std::unique_ptr<QuoteMonitor> monitor;
    std::unique_ptr<FloatManager> manager;
    std::unique_ptr<TrayIcon> tray;
    std::unique_ptr<PriceAlerts> alerts;
    std::unique_ptr<MainWindow> window;
};

}  // namespace

Q_DECLARE_METATYPE(Fault)

class TestProviderFaults : public QObject {
    Q_OBJECT

private slots:
    void a_failure_keeps_the_values_and_the_next_good_reply_recovers_data();
    void a_failure_keeps_the_values_and_the_next_good_reply_recovers();
    void failures_in_a_row_are_counted();
    void names_with_bytes_that_are_not_gbk_still_arrive();
};

void TestProviderFaults::a_failure_keeps_the_values_and_the_next_good_reply_recovers_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");
    // In the user's words, whatever the network layer's own text says.
    QTest::newRow("connection refused") << Fault::ConnectionRefused << "连接被拒绝";
    QTest::newRow("10 MB body") << Fault::TenMegabyteBody << "接口返回数据过大";
    QTest::newRow("reset in the middle of the body")
        << Fault::ResetMidBody << "服务器提前关闭了连接";
    QTest::newRow("no answer within 8 s") << Fault::NeverAnswers << "请求超时（8 秒）";
    QTest::newRow("HTML with status 200")
        << Fault::HtmlWithStatus200 << "接口返回数据异常（代码可能无效）";
    QTest::newRow("nothing but bytes that are not GBK")
        << Fault::InvalidGbk << "接口返回数据异常（代码可能无效）";
}

void TestProviderFaults::a_failure_keeps_the_values_and_the_next_good_reply_recovers() {
    QFETCH(Fault, fault);
    QFETCH(QString, reason);
    if (wine_loses(fault)) {
        QSKIP(
            "Wine loses a reset that comes while the socket's notifications are off "
            "(wine_differences/reset_while_unselected_is_lost)");
    }
    Rig rig;
    rig.refresh_good();
    rig.refresh_failing(fault, 1, reason);
    rig.refresh_good();
}

void TestProviderFaults::failures_in_a_row_are_counted() {
    Rig rig;
    rig.refresh_good();
    const QString bad_reply = QStringLiteral("接口返回数据异常（代码可能无效）");
    const QList<std::pair<Fault, QString>> failures = {
        {Fault::ConnectionRefused, QStringLiteral("连接被拒绝")},
        {Fault::HtmlWithStatus200, bad_reply},
        {Fault::ResetMidBody, QStringLiteral("服务器提前关闭了连接")},
        {Fault::TenMegabyteBody, QStringLiteral("接口返回数据过大")},
        {Fault::InvalidGbk, bad_reply},
    };
    int count = 0;
    for (const auto& [fault, reason] : failures) {
        if (!wine_loses(fault)) {
            rig.refresh_failing(fault, ++count, reason);
        }
    }
    rig.refresh_good();
    // The count starts again after a success.
    rig.refresh_failing(Fault::ConnectionRefused, 1, QStringLiteral("连接被拒绝"));
}

void TestProviderFaults::names_with_bytes_that_are_not_gbk_still_arrive() {
    // Not a failure: undecodable bytes become U+FFFD and the quotes are shown.
    Rig rig;
    rig.refresh_good();
    rig.provider.set_invalid_names(true);
    rig.refresh_good();
    QVERIFY(rig.cells().first().contains(QChar(0xFFFD)));
    QVERIFY(rig.floating_text() == rig.expected_floating_text());
}

QTEST_MAIN(TestProviderFaults)
#include "test_provider_faults.moc"
