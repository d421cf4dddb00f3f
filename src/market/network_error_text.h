#pragma once

#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>

// Why a request failed, in words for the status line: Chinese and never empty, whatever the
// network layer's own text says (it is English, and sometimes ends without a reason).
// `http_status` is the reply's status code, 0 without one; `tls_errors` are the faults found in
// the server's certificate, if any.
QString network_error_text(QNetworkReply::NetworkError error, int http_status,
                           const QList<QSslError>& tls_errors = {});
