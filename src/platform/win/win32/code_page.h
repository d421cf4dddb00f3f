#pragma once

#include <optional>
#include <string>
#include <string_view>

// Decodes bytes with a Windows code page; none when the system cannot.
std::optional<std::u16string> decode_code_page(unsigned int code_page, std::string_view bytes);
