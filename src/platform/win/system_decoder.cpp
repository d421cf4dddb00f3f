/*
 * Tries the system's code pages in a fixed order and returns the first decoding that succeeds.
 */
#include "platform/system_decoder.h"

#include <string_view>

#include "platform/win/win32/code_page.h"

std::optional<QString> decode_with_system_gb18030(const QByteArray& bytes, int width) {
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    for (const unsigned int code_page : {54936U, 936U}) {
        // Code page 936 has no four-byte sequences, so for other widths a failure of 54936 is
        // final.
        if (code_page == 936 && width != 2) {
            break;
        }
        if (auto text = decode_code_page(code_page, view)) {
            return QString::fromStdU16String(*text);
        }
    }
    return std::nullopt;
}
