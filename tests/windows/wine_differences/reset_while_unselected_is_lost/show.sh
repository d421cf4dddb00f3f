#!/usr/bin/env bash
# A socket watched through WSAAsyncSelect whose connection ends while its notifications are
# turned off, as Qt turns them off around every socket message it handles. Turned on again, the
# notifications report the end on Windows. Under Wine 8 they do after an orderly close, but a
# reset that comes while they are off is dropped, and Wine stops watching the socket: neither
# the data before the reset nor FD_CLOSE is ever reported. A Qt request whose reply is cut off
# by a reset then waits for its time limit.
# Expected on Windows: FD_CLOSE in 5 of 5 both times. Under Wine 8: the reset rounds hear nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-$(mktemp -d)}
x86_64-w64-mingw32-g++-posix -static -O1 "$here/main.cpp" -o "$work/show.exe" -lws2_32
WINEDEBUG=-all wine "$work/show.exe"
