#!/usr/bin/env bash
# Wine 8 has no code page 54936 (GB18030); Windows has had it since XP. Code page 936 decodes the
# GBK names the quote provider sends, so the program's two-byte table falls back to it; only
# four-byte GB18030 sequences stay undecoded under Wine.
# Expected on Windows: every line decodes. Under Wine 8: the 54936 lines fail with error 87.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-$(mktemp -d)}
x86_64-w64-mingw32-g++-posix -static -O1 "$here/main.cpp" -o "$work/show.exe"
WINEDEBUG=-all wine "$work/show.exe"
