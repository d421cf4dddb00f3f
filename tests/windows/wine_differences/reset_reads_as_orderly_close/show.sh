#!/usr/bin/env bash
# A connection closed with a zero linger time reaches the other end as a reset on Windows
# (FD_CLOSE with WSAECONNRESET); under Wine 8 the client is told of an orderly close instead.
# Under Wine the provider-fault test's "reset in the middle of the body" reads now and then as
# "Operation canceled" (the request's 8 s limit) rather than "Connection closed"; this is where
# Wine parts from Windows on the way there, not yet traced further.
# Expected on Windows: reset: 20. Under Wine 8: orderly close: 20.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-$(mktemp -d)}
x86_64-w64-mingw32-g++-posix -static -O1 "$here/main.cpp" -o "$work/show.exe" -lws2_32
WINEDEBUG=-all wine "$work/show.exe"
