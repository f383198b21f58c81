#!/usr/bin/env bash
# The main window at 96 DPI (the session's prefix) and at 144 DPI (a prefix of its own, a copy
# of the run prefix made once with LogPixels 144 and served by its own Wine server), each
# looked at by the layout probe and closed.
# Usage: dpi_layout_test.sh SOURCE_DIR BUILD_DIR AOGAME_EXE LAYOUT_PROBE
set -uo pipefail
build="$(cd "$2" && pwd)"
program="$(realpath "$3")"
probe="$(realpath "$4")"
work="$build/testwork/dpi"
prefix144="$work/wineprefix-144"
session_prefix="$WINEPREFIX"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

server144=""
cleanup() {
    if [ -n "$server144" ]; then
        WINEPREFIX="$prefix144" wineserver -k 2>/dev/null # only this test's own prefix
        WINEPREFIX="$prefix144" wineserver -w 2>/dev/null
    fi
}
trap cleanup EXIT

mkdir -p "$work"
if [ ! -f "$prefix144/.prefix-ready" ]; then
    rm -rf "$prefix144"
    cp -a "$build/wineprefix" "$prefix144" || fail "cannot copy the run prefix"
    rm -f "$prefix144/.prefix-ready"
    export WINEPREFIX="$prefix144"
    server144=1
    wineserver -p
    wine cmd /c exit </dev/null >/dev/null 2>&1
    for key in 'HKCU\Control Panel\Desktop' \
               'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
        wine reg add "$key" /v LogPixels /t REG_DWORD /d 144 /f </dev/null >/dev/null 2>&1 ||
            fail "cannot set LogPixels in $key"
    done
    wineserver -k
    wineserver -w
    server144=""
    touch "$prefix144/.prefix-ready"
fi

# The program in a fresh folder of its own, looked at, then closed by its close box's message.
run_at() {
    local dpi="$1"
    export WINEPREFIX="$2"
    local folder="$work/run-$dpi"
    rm -rf "$folder"
    mkdir -p "$folder"
    (cd "$folder" && exec wine "$program" </dev/null >"$work/program-$dpi.log" 2>&1) &
    local pid=$!
    wine "$probe" "$dpi" </dev/null
    local status=$?
    wine "$probe" close </dev/null >/dev/null
    wait "$pid"
    return $status
}

run_at 96 "$session_prefix" || fail "the layout at 96 DPI"

export WINEPREFIX="$prefix144"
server144=1
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1
run_at 144 "$prefix144" || fail "the layout at 144 DPI"
echo "laid out at 96 and 144 DPI"
