#pragma once

#include <QString>
#include <optional>

#include "base/version.h"
#include "update/release_check.h"

// A version text longer than this is no version: it would be stored and shown as one.
inline constexpr qsizetype MAX_VERSION_CHARS = 64;

// What the update notice shows for one release record: decided here, shown by the
// application in a box of its own.
struct UpdateNotice {
    // Stored as the dismissed version before the box is shown.
    QString remote_version;
    QString download_url;
    // "发现新版本 {remote}（当前 {current}）。"
    QString headline;
    // The release note; empty leaves out the whole "更新说明：" block.
    QString note;
    // "下载地址：" and the address, or "（管理员尚未设置）" without one.
    QString address_block;
    // "打开发布页" is offered only for a web address: a downloaded record must not make the
    // desktop open a file or a custom handler.
    bool offer_open = false;

    // The whole text as one: headline, note block and address block, a blank line apart.
    QString text() const;
};

// None when there is nothing to announce: no record, a version that is not newer than the
// running one or longer than MAX_VERSION_CHARS, or the version that was announced last time
// (compared as text).
std::optional<UpdateNotice> update_notice_for(const std::optional<ReleaseRecord>& record,
                                              const QString& dismissed_version,
                                              const QString& current_version = APP_VERSION);
