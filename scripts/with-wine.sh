#!/usr/bin/env bash
# Runs a command with a warm Wine server (and a display when none is set), then stops both.
# Usage: with-wine.sh BUILD_DIR command [args...]
set -uo pipefail
build="$1"; shift
. "$(dirname "$0")/wine-env.sh" "$build"

xvfb_pid=""
if [ -z "${DISPLAY:-}" ] || [ -n "${AOGAME_OWN_DISPLAY:-}" ]; then
    # Xvfb picks a free display number itself and writes it to the pipe.
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$display_file" ] && break
        sleep 0.05
    done
    export DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"
fi

# A warm server first, or the first test starts Wine's services with our output pipe
# inherited and the caller waits on that pipe forever.
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1

"$@"
status=$?

wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
exit $status
