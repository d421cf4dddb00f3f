#!/usr/bin/env bash
# A connection closed with a zero linger time reaches the other end as a reset on Windows
# (FD_CLOSE with WSAECONNRESET); under Wine 8 the client is told of an orderly close instead.
# Qt reads both as the peer having closed the connection ("Connection closed"), so the program
# reports the same either way; what can make such a reply run into its time limit under Wine is
# reset_while_unselected_is_lost.
# Expected on Windows: reset: 20. Under Wine 8: orderly close: 20.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-$(mktemp -d)}
x86_64-w64-mingw32-g++-posix -static -O1 "$here/main.cpp" -o "$work/show.exe" -lws2_32
WINEDEBUG=-all wine "$work/show.exe"
