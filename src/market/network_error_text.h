#pragma once

#include <QNetworkReply>
#include <QString>

// Why a request failed, in words for the status line: Chinese and never empty, whatever the
// network layer's own text says (it is English, and sometimes ends without a reason).
// `http_status` is the reply's status code, 0 without one.
QString network_error_text(QNetworkReply::NetworkError error, int http_status);
