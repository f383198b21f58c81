#!/usr/bin/env bash
# Creates the private Wine prefixes once, a 32-bit and a 64-bit one, alike: Japanese code page,
# no Mono/Gecko prompts, dialog fonts mapped to IPAGothic so Japanese text renders.
set -euo pipefail
mkdir -p "${1:-build}"
. "$(dirname "$0")/wine-env.sh" "${1:-build}"

# Usage: make_prefix PREFIX WINEARCH LOADER
make_prefix() {
    local prefix="$1" arch="$2" loader="$3"
    [ -f "$prefix/.prefix-ready" ] && return 0
    (
        export WINEPREFIX="$prefix" WINEARCH="$arch"
        rm -rf "$WINEPREFIX"
        "$loader" wineboot -i </dev/null >/dev/null 2>&1
        wineserver -w
        local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
        local fonts=("MS UI Gothic" "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "MS Gothic" "MS PGothic")
        # The desktop that the first Wine program of a session starts may write the defaults
        # back over a value set meanwhile (seen: "MS Shell Dlg" in a 64-bit prefix), so the
        # values are set until they stay, and a prefix without them fails here, not in a test.
        local missing
        for _ in 1 2 3; do
            for font in "${fonts[@]}"; do
                "$loader" reg add "$key" /v "$font" /t REG_SZ /d IPAGothic /f </dev/null >/dev/null 2>&1
            done
            wineserver -w
            missing=""
            for font in "${fonts[@]}"; do
                grep -qxF "\"$font\"=\"IPAGothic\"" "$WINEPREFIX/system.reg" 2>/dev/null ||
                    missing="$missing \"$font\""
            done
            [ -z "$missing" ] && break
        done
        if [ -n "$missing" ]; then
            echo "wine-prefix.sh: the $arch prefix $WINEPREFIX did not keep the fonts$missing" >&2
            exit 1
        fi
        touch "$WINEPREFIX/.prefix-ready"
    )
}

make_prefix "$RUN_PREFIX32" win32 wine
# Debian's 64-bit loader: on a 64-bit prefix the plain `wine` would start the 32-bit one.
make_prefix "$PREFIX64" win64 /usr/lib/wine/wine64
