// quote-sim: answers quote requests on 127.0.0.1 like the provider, for demos without
// internet and for trying failure cases by hand.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <cstdio>

#include "quote_sim.h"

namespace {

// A plain offset serves here because China keeps no daylight saving time; 8 * 3600 gives 28800
// seconds.
constexpr int CHINA_UTC_OFFSET_SEC = 8 * 3600;

// A China date and time, as the provider's clock reads.
std::optional<QDateTime> parse_instant(const QString& text) {
    // Date and time apart: the computer's zone may have no such local time (a daylight saving
    // gap) while China has.
    const QStringList parts = text.split(u' ');
    // value() yields an empty string where a part is missing, so a text without a time gives an
    // invalid QTime here instead of an access past the list.
    const QDate date = QDate::fromString(parts.value(0), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(parts.value(1), QStringLiteral("HH:mm:ss"));
    // The count also rejects extra spaces: "2026-01-05  09:30:00" with two of them splits into
    // three parts.
    if (parts.size() != 2 || !date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, CHINA_UTC_OFFSET_SEC);
}

// The weekday before today in China: quotes dated then make today look like a market holiday.
QDate previous_weekday() {
    // The shift to China's clock comes before the date is taken: at 17:00 UTC on a Monday it is
    // already Tuesday in China, so the result is Monday.
    QDate day =
        QDateTime::currentDateTimeUtc().toOffsetFromUtc(CHINA_UTC_OFFSET_SEC).date().addDays(-1);
    // Qt numbers the days from 1 for Monday to 7 for Sunday. Run on a Monday, the loop starts at
    // Sunday and steps over Saturday to Friday.
    while (day.dayOfWeek() > 5) {
        day = day.addDays(-1);
    }
    return day;
}

// Ends the process with exit code 2 and does not return. Callers rely on that and go on without an
// else branch, as if the value they checked were good.
void fail(const QString& message) {
    std::fprintf(stderr, "quote-sim: %s\n", qPrintable(message));
    std::exit(2);
}

// An unreadable file ends the program through fail(), so a caller gets an empty result only for a
// file that opened.
QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read ") + path);
    }
    return file.readAll();
}

}  // namespace

// Options are parsed and checked first and written straight into the server. The certificate and
// the log handlers follow, then listening, and the event loop answers requests from there on.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quote-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Answers GET /q=<codes> on 127.0.0.1 with GBK quote entries whose prices wander,\n"
        "GET /list=<names> as the second source does (403 without its Referer), and both\n"
        "sources' suggestions of its stocks: GET /s3/?v=2&q=<text>&t=all and\n"
        "GET /suggest/type=&key=<text>.\n"
        "Prints the address it listens on, then each request's line and headers, and each\n"
        "connection that closed without a request (over HTTPS: a refused certificate)."));
    parser.addHelpOption();
    const QCommandLineOption port({"p", "port"}, "Port to listen on (0 picks one).", "port", "0");
    const QCommandLineOption at("at", "Fixed simulated time (China time).", "yyyy-MM-dd HH:mm:ss");
    const QCommandLineOption start_at(
        "start-at", "Simulated clock starts here (China time) and runs on.", "yyyy-MM-dd HH:mm:ss");
    const QCommandLineOption date("date", "Date of every quote time.", "yyyy-MM-dd");
    const QCommandLineOption holiday("holiday", "Date quotes on the previous weekday.");
    const QCommandLineOption closing_auction(
        "closing-auction", "Prices stand still from 14:57 and step to the close at 15:00.");
    const QCommandLineOption delay("delay", "Wait before answering.", "ms", "0");
    const QCommandLineOption status("status", "Answer with this HTTP status.", "code", "200");
    const QCommandLineOption close_mid_body("close-mid-body", "Send half the body and close.");
    const QCommandLineOption oversized("oversized", "Send a body of more than 4 MiB.");
    const QCommandLineOption invalid_gbk("invalid-gbk", "Put bytes that are not GBK in names.");
    const QCommandLineOption html("html", "Send an HTML page with status 200.");
    const QCommandLineOption empty("empty", "Send an empty body with status 200.");
    const QCommandLineOption unknown("unknown", "Answer these codes as unknown.", "code,...");
    const QCommandLineOption unrequested(
        "unrequested", "Add this many entries for codes nobody asked for to every reply.", "n",
        "0");
    const QCommandLineOption fail_form(
        "fail", "Answer one request form with 503: first (/q=) or second (/list=).", "form");
    const QCommandLineOption seed("seed", "Seed of the price walk (0 for a random one).", "n", "0");
    const QCommandLineOption certificate(
        "certificate", "Answer over HTTPS with this certificate (PEM); needs --key.", "file");
    const QCommandLineOption key("key", "The RSA private key (PEM) of --certificate.", "file");
    const QCommandLineOption quiet({"q", "quiet"}, "Do not log requests.");
    parser.addOptions({port,  at,      start_at,       date,      holiday,     closing_auction,
                       delay, status,  close_mid_body, oversized, invalid_gbk, html,
                       empty, unknown, unrequested,    fail_form, seed,        certificate,
                       key,   quiet});
    // Handles --help and unknown options itself by printing a text and ending the process, so the
    // code below sees only options declared above.
    parser.process(app);

    bool ok = false;
    // toUInt refuses a sign or letters through `ok`. The upper bound matters for the cast to
    // quint16 at listen(): 65536 would wrap to 0, which means any free port.
    const uint port_number = parser.value(port).toUInt(&ok);
    if (!ok || port_number > 65535) {
        fail(QStringLiteral("bad port: ") + parser.value(port));
    }
    // Seed 0, which is also the default, makes the server draw a random seed of its own; another
    // number repeats the same price walk.
    QuoteSimServer server(nullptr, parser.value(seed).toUInt());
    // Held by reference, so the assignments below reach the server's own options; a copy would
    // leave it at its defaults.
    QuoteSimOptions& options = server.options();
    // Stores the parsed time and tests it in one go. Without --at the assignment is skipped and
    // the option stays unset. When --start-at is given as well, the server's now() prefers this
    // fixed time.
    if (parser.isSet(at) && !(options.fixed_time = parse_instant(parser.value(at)))) {
        fail(QStringLiteral("bad --at: ") + parser.value(at));
    }
    if (parser.isSet(start_at) && !(options.start_time = parse_instant(parser.value(start_at)))) {
        fail(QStringLiteral("bad --start-at: ") + parser.value(start_at));
    }
    if (parser.isSet(date)) {
        const QDate day = QDate::fromString(parser.value(date), Qt::ISODate);
        if (!day.isValid()) {
            fail(QStringLiteral("bad --date: ") + parser.value(date));
        }
        options.fixed_date = day;
    }
    // Comes after --date and overwrites it, so --holiday wins when both are given.
    if (parser.isSet(holiday)) {
        options.fixed_date = previous_weekday();
    }
    options.closing_auction = parser.isSet(closing_auction);
    options.delay_ms = parser.value(delay).toInt();
    // 200 stands for normal answering; with another status the server sends an error page to each
    // GET request, whatever its target.
    options.http_status = parser.value(status).toInt(&ok);
    if (!ok || options.http_status < 100 || options.http_status > 599) {
        fail(QStringLiteral("bad --status: ") + parser.value(status));
    }
    options.close_mid_body = parser.isSet(close_mid_body);
    options.oversized_body = parser.isSet(oversized);
    options.invalid_gbk = parser.isSet(invalid_gbk);
    options.html_page = parser.isSet(html);
    options.empty_body = parser.isSet(empty);
    options.unrequested_entries = parser.value(unrequested).toInt();
    if (parser.isSet(fail_form)) {
        const QString form = parser.value(fail_form);
        if (form != u"first" && form != u"second") {
            fail(QStringLiteral("bad --fail: ") + form);
        }
        // Only the two accepted words get here, because fail() does not return; whatever is not
        // "first" is therefore "second".
        options.failing_form = form == u"first" ? SimForm::First : SimForm::Second;
    }
    // Empty parts are dropped, so "sh600000,,sz000001," gives two codes. They are compared with
    // the simulator's own codes, so a Hong Kong stock is written hk00700 even if clients ask for
    // r_hk00700.
    if (parser.isSet(unknown)) {
        options.unknown_codes = parser.value(unknown).split(u',', Qt::SkipEmptyParts);
    }

    // True when exactly one of the two is given; both or neither passes.
    if (parser.isSet(certificate) != parser.isSet(key)) {
        fail(QStringLiteral("--certificate and --key go together"));
    }
    if (parser.isSet(certificate)) {
        const QSslCertificate served(read_file(parser.value(certificate)), QSsl::Pem);
        const QSslKey private_key(read_file(parser.value(key)), QSsl::Rsa, QSsl::Pem);
        // Text that does not parse as PEM gives a null object rather than an error, and so does a
        // key that is not RSA.
        if (served.isNull() || private_key.isNull()) {
            fail(QStringLiteral("unusable --certificate or --key"));
        }
        // Set before listen(), so no client can connect while the listener still lacks its
        // certificate.
        server.use_tls(served, private_key);
    }

    // With --quiet the two signals stay unconnected; the line with the address is still printed.
    if (!parser.isSet(quiet)) {
        QObject::connect(&server, &QuoteSimServer::request_received, [](const SimRequest& request) {
            std::printf("%s %s\n", request.method.constData(), request.target.constData());
            for (const auto& [name, value] : request.headers) {
                std::printf("  %s: %s\n", name.constData(), value.constData());
            }
            // Output to a pipe or file is buffered in blocks, so without the flush a program
            // reading the log would see requests late.
            std::fflush(stdout);
        });
        QObject::connect(&server, &QuoteSimServer::closed_without_request, [] {
            std::printf("closed without a request\n");
            std::fflush(stdout);
        });
    }
    // Last step of the setup, so options and log handlers are in place before the first client.
    if (!server.listen(static_cast<quint16>(port_number))) {
        fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port_number));
    }
    // The address is read after listen(), since with port 0 the system's choice is known only
    // then.
    std::printf("quote-sim listening on %s\n", qPrintable(server.endpoint()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
