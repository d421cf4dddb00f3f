#!/usr/bin/env bash
# Builds the Qt-free Win32 code with its tests for Windows and runs them under Wine on a
# private X server, in a fresh Wine prefix inside the work folder.
#   run_wine_tests.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work_dir=$2
mkdir -p "$work_dir"
work_dir=$(cd "$work_dir" && pwd)

shopt -s nullglob
sources=("$source_dir"/src/platform/win/win32/*.cpp "$source_dir"/tests/platform/win32/*.cpp)
shopt -u nullglob
program="$work_dir/lanmoor_win32_tests.exe"
x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -Wall -Wextra -Werror -static -municode \
    -I"$source_dir/src" -I"$source_dir/tests/platform/win32" "${sources[@]}" -o "$program" \
    -luser32 -ladvapi32

source "$source_dir/tests/support/xvfb.sh"

export WINEPREFIX="$work_dir/wineprefix"
export LANG=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Keep Wine's menu entries and caches out of the real home folder.
export HOME="$work_dir/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
rm -rf "$WINEPREFIX" "$HOME"
mkdir -p "$HOME"

XVFB_PID=
cleanup() {
    timeout 30 wineserver -k >/dev/null 2>&1 || true
    timeout 30 wineserver -w >/dev/null 2>&1 || true
    if [[ -n "$XVFB_PID" ]]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
}
trap cleanup EXIT
start_xvfb

# Runs a Wine set-up step quietly, but says what it printed when it fails.
wine_step() {
    local output
    if ! output=$(timeout --kill-after=10 300 wine "$@" 2>&1); then
        echo "wine $* failed: $output" >&2
        return 1
    fi
}
wine_step wineboot -i
# A crash must fail fast, not wait behind a dialog.
wine_step reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
timeout --kill-after=10 180 wine "$program"
