/*
 * Decodes in two passes over the same bytes: the first counts the UTF-16 units, the second fills a
 * string of exactly that length.
 */
#include "platform/win/win32/code_page.h"

#include <windows.h>

#include <climits>

std::optional<std::u16string> decode_code_page(unsigned int code_page, std::string_view bytes) {
    // MultiByteToWideChar fails on a length of zero, so empty input is answered here, as a
    // success.
    if (bytes.empty()) {
        return std::u16string();
    }
    // The system call takes its length as an int.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    const int size = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
    if (needed <= 0) {
        return std::nullopt;
    }
    std::u16string text(static_cast<std::size_t>(needed), u'\0');
    // The cast works because wchar_t is 16 bits wide on Windows, like char16_t.
    const int written = MultiByteToWideChar(code_page, 0, bytes.data(), size,
                                            reinterpret_cast<wchar_t*>(text.data()), needed);
    if (written != needed) {
        return std::nullopt;
    }
    return text;
}
