#!/usr/bin/env bash
# Runs a command under the build folder's test prefix with a warm Wine server of its own, and
# one for its 64-bit prefix where there is one (and a display when none is set), then ends those
# servers and that display, and nothing else: the
# run prefix, where `make run` keeps the user's program, is never touched. One such command
# at a time per build folder; a second one waits for the first (scripts/wine-lock.sh). A
# command run by one inside it (a test's script) shares its session and ends nothing.
# Usage: with-wine.sh BUILD_DIR command [args...]
set -uo pipefail
build="$1"; shift
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/wine-env.sh" "$build"
if [ "${AOGAME_WINE_SESSION:-}" = "$TEST_PREFIX32" ]; then
    "$@"
    exit
fi
. "$here/wine-lock.sh"
AOGAME_LOCK_WHAT="${AOGAME_LOCK_WHAT:-$*}" take_test_lock

xvfb_pid=""
servers_up=()
display_file=""
xvfb_log=""
cleanup() {
    # Only this command's programs run there: the lock keeps every other one out.
    for prefix in "${servers_up[@]}"; do
        WINEPREFIX="$prefix" wineserver -k 2>/dev/null
        WINEPREFIX="$prefix" wineserver -w 2>/dev/null
    done
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -f "$display_file" "$xvfb_log"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# The test prefix is the run prefix copied once, which is much quicker than booting one.
if [ ! -f "$TEST_PREFIX32/.prefix-ready" ]; then
    if [ ! -f "$RUN_PREFIX32/.prefix-ready" ]; then
        echo "with-wine.sh: no Wine prefix in $BUILD_DIR yet (run scripts/wine-prefix.sh first)" >&2
        exit 1
    fi
    rm -rf "$TEST_PREFIX32" "$TEST_PREFIX32.copying"
    cp -a "$RUN_PREFIX32" "$TEST_PREFIX32.copying" &&
        mv "$TEST_PREFIX32.copying" "$TEST_PREFIX32" || {
        echo "with-wine.sh: cannot copy $RUN_PREFIX32 to $TEST_PREFIX32" >&2
        exit 1
    }
fi
if [ "$WINEARCH" = win64 ] && [ ! -f "$PREFIX64/.prefix-ready" ]; then
    echo "with-wine.sh: no 64-bit Wine prefix in $BUILD_DIR yet (run scripts/wine-prefix.sh first)" >&2
    exit 1
fi
export WINEPREFIX="$TEST_PREFIX"

if [ -z "${DISPLAY:-}" ] || [ -n "${AOGAME_OWN_DISPLAY:-}" ]; then
    # Xvfb picks a free display number itself and writes it to the pipe.
    display_file=$(mktemp)
    xvfb_log=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >"$xvfb_log" 2>&1 \
        {AOGAME_LOCK_FD}>&- &
    xvfb_pid=$!
    for _ in $(seq 1 200); do
        [ -s "$display_file" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    number="$(head -n 1 "$display_file")"
    if [ -z "$number" ]; then
        echo "with-wine.sh: Xvfb gave no display$(kill -0 "$xvfb_pid" 2>/dev/null ||
            echo ' (it ended)'); its output:" >&2
        sed 's/^/  /' "$xvfb_log" >&2
        exit 1
    fi
    export DISPLAY=":$number"
fi

# A warm server first, or the first test starts Wine's services with our output pipe
# inherited and the caller waits on that pipe forever.
warm_up() {
    local prefix="$1" arch="$2"
    servers_up+=("$prefix")
    WINEPREFIX="$prefix" WINEARCH="$arch" wineserver -p {AOGAME_LOCK_FD}>&-
    WINEPREFIX="$prefix" WINEARCH="$arch" wine cmd /c exit </dev/null >/dev/null 2>&1 \
        {AOGAME_LOCK_FD}>&-
}
warm_up "$TEST_PREFIX32" win32
if [ -f "$PREFIX64/.prefix-ready" ]; then
    warm_up "$PREFIX64" win64
fi

export AOGAME_WINE_SESSION="$TEST_PREFIX32"
"$@" {AOGAME_LOCK_FD}>&-
status=$?
exit $status
