#!/usr/bin/env bash
# Creates the private Wine prefix once: Japanese code page, no Mono/Gecko prompts,
# dialog fonts mapped to IPAGothic so Japanese text renders.
set -euo pipefail
mkdir -p "${1:-build}"
. "$(dirname "$0")/wine-env.sh" "${1:-build}"
export WINEPREFIX="$RUN_PREFIX"

marker="$WINEPREFIX/.prefix-ready"
[ -f "$marker" ] && exit 0

rm -rf "$WINEPREFIX"
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w

key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
for font in "MS UI Gothic" "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "MS Gothic" "MS PGothic"; do
    wine reg add "$key" /v "$font" /t REG_SZ /d IPAGothic /f </dev/null >/dev/null 2>&1
done
wineserver -w
touch "$marker"
