#!/usr/bin/env bash
# Intake benchmark: makes the tree of 100,000 empty files in 1,000 folders on the Linux side
# (under Wine each file takes about a millisecond to create), then runs the drop under Wine.
# Called by scripts/run-bench.sh with the build folder, inside a warm Wine.
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d /tmp/aogame-bench-intake.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree"
(
    cd "$work/tree"
    for d in $(seq -f 'd%04g' 0 999); do
        mkdir "$d"
        (cd "$d" && touch f{000..099}.dat)
    done
)
sync  # the new files written out first, so the drop does not wait behind their writeback
wine "$build/bench_intake.exe" "Z:${work//\//\\}\\tree" </dev/null
