#pragma once

#include <QString>
#include <optional>

#include "base/version.h"
#include "update/release_check.h"

// What the update notice shows for one release record: decided here, shown by the
// application in a message box.
struct UpdateNotice {
    // Stored as the dismissed version before the box is shown.
    QString remote_version;
    QString download_url;
    QString text;
    // "打开发布页" is offered only for a web address: a downloaded record must not make the
    // desktop open a file or a custom handler.
    bool offer_open = false;
};

// None when there is nothing to announce: no record, a version that is not newer than the
// running one, or the version that was announced last time (compared as text).
std::optional<UpdateNotice> update_notice_for(const std::optional<ReleaseRecord>& record,
                                              const QString& dismissed_version,
                                              const QString& current_version = APP_VERSION);
