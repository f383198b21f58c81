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
# One program per source, so a benchmark removed from the sources is not run from an old build.
for source in "$here"/../bench/bench_*.cpp; do
    name="$(basename "$source" .cpp)"
    bench="$build/$name.exe"
    [ -e "$bench" ] || continue
    echo "== $name"
    if [ -x "$here/../bench/$name.sh" ]; then
        AOGAME_OWN_DISPLAY=1 bash "$here/with-wine.sh" "$build" bash "$here/../bench/$name.sh" "$build" || status=1
    else
        AOGAME_OWN_DISPLAY=1 bash "$here/with-wine.sh" "$build" wine "$bench" || status=1
    fi
done
exit $status
