/*
 * Fetches a small JSON record over HTTP and keeps the last good one on disk. A caller runs start()
 * first and record() later; the reply is handled in _on_finished(), which stores the parsed
 * record, renews the kept copy and emits finished() to end a wait in record(). When no fetched
 * record is there by then, record() falls back to the kept copy, read by the same parser as the
 * reply.
 */
#include "update/release_check.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

#include "base/logging.h"
#include "config/json_access.h"
#include "config/regular_file.h"

#ifndef LANMOOR_DEFAULT_RELEASE_URL
#define LANMOOR_DEFAULT_RELEASE_URL ""
#endif

namespace {

QString trimmed_text(const Json& record, const char* key) {
    return json_string(json_member(record, key)).trimmed();
}

}  // namespace

std::optional<ReleaseRecord> parse_release_record(const QByteArray& bytes) {
    // With exceptions turned off, malformed text gives a discarded value instead of a throw.
    const Json parsed = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    return ReleaseRecord{trimmed_text(parsed, "version"), trimmed_text(parsed, "download_url"),
                         trimmed_text(parsed, "note")};
}

QByteArray serialize_release_record(const ReleaseRecord& record) {
    const Json json = {{"version", record.version.toStdString()},
                       {"download_url", record.download_url.toStdString()},
                       {"note", record.note.toStdString()}};
    return QByteArray::fromStdString(json.dump(2, ' ', false));
}

bool is_web_address(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    // QUrl lowercases the scheme while parsing, so HTTPS passes as well.
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
           !url.host().isEmpty();
}

QUrl release_address() {
    const QString text = qEnvironmentVariableIsSet(RELEASE_URL_ENV)
                             ? qEnvironmentVariable(RELEASE_URL_ENV)
                             : QString::fromUtf8(LANMOOR_DEFAULT_RELEASE_URL);
    return is_web_address(text.trimmed()) ? QUrl(text.trimmed(), QUrl::StrictMode) : QUrl();
}

ReleaseCheck::ReleaseCheck(const QUrl& address, const QString& cache_path, QObject* parent)
    : QObject(parent), _address(address), _cache_path(cache_path) {}

ReleaseCheck::~ReleaseCheck() = default;

void ReleaseCheck::start() {
    // _network is never reset, so it bars a second request even after the reply has been deleted
    // and _reply has become null.
    if (_address.isEmpty() || _reply || _network) {
        return;
    }
    _network = new QNetworkAccessManager(this);
    QNetworkRequest request(_address);
    request.setTransferTimeout(TRANSFER_TIMEOUT_MS);
    // Caches on the way are asked for a fresh answer too.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    _reply = _network->get(request);
    connect(_reply, &QNetworkReply::readyRead, this, [this] {
        if (_reply && _reply->bytesAvailable() > MAX_RECORD_BYTES) {
            // The abort ends the reply with an error, so _on_finished() runs and rejects it.
            _reply->abort();
        }
    });
    connect(_reply, &QNetworkReply::finished, this, &ReleaseCheck::_on_finished);
}

std::optional<ReleaseRecord> ReleaseCheck::record(int wait_ms) {
    if (_address.isEmpty()) {
        return std::nullopt;
    }
    if (_reply && _reply->isRunning()) {
        // Only network and timer events: the start sequence stays where it is meanwhile.
        QEventLoop loop;
        connect(this, &ReleaseCheck::finished, &loop, &QEventLoop::quit);
        // Running out of time ends only the wait: the request goes on, and its reply can still
        // renew the kept copy.
        QTimer::singleShot(wait_ms, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return _fetched ? _fetched : _read_cache();
}

void ReleaseCheck::_on_finished() {
    QNetworkReply* reply = _reply;
    if (!reply) {
        return;
    }
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        // One byte over the limit tells the sizes apart: a body of 65536 bytes is accepted, while
        // a longer one reads as 65537 and is refused.
        const QByteArray body = reply->read(MAX_RECORD_BYTES + 1);
        if (body.size() <= MAX_RECORD_BYTES) {
            _fetched = parse_release_record(body);
            if (_fetched) {
                _write_cache(*_fetched);
                emit finished();
                return;
            }
        }
    }
    qCInfo(log_net) << "release record not used: HTTP status" << status << reply->errorString();
    // Failures are signalled too, so record() need not sit out its full wait; the kept copy stays
    // untouched.
    emit finished();
}

std::optional<ReleaseRecord> ReleaseCheck::_read_cache() const {
    if (_cache_path.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = read_regular_file(_cache_path, MAX_RECORD_BYTES + 1);
    return bytes ? parse_release_record(*bytes) : std::nullopt;
}

void ReleaseCheck::_write_cache(const ReleaseRecord& record) const {
    if (_cache_path.isEmpty()) {
        return;
    }
    // QSaveFile replaces the old copy only on commit, so a failed write leaves the earlier record
    // in place.
    QSaveFile file(_cache_path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(serialize_release_record(record));
        file.commit();  // a copy that cannot be kept is only a missed notice offline
    }
}

#include "moc_release_check.cpp"
