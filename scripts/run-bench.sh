#!/usr/bin/env bash
# Runs each benchmark under Wine; they build their fixtures in a temporary folder and print.
set -uo pipefail
build="${1:-build}"
here="$(cd "$(dirname "$0")" && pwd)"
status=0
for bench in "$build"/bench_*.exe; do
    [ -e "$bench" ] || continue
    echo "== $(basename "$bench" .exe)"
    if [ -x "$here/../bench/$(basename "$bench" .exe).sh" ]; then
        AOGAME_OWN_DISPLAY=1 bash "$here/with-wine.sh" "$build" bash "$here/../bench/$(basename "$bench" .exe).sh" "$build" || status=1
    else
        AOGAME_OWN_DISPLAY=1 bash "$here/with-wine.sh" "$build" wine "$bench" || status=1
    fi
done
exit $status
