#!/usr/bin/env bash
# Runs an X11 test program on a private X server with a window manager.
#   run_x11_tests.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../support/xvfb.sh"

work_dir=$(mktemp -d)
XVFB_PID=
WM_PID=
cleanup() {
    [[ -n "$WM_PID" ]] && kill "$WM_PID" 2>/dev/null && wait "$WM_PID" 2>/dev/null
    [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    rm -rf "$work_dir"
}
trap cleanup EXIT

# An X session of its own: no Wayland, no session bus, a throwaway home.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
export HOME="$work_dir" XDG_RUNTIME_DIR="$work_dir/runtime" QT_QPA_PLATFORM=xcb \
       DBUS_SESSION_BUS_ADDRESS=disabled:
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_xvfb

openbox --sm-disable >/dev/null 2>&1 &
WM_PID=$!
# The window manager is ready once it has announced itself on the root window.
for _ in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        break
    fi
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || {
    echo "openbox did not start" >&2
    exit 1
}

timeout --kill-after=10 150 "$@"
