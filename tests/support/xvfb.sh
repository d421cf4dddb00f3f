# Sourced by test scripts: start_xvfb starts a private X server on a display of its own
# choosing (-displayfd, so parallel tests never collide), exports DISPLAY and sets XVFB_PID.
# The caller stops it by that PID.
start_xvfb() {
    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" \
        >/dev/null 2>&1 &
    XVFB_PID=$!
    local waited=0
    while [[ ! -s "$display_file" ]]; do
        if ((waited >= 100)) || ! kill -0 "$XVFB_PID" 2>/dev/null; then
            echo "Xvfb did not start" >&2
            rm -f "$display_file"
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    export DISPLAY=":$(tr -d '[:space:]' <"$display_file")"
    rm -f "$display_file"
}
