#!/usr/bin/env bash
# Folder-scan benchmark: makes 10,000 folders of one empty file each on the Linux side, then
# runs the walks under Wine. Called by scripts/run-bench.sh with the build folder.
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d /tmp/aogame-bench-folders.XXXXXX)"
trap 'rm -rf "$work"' EXIT
for o in $(seq 0 99); do
    for i in $(seq 0 99); do
        mkdir -p "$work/tree/o$o/i$i"
        : > "$work/tree/o$o/i$i/f.dat"
    done
done
sync
wine "$build/bench_folder_scan.exe" "Z:${work//\//\\}\\tree" </dev/null
