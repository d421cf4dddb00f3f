/*
 * Saves quotes as a marked, versioned JSON document, reads them back, and decides when a reply is
 * due for a write. A refresh signal leads through _on_refreshed to _write, which takes the quotes
 * from the monitor at that moment; show_kept goes the other way and hands the file's values to the
 * monitor. Two reply moments, last seen and last written, link the spaced writes to write_now.
 */
#include "market/quote_cache.h"

#include <string>
#include <utility>

#include "base/logging.h"
#include "config/atomic_writer.h"
#include "config/json_access.h"
#include "config/regular_file.h"
#include "market/codes.h"
#include "market/monitor.h"

namespace {

constexpr char FORMAT_MARKER[] = "lanmoor-quotes";
constexpr int FORMAT_VERSION = 1;
// Thousands of stocks fit many times over; anything larger is no cache of ours.
constexpr qint64 MAX_CACHE_BYTES = 8 * 1024 * 1024;

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Among object records only the code decides: one that is no market code drops the record, while
// the other texts are taken as read. prev_close and open stay empty, since the file does not hold
// them.
std::optional<Quote> quote_from(const Json& record) {
    if (!record.is_object()) {
        return std::nullopt;
    }
    Quote quote;
    quote.code = json_string(json_member(record, "code"));
    quote.name = json_string(json_member(record, "name"));
    quote.price = json_string(json_member(record, "price"));
    quote.change = json_string(json_member(record, "change"));
    quote.change_pct = json_string(json_member(record, "change_pct"));
    quote.time = json_string(json_member(record, "time"));
    if (!is_market_code(quote.code)) {
        return std::nullopt;
    }
    return quote;
}

}  // namespace

QByteArray quote_cache_bytes(const CachedQuotes& cached) {
    Json quotes = Json::array();
    for (const Quote& quote : cached.quotes) {
        quotes.push_back({{"code", utf8(quote.code)},
                          {"name", utf8(quote.name)},
                          {"price", utf8(quote.price)},
                          {"change", utf8(quote.change)},
                          {"change_pct", utf8(quote.change_pct)},
                          {"time", utf8(quote.time)}});
    }
    // The moment goes out in UTC with milliseconds, so that it reads back as the same instant in
    // another time zone.
    const Json document = {
        {"format", FORMAT_MARKER},
        {"version", FORMAT_VERSION},
        {"replied_at", utf8(cached.replied_at.toUTC().toString(Qt::ISODateWithMs))},
        {"quotes", quotes}};
    return QByteArray::fromStdString(document.dump(2, ' ', false));
}

std::optional<CachedQuotes> read_quote_cache(const QString& path) {
    // One byte over the limit is asked for, so that the size check can tell a file of exactly
    // MAX_CACHE_BYTES, which passes, from a longer one.
    const std::optional<QByteArray> bytes = read_regular_file(path, MAX_CACHE_BYTES + 1);
    if (!bytes || bytes->size() > MAX_CACHE_BYTES) {
        return std::nullopt;
    }
    // With exceptions switched off, damaged text parses to a discarded value, which is no object
    // and fails the next check.
    const Json document = Json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!document.is_object() ||
        json_string(json_member(document, "format")) != QLatin1String(FORMAT_MARKER) ||
        json_exact_int(json_member(document, "version")) != FORMAT_VERSION) {
        return std::nullopt;
    }
    CachedQuotes cached;
    cached.replied_at =
        QDateTime::fromString(json_string(json_member(document, "replied_at")), Qt::ISODateWithMs);
    const Json& quotes = json_member(document, "quotes");
    if (!cached.replied_at.isValid() || !quotes.is_array()) {
        return std::nullopt;
    }
    for (const Json& record : quotes) {
        if (const std::optional<Quote> quote = quote_from(record)) {
            // Of two records with the same code the later wins, in the earlier one's place.
            cached.quotes.insert(*quote);
        }
    }
    if (cached.quotes.empty()) {
        return std::nullopt;
    }
    return cached;
}

QuoteCacheKeeper::QuoteCacheKeeper(QString path, QuoteMonitor& monitor, QObject* parent)
    : QObject(parent), _path(std::move(path)), _monitor(monitor) {
    connect(&monitor, &QuoteMonitor::refreshed, this,
            [this](const QDateTime& at, bool) { _on_refreshed(at); });
}

void QuoteCacheKeeper::show_kept() {
    if (const std::optional<CachedQuotes> cached = read_quote_cache(_path)) {
        _monitor.show_cached(cached->quotes, cached->replied_at);
    }
}

void QuoteCacheKeeper::write_now() {
    // _write makes both moments equal, so a second call does nothing until another reply arrives.
    if (_last_reply && _last_reply != _written_reply) {
        _write(*_last_reply);
    }
}

void QuoteCacheKeeper::_on_refreshed(const QDateTime& at) {
    _last_reply = at;
    // The first reply is written at once. After a write for 10:00:00, a reply at 10:00:59 is only
    // remembered and one at 10:01:00 is written.
    if (!_written_reply || _written_reply->secsTo(at) >= WRITE_SPACING_SEC) {
        _write(at);
    }
}

void QuoteCacheKeeper::_write(const QDateTime& replied_at) {
    // Marked as written even when the write failed: the next try waits its minute too.
    _written_reply = replied_at;
    if (const std::optional<QString> error =
            write_file_atomically(_path, quote_cache_bytes({_monitor.quotes(), replied_at}))) {
        qCInfo(log_config) << "quote cache not written:" << *error;
    }
}
