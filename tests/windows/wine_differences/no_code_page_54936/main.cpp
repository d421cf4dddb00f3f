// Decodes a GBK name ("贵州茅台") and a four-byte GB18030 sequence (U+0080) with code pages 54936
// (GB18030) and 936 (GBK). Windows has both; Wine 8 has no 54936.
#include <windows.h>

#include <cstdio>

static void show(unsigned int code_page, const char* bytes, int size) {
    wchar_t text[16] = {};
    const int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes, size, text, 16);
    std::printf("code page %u:", code_page);
    if (count <= 0) {
        std::printf(" fails, error %lu\n", GetLastError());
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::printf(" U+%04X", static_cast<unsigned int>(text[i]));
    }
    std::printf("\n");
}

int main() {
    const char name[] = "\xB9\xF3\xD6\xDD\xC3\xA9\xCC\xA8";
    const char four_byte[] = "\x81\x30\x81\x30";
    show(54936, name, 8);
    show(936, name, 8);
    show(54936, four_byte, 4);
    return 0;
}
