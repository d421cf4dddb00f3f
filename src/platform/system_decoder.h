#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The system's own GB18030 decoder, for a Qt without one (a Qt for Windows built without ICU):
// code page 54936, or GBK's code page 936 for two-byte sequences. Empty where the system has
// none or refuses the bytes.
std::optional<QString> decode_with_system_gb18030(const QByteArray& bytes, int width);
