#!/usr/bin/env bash
# Scale benchmark: queues of 100,000 and of a million items. Makes the trees on the Linux side
# (under Wine each file takes about a millisecond to create): 1,000,000 files in ten folders
# of 1,000 folders of 100 files, and two flat folders of 10,000 and 100,000 files. Their sizes
# are drawn from the sizes of a real tree (/usr/share/doc) and the files are sparse, so they
# take next to no disk; one file in 400 is empty, about as many as a system's shared-data
# tree holds (141 in 58,713), and only those are asked whether they are files at all. Then
# runs each part of bench_million in a process of its own, so every peak working set is that
# part's and a part that fails leaves the others their figures. Called by
# scripts/run-bench.sh with the build folder, inside a warm Wine. A second argument makes
# everything smaller (a number of items, a multiple of 100,000), for trying it out.
set -uo pipefail
build="$(cd "$1" && pwd)"
items="${2:-1000000}"
exe="$build/bench_million.exe"
work="$(mktemp -d /tmp/aogame-bench-million.XXXXXX)"
trap 'rm -rf "$work"' EXIT
windows="Z:${work//\//\\}"

echo "making $items files in $((items / 100)) folders, and folders of 10,000 and 100,000..."
start=$SECONDS
find /usr/share/doc -type f -size +0 -printf '%s\n' >"$work/sizes"
python3 - "$work" "$items" <<'EOF'
import multiprocessing, os, random, sys
work, items = sys.argv[1], int(sys.argv[2])
with open(os.path.join(work, "sizes")) as listed:
    sizes = [int(line) for line in listed] or [4096]

def make(paths, seed):
    chosen = random.Random(seed)
    for i, path in enumerate(paths):
        with open(path, "wb") as made:
            if (seed + i) % 400 != 0:
                made.truncate(chosen.choice(sizes))  # sparse: a length, no blocks

def folder_of_tree(folder):
    path = os.path.join(work, "tree", "p%d" % (folder // 1000), "d%03d" % (folder % 1000))
    os.makedirs(path)
    make([os.path.join(path, "f%03d.dat" % f) for f in range(100)], folder * 100)

def flat(count):
    path = os.path.join(work, "flat%d" % count)
    os.makedirs(path)
    make([os.path.join(path, "IMG_%06d.jpg" % i) for i in range(count)], count)

with multiprocessing.Pool(4) as pool:
    waiting = [pool.apply_async(flat, (count,)) for count in (10000, 100000)]
    pool.map(folder_of_tree, range(items // 100), chunksize=50)
    for result in waiting:
        result.get()
EOF
sync  # the new files written out first, so the drop does not wait behind their writeback
echo "  (made in $((SECONDS - start)) s; $(find "$work" -size 0 -type f | wc -l) of them empty)"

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
# A refresh in which every row changed costs, before the refresh draws only the rows on
# screen, one redraw per row: seconds at 100,000 rows. At more rows it is measured only
# when the figure at 100,000 says it takes less than a minute.
declare -A every_row_ms=()  # at 100,000 rows, pinned and unpinned
refresh() {
    local count=$1 every=every pinning=${on[*]:+pinned}
    pinning=${pinning:-unpinned}
    local before=${every_row_ms[$pinning]:-}
    if [ "$count" -gt 100000 ] && [ -n "$before" ] &&
        awk -v ms="$before" -v n="$count" 'BEGIN { exit !(ms * n / 100000 > 60000) }'; then
        every=""
        echo "  (every row changed at $count rows: not measured, at 100,000 rows it took" \
            "$before ms; target <= 5 ms: MISSED)"
    fi
    part refresh "$count" $every >"$work/refresh.out"
    cat "$work/refresh.out"
    if [ "$count" -eq 100000 ]; then
        every_row_ms[$pinning]=$(sed -n 's/.*every row changed: *\([0-9.]*\) ms.*/\1/p' \
            "$work/refresh.out" | head -n 1)
    fi
}
for count in 100000 "$items"; do
    # A refresh tick is a few calls to the Wine server: its figure on one processor, and
    # unpinned for reference.
    pin_wine
    refresh "$count"
    unpin_wine
    echo "   (for reference, unpinned:)"
    refresh "$count"
    part state "$count" "$windows\\state"
    part session "$count" "$windows\\state"
    if [ "$count" = "$items" ]; then
        part drop "$windows\\tree"
    else
        part drop "$windows\\tree\\p0"
    fi
    part queue "$count"
    [ "$count" = "$items" ] && break
done
for flat in 10000 100000; do
    part files "$windows\\flat$flat"
done
exit $status
