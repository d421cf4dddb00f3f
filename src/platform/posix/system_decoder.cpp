#include "platform/system_decoder.h"

// Unix systems have no code pages of their own: Qt's decoder is the only one.
std::optional<QString> decode_with_system_gb18030(const QByteArray&, int) {
    return std::nullopt;
}
