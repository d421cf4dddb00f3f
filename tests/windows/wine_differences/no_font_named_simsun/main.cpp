// Asks GDI for the font of the installer's Chinese pages, 宋体 (SimSun) at 9 points, as a dialog
// asks (any character set) and as a Chinese text asks (GB2312), and reports the face it got and
// how many glyphs of "安装程序" that face lacks.
#include <windows.h>

#include <cstdio>

static void show(const char* asked, BYTE charset) {
    HDC screen = GetDC(nullptr);
    LOGFONTW wanted{};
    wanted.lfHeight = -MulDiv(9, GetDeviceCaps(screen, LOGPIXELSY), 72);
    wanted.lfCharSet = charset;
    lstrcpyW(wanted.lfFaceName, L"\u5B8B\u4F53");
    HFONT font = CreateFontIndirectW(&wanted);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(dc, font);

    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    char face_utf8[4 * LF_FACESIZE] = {};
    WideCharToMultiByte(CP_UTF8, 0, face, -1, face_utf8, sizeof face_utf8, nullptr, nullptr);
    const wchar_t text[] = L"\u5B89\u88C5\u7A0B\u5E8F";
    WORD glyphs[4] = {};
    GetGlyphIndicesW(dc, text, 4, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
    int missing = 0;
    for (WORD glyph : glyphs) {
        missing += glyph == 0xFFFF;
    }
    std::printf("%s: face %s, glyphs missing: %d of 4\n", asked, face_utf8, missing);

    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

int main() {
    show("any character set", DEFAULT_CHARSET);
    show("GB2312", GB2312_CHARSET);
    return 0;
}
