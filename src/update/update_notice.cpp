/*
 * Decides whether a record is worth announcing and builds the texts for it. The checks come first
 * and end in none; after them the fields are filled, and text() joins them on request.
 */
#include "update/update_notice.h"

std::optional<UpdateNotice> update_notice_for(const std::optional<ReleaseRecord>& record,
                                              const QString& dismissed_version,
                                              const QString& current_version) {
    if (!record) {
        return std::nullopt;
    }
    const QString remote = record->version.trimmed();
    // The length is tested first, so an overlong text is not compared at all: 64 characters go on
    // to is_newer(), 65 end here.
    if (remote.size() > MAX_VERSION_CHARS || !is_newer(remote, current_version) ||
        dismissed_version == remote) {
        return std::nullopt;
    }
    UpdateNotice notice;
    notice.remote_version = remote;
    notice.download_url = record->download_url.trimmed();
    // Both values go into one arg() call, so a "%2" inside the remote version is not replaced.
    notice.headline = QStringLiteral("发现新版本 %1（当前 %2）。").arg(remote, current_version);
    notice.note = record->note.trimmed();
    notice.address_block = QStringLiteral("下载地址：\n") +
                           (notice.download_url.isEmpty() ? QStringLiteral("（管理员尚未设置）")
                                                          : notice.download_url);
    notice.offer_open = is_web_address(notice.download_url);
    return notice;
}

QString UpdateNotice::text() const {
    QString text = headline;
    if (!note.isEmpty()) {
        text += QStringLiteral("\n\n更新说明：\n") + note;
    }
    return text + QStringLiteral("\n\n") + address_block;
}
