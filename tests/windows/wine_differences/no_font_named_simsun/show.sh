#!/usr/bin/env bash
# Windows has the font 宋体 (SimSun), which the installer's Chinese pages (NSIS's own language
# file) ask for. Wine 8 has no font of that name; a dialog asks for it with any character set,
# and in the test desktop's locale (C.UTF-8) Wine then picks a Latin face: the installer's
# pages show boxes for their Chinese texts there. Asked for with the GB2312 character set,
# Wine finds a Chinese face among the system's fonts (fonts-noto-cjk here). The tests read no
# text of the installer's pages, and the program's own windows do not depend on this: Qt
# chooses its fonts itself.
# Expected on Windows: face 宋体, glyphs missing: 0 of 4, on both lines. Under Wine 8 with
# LANG=C.UTF-8: "any character set: face DejaVu Sans, glyphs missing: 4 of 4" (or another Latin
# face) and "GB2312: face Noto Sans CJK …, glyphs missing: 0 of 4".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-$(mktemp -d)}
x86_64-w64-mingw32-g++-posix -static -O1 "$here/main.cpp" -o "$work/show.exe" -lgdi32
WINEDEBUG=-all wine "$work/show.exe"
