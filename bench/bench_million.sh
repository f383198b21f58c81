#!/usr/bin/env bash
# Scale benchmark: a queue of a million items. Makes the tree of 1,000,000 empty files in
# 10,000 folders on the Linux side (under Wine each file takes about a millisecond to create),
# then runs each part of bench_million in a process of its own, so every peak working set is
# that part's and a part that fails leaves the others their figures. Called by
# scripts/run-bench.sh with the build folder, inside a warm Wine. A second argument makes
# everything smaller (a number of items, a multiple of 100,000), for trying it out.
set -uo pipefail
build="$(cd "$1" && pwd)"
items="${2:-1000000}"
exe="$build/bench_million.exe"
work="$(mktemp -d /tmp/aogame-bench-million.XXXXXX)"
trap 'rm -rf "$work"' EXIT
windows="Z:${work//\//\\}"

echo "making $items empty files in $((items / 100)) folders..."
start=$SECONDS
mkdir "$work/tree"
for lane in 0 1 2 3; do
    (
        cd "$work/tree"
        for ((folder = lane; folder < items / 100; folder += 4)); do
            name=$(printf 'd%04d' "$folder")
            mkdir "$name"
            touch "$name"/f{000..099}.dat
        done
    ) &
done
wait
sync  # the new files written out first, so the drop does not wait behind their writeback
echo "  (made in $((SECONDS - start)) s)"

. "$(dirname "$0")/one_processor.sh"  # `on`, pin_wine, unpin_wine
status=0
part() {
    echo "-- bench_million $*${on[*]:+ (the Wine server and the bench on processor $cpu)}"
    timeout 900 "${on[@]}" wine "$exe" "$@" </dev/null
    local result=$?
    if [ $result -ne 0 ]; then
        echo "  !! this part ended with status $result"
        status=1
    fi
}
for count in 100000 "$items"; do
    # A refresh tick is a few calls to the Wine server: its figure on one processor, and
    # unpinned for reference.
    pin_wine
    part refresh "$count"
    unpin_wine
    echo "   (for reference, unpinned:)"
    part refresh "$count"
    part state "$count" "$windows\\state"
    part drop "$count" "$windows\\tree"
    [ "$count" = "$items" ] && break
done
exit $status
