#!/usr/bin/env bash
# Runs a command with a warm Wine server (and a display when none is set), then stops both.
# Usage: with-wine.sh BUILD_DIR command [args...]
set -uo pipefail
build="$1"; shift
. "$(dirname "$0")/wine-env.sh" "$build"

xvfb_pid=""
if [ -z "${DISPLAY:-}" ] || [ -n "${AOGAME_OWN_DISPLAY:-}" ]; then
    for n in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
    done
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY="$display"
    for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X${display#:}" ] && break
        sleep 0.1
    done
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
