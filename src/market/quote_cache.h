#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

#include "market/quote.h"

class QuoteMonitor;

// Beside config.json, never part of it.
inline constexpr char QUOTE_CACHE_FILE_NAME[] = "quotes.json";

// The values of the last good reply, kept for a start without a network.
struct CachedQuotes {
    QuoteSnapshot quotes;
    QDateTime replied_at;
};

// The cache file's bytes: a marker that the file is this program's, the reply moment and, per
// stock, its name, the values on show and the quote time.
QByteArray quote_cache_bytes(const CachedQuotes& cached);
// The cache in a file; none when it is missing, damaged, of another program, or holds no
// stock. Stocks with a broken record are left out.
std::optional<CachedQuotes> read_quote_cache(const QString& path);

// Keeps the monitor's values in the cache file: after a good reply when the last write is at
// least WRITE_SPACING_SEC older, and at the end of the run. Shows the kept values at the start.
class QuoteCacheKeeper final : public QObject {
    Q_OBJECT

public:
    static constexpr int WRITE_SPACING_SEC = 60;

    QuoteCacheKeeper(QString path, QuoteMonitor& monitor, QObject* parent = nullptr);

    // Hands the values of the cache file to the monitor, which shows them as stale; a file that
    // cannot be read is left for the next write to replace.
    void show_kept();
    // Writes the values of a reply that came after the last write.
    void write_now();

private:
    void _on_refreshed(const QDateTime& at);
    void _write(const QDateTime& replied_at);

    QString _path;
    QuoteMonitor& _monitor;
    std::optional<QDateTime> _last_reply;
    std::optional<QDateTime> _written_reply;
};
