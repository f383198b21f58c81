#!/usr/bin/env bash
# Runs each benchmark under Wine; they build their fixtures in a temporary folder and print.
set -uo pipefail
build="${1:-build}"
here="$(cd "$(dirname "$0")" && pwd)"
# The lock for every benchmark at once, so no test runs among them and spoils their figures.
. "$here/wine-env.sh" "$build"
. "$here/wine-lock.sh"
AOGAME_LOCK_WHAT="benchmarks" take_test_lock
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
