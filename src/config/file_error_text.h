#pragma once

#include <QFileDevice>
#include <QString>
#include <system_error>

// Why a file operation failed, in words for the user: Chinese and never empty, where the
// system's own text is English ("Is a directory").
QString file_error_text(const std::error_code& error);
QString file_error_text(QFileDevice::FileError error);
