#!/usr/bin/env bash
# Under Wine 8 the window that Wine docks into an XEmbed tray host for a notification-area icon
# keeps the size the host's socket had when the icon was docked. trayer with "--widthtype
# request", as on the test desktop, is 2 pixels wide while it holds no icon and widens its panel
# after Wine has docked the icon: Wine's own window for the icon stays 2x24, and no click on the
# icon reaches the program. Docked into a panel as wide as the icon from the start, the same icon
# takes every click. On the test desktop the program's icon docks now before and now after
# trayer widens, which is why its tray menu opens only now and then there. On Windows every
# click on an icon in the notification area reaches its program.
# Expected under Wine 8: "widened panel: Wine's window 2x24, clicks arrived: 0 of 2" (on a busy
# machine the panel may have widened part of the way, 22x24, when the icon docks) and
# "panel of the icon's width: Wine's window 24x24, clicks arrived: 2 of 2".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-$(mktemp -d)}
x86_64-w64-mingw32-g++-posix -static -O1 "$here/main.cpp" -o "$work/show.exe" -lshell32
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

# Polls the condition (a command) every 0.1 s for up to 20 s.
wait_until() {
    local what=$1
    shift
    for _ in $(seq 200); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    echo "timed out waiting for $what" >&2
    exit 1
}
tree() { xwininfo -root -tree; }
panel_shown() { [[ $(tree) == *'"panel": ("panel" "trayer")'* ]]; }
# The icon's X window, nested inside the tray host's.
icon_window() {
    tree | awk '/^          *0x.*"explorer\.exe"/ { if (!id) id = $1 } END { print id }'
}
docked() { [[ -n $(icon_window) ]]; }
undocked() { [[ -z $(icon_window) ]]; }
# Wine's own top-level window for the newest icon (the tree lists the newest first).
wine_window_size() {
    tree | awk '/^     0x.*"explorer\.exe".*\+1056$/ { if (!size) size = $(NF - 1) }
                END { print size }' | cut -d+ -f1
}
x_of() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { print $4 }'; }
y_of() { xwininfo -id "$1" | awk '/Absolute upper-left Y/ { print $4 }'; }
# The icon first stands at the screen's right edge; the widened panel moves it left.
widened() { test "$(x_of "$icon")" -lt 1910; }
# Two right clicks at X, Y inside the icon; prints their place on the screen.
right_clicks_at() {
    for _ in 1 2; do
        xdotool mousemove --window "$icon" "$1" "$2" click 3
        sleep 0.6  # a second press sooner would be a double click
    done
    echo "$(($(x_of "$icon") + $1)),$(($(y_of "$icon") + $2))"
}
# How many right clicks the program was told of at the place X,Y.
clicks_at() { grep -c "right click at $1" "$work/out" || true; }
second_clicks_in() { test "$(clicks_at "$second")" -ge 2; }

# Starts a tray host at the screen's bottom right; its process id goes into $tray.
start_tray() {
    trayer --edge bottom --align right --height 24 --SetDockType true --transparent false "$@" \
           >/dev/null 2>&1 &
    tray=$!
    pids+=("$tray")
    wait_until "the tray host" panel_shown
}

start_tray --widthtype request
WINEDEBUG=-all wine "$work/show.exe" >"$work/out" 2>/dev/null &
pids+=($!)
wait_until "the docked icon" docked
icon=$(icon_window)
wait_until "the panel widened for the icon" widened
first_size=$(wine_window_size)
first=$(right_clicks_at 8 6)

# The same icon docked into a panel as wide as the icon from the start.
kill "$tray"
wait "$tray" || true
wait_until "the tray host gone" undocked
start_tray --widthtype pixel --width 24
wait_until "the icon docked again" docked
icon=$(icon_window)
second_size=$(wine_window_size)
second=$(right_clicks_at 8 14)
# The clicks come in order: once those on the second panel are in, those on the first would be.
wait_until "the clicks on the second panel" second_clicks_in
echo "widened panel: Wine's window $first_size, clicks arrived: $(clicks_at "$first") of 2"
echo "panel of the icon's width: Wine's window $second_size, clicks arrived:" \
     "$(clicks_at "$second") of 2"
