#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Overrides the release address of the build; set but empty, it turns the check off.
inline constexpr char RELEASE_URL_ENV[] = "LANMOOR_RELEASE_URL";
// The last good release record, kept beside config.json for a start without network.
inline constexpr char RELEASE_CACHE_FILE_NAME[] = "release.json";

// The latest published release, each field trimmed; a missing field or one that is not a
// text reads as empty.
struct ReleaseRecord {
    QString version;
    QString download_url;
    QString note;
    friend bool operator==(const ReleaseRecord&, const ReleaseRecord&) = default;
};

// None unless the bytes are one JSON object.
std::optional<ReleaseRecord> parse_release_record(const QByteArray& bytes);
QByteArray serialize_release_record(const ReleaseRecord& record);

// True for an http or https address with a host.
bool is_web_address(const QString& address);

// The address in force: the environment override when set, else the one the program was
// built with, which is always https. Empty (no check) unless it is an http or https address.
QUrl release_address();

// Fetches the release record once, as soon as it is started, and hands it to the update
// notice after a short wait. A record that arrives later still renews the kept copy.
class ReleaseCheck final : public QObject {
    Q_OBJECT

public:
    static constexpr int WAIT_MS = 1500;
    static constexpr int TRANSFER_TIMEOUT_MS = 15000;
    // The record is a few hundred bytes; anything much larger is not one.
    static constexpr qint64 MAX_RECORD_BYTES = 64 * 1024;

    // `address` empty: no request and no record at all.
    ReleaseCheck(const QUrl& address, const QString& cache_path, QObject* parent = nullptr);
    ~ReleaseCheck() override;

    void start();
    // Waits up to `wait_ms` for the request, then gives its record, or else the kept one.
    std::optional<ReleaseRecord> record(int wait_ms = WAIT_MS);

signals:
    void finished();

private:
    void _on_finished();
    std::optional<ReleaseRecord> _read_cache() const;
    void _write_cache(const ReleaseRecord& record) const;

    QUrl _address;
    QString _cache_path;
    QNetworkAccessManager* _network = nullptr;
    QPointer<QNetworkReply> _reply;
    std::optional<ReleaseRecord> _fetched;
};
