#!/usr/bin/env bash
# Engine benchmark: makes its fixtures in a temporary folder, then times each case for ours
# and for its baseline on the same data and disk and prints the medians, their ratio and the
# target. Called by scripts/run-bench.sh with the build folder, inside a warm Wine.
#
# Method. What makes cp fast on one file system is copy_file_range: the kernel copies page
# cache to page cache with no user-space buffer, while we read into a buffer and write it out
# (our reader thread overlaps the two). Neither side's figure may include the other's
# writeback: a 1 GiB copy leaves 1 GiB of dirty pages, and whichever sample comes next pays
# for writing them out. So before every sample the previous target is deleted and `sync`
# runs (its time is not counted), and the source stays in the page cache for both sides (it is
# read once after it is made; caches are not dropped, which would time the disk instead).
# Ours and the baseline take turns at going first, and every figure is a median, never a best.
# Ours is timed inside its process (Wine's start-up is no part of a copy); cp is timed around
# its command, start-up included, which is a millisecond or two.
# The first big write after other work is slow whoever makes it (the disk is still settling
# the deletions and writeback of before), so each series of big copies starts with one copy
# that is not counted.
set -euo pipefail
build="$(cd "$1" && pwd)"
exe="$build/bench_transfer.exe"
samples="${BENCH_SAMPLES:-9}"   # big-file samples per side
rounds="${BENCH_ROUNDS:-5}"     # tree and resume samples per side
loose="${BENCH_UNPINNED_ROUNDS:-3}"  # tree samples per side with the Wine server unpinned

work="$(mktemp -d /tmp/aogame-bench.XXXXXX)"
ram=""
cleanup() {
    [ -n "$ram" ] && umount "$ram" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
win() { echo "Z:${1//\//\\}"; }  # the Linux path under Wine's drive Z:

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
. "$(dirname "$0")/one_processor.sh"  # `on`, a prefix for every timed process; pin_wine
ours() { "${on[@]}" wine "$exe" "$@" </dev/null | tr -d '\r'; }  # Wine's console ends lines with CR LF
fresh() { rm -rf "$1"; mkdir -p "$1"; sync; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
timed_cp() {  # cp ARGS...: prints the seconds
    local t0 t1; t0=$(now); "${on[@]}" cp "$@"; t1=$(now); elapsed "$t0" "$t1"
}

echo "fixtures in $work (1 GiB file, 10,000 files of 4 KiB in 100 folders)"
mkdir -p "$work/one" "$work/tree"
head -c $((1 << 30)) /dev/urandom >"$work/one/big.bin"
head -c 4096 /dev/urandom >"$work/block"
for d in $(seq -w 0 99); do
    mkdir -p "$work/tree/d$d"
    for f in $(seq -w 0 99); do
        cp "$work/block" "$work/tree/d$d/f$f.bin"
    done
done
sync
cat "$work/one/big.bin" >/dev/null

# big FILE-FOLDER OURS-ARRAY CP-ARRAY: one file copied `samples` times by each side, in turns
big() {
    local from="$1" folder="$2" i
    local -n o="$3" c="$4"
    fresh "$folder"; cp "$from" "$folder/big.bin"   # not counted, see above
    for i in $(seq 1 "$samples"); do
        if [ $((i % 2)) -eq 1 ]; then
            fresh "$folder"; o+=("$(ours ours-copy "$(win "$from")" "$(win "$folder")")")
        fi
        fresh "$folder"; c+=("$(timed_cp "$from" "$folder/big.bin")")
        if [ $((i % 2)) -eq 0 ]; then
            fresh "$folder"; o+=("$(ours ours-copy "$(win "$from")" "$(win "$folder")")")
        fi
    done
    fresh "$folder"
}

# (a) one big file on one file system
a_ours=(); a_cp=()
big "$work/one/big.bin" "$work/out" a_ours a_cp

# (a') the same file from a tmpfs to the disk: two file systems, so cp reads and writes too
x_ours=(); x_cp=(); x_note=""
mkdir -p "$work/ram"
if mount -t tmpfs -o size=1100m tmpfs "$work/ram" 2>/dev/null; then
    ram="$work/ram"
    cp "$work/one/big.bin" "$ram/big.bin"
    big "$ram/big.bin" "$work/out" x_ours x_cp
    rm -f "$ram/big.bin"
else
    x_note="skipped: mounting a tmpfs needs root"
fi

# The tree cases run on one processor (see one_processor.sh): unpinned, 10,000 files took 11 to
# 20 s on either side against 3.5 s on one processor, so the figure timed the host's wake-ups,
# and a side making a few more calls to the server per file paid for them many times over.
# Files under 1 MiB start no reader thread, so ours loses nothing there. An unpinned series
# follows for reference.

# tree_copy ROUNDS OURS-ARRAY BARE-ARRAY CP-ARRAY: the tree in copy mode, the sides in turns;
# ours makes its folders, the bare loop finds them made
tree_copy() {
    local count="$1" i
    local -n o="$2" b="$3" c="$4"
    for i in $(seq 1 "$count"); do
        if [ $((i % 2)) -eq 1 ]; then
            fresh "$work/out"; o+=("$(ours ours-copy "$(win "$work/tree")" "$(win "$work/out")")")
        fi
        fresh "$work/out"; b+=("$(ours bare-copy "$(win "$work/tree")" "$(win "$work/out")")")
        if [ $((i % 2)) -eq 0 ]; then
            fresh "$work/out"; o+=("$(ours ours-copy "$(win "$work/tree")" "$(win "$work/out")")")
        fi
        fresh "$work/out"; c+=("$(timed_cp -r "$work/tree" "$work/out/tree")")
    done
}

pin_wine
# (b) the tree, copy mode
b_ours=(); b_bare=(); b_cp=()
tree_copy "$rounds" b_ours b_bare b_cp

# (c) the tree, move mode on one volume (renames), each from a copy of its own
c_ours=(); c_bare=()
for _ in $(seq 1 "$rounds"); do
    fresh "$work/out"
    rm -rf "$work/moving"; cp -r "$work/tree" "$work/moving"; sync
    c_ours+=("$(ours ours-move "$(win "$work/moving")" "$(win "$work/out")")")
    fresh "$work/out"
    rm -rf "$work/moving"; cp -r "$work/tree" "$work/moving"; sync
    c_bare+=("$(ours bare-move "$(win "$work/moving")" "$(win "$work/out")")")
done

unpin_wine
u_ours=(); u_bare=(); u_cp=()
tree_copy "$loose" u_ours u_bare u_cp

# (f) the tree in copy mode, unpinned, through the run itself: the worker alone against the
# worker with helpers copying small files ahead of it (BENCH_HELPERS, 8 as the program has);
# rounds interleave the sides, and every copy is compared.
par_threads="${BENCH_HELPERS:-8}"
declare -A f_par=()
f_one=()
for _ in $(seq 1 "$loose"); do
    fresh "$work/out"; f_one+=("$(ours run-copy "$(win "$work/tree")" "$(win "$work/out")" 0)")
    diff -rq "$work/tree" "$work/out/tree" >/dev/null || { echo "(f) the run alone differs"; exit 1; }
    for n in $par_threads; do
        fresh "$work/out"
        f_par[$n]+="$(ours run-copy "$(win "$work/tree")" "$(win "$work/out")" "$n") "
        diff -rq "$work/tree" "$work/out/tree" >/dev/null || { echo "(f) the run with $n helpers differs"; exit 1; }
    done
done

# (d) a restartable copy stopped at half and taken up again, against the same copy in full;
# the stop flushes its partial target, and a sync follows, as before every other sample
d_full=(); d_resumed=(); d_points=()
big_src="$(win "$work/one/big.bin")"
big_dst="$(win "$work/out/big.bin")"
fresh "$work/out"; cp "$work/one/big.bin" "$work/out/big.bin"   # not counted, as for (a)
for _ in $(seq 1 "$samples"); do
    fresh "$work/out"; read -r s _ < <(ours resume "$big_src" "$big_dst"); d_full+=("$s")
    fresh "$work/out"; ours stop-half "$big_src" "$big_dst" >/dev/null; sync
    read -r s p < <(ours resume "$big_src" "$big_dst"); d_resumed+=("$s"); d_points+=("$p")
    cmp -s "$work/one/big.bin" "$work/out/big.bin" || { echo "resumed copy differs"; exit 1; }
done
# (e) the source changes after the stop: the next attempt must start again from byte 0
fresh "$work/out"; stopped_at=$(ours stop-half "$big_src" "$big_dst")
touch "$work/one/big.bin"; sync
read -r e_seconds e_point < <(ours resume "$big_src" "$big_dst")
cmp -s "$work/one/big.bin" "$work/out/big.bin" && e_same=identical || e_same=DIFFERENT

row() {  # label baseline-name target ours-samples... -- baseline-samples...
    local label="$1" name="$2" target="$3"; shift 3
    local o=() b=(); while [ "$1" != "--" ]; do o+=("$1"); shift; done; shift; b=("$@")
    awk -v l="$label" -v n="$name" -v t="$target" -v o="$(median "${o[@]}")" \
        -v b="$(median "${b[@]}")" \
        'BEGIN { printf "%-34s ours %7.3f s  %-9s %7.3f s  ratio %5.2f  target <= %s\n",
                 l, o, n, b, o / b, t }'
}
echo
echo "medians: (a) and (d) of $samples copies per side, the others of $rounds; every sample is listed below"
echo "(b) and (c) ran with the Wine server and every timed process on processor $cpu"
row "(a) 1 GiB file, copy" "cp" 0.85 "${a_ours[@]}" -- "${a_cp[@]}"
if [ -z "$x_note" ]; then
    row "(a') 1 GiB, tmpfs to disk" "cp" 0.9 "${x_ours[@]}" -- "${x_cp[@]}"
else
    echo "(a') 1 GiB, tmpfs to disk           $x_note"
fi
row "(b) 10,000 files, copy, one cpu" "CopyFileA" 1.25 "${b_ours[@]}" -- "${b_bare[@]}"
row "    (reference)" "cp -r" - "${b_ours[@]}" -- "${b_cp[@]}"
row "    unpinned, $loose each (reference)" "CopyFileA" - "${u_ours[@]}" -- "${u_bare[@]}"
for n in $par_threads; do
    # shellcheck disable=SC2086
    awk -v n="$n" -v o="$(median "${f_one[@]}")" -v p="$(median ${f_par[$n]})" \
        'BEGIN { printf "(f) 10,000 files, run, unpinned    alone %7.3f s  %d helpers %7.3f s  gain %5.2f  target >= 1.3\n",
                 o, n, p, o / p }'
done
row "(c) 10,000 files, move, one cpu" "MoveFileA" 1.5 "${c_ours[@]}" -- "${c_bare[@]}"
row "(d) 1 GiB stopped at half, resumed" "full copy" 0.6 "${d_resumed[@]}" -- "${d_full[@]}"
echo "    resumed at byte(s): ${d_points[*]}; each result identical to its source"
if [ "$e_point" = 0 ]; then
    echo "(e) source changed after the stop at byte $stopped_at: started again at byte 0 ($e_seconds s), result $e_same"
else
    echo "(e) source changed after the stop at byte $stopped_at: RESUMED at byte $e_point, result $e_same"
fi
echo
echo "samples (s): (a)  ours ${a_ours[*]} | cp ${a_cp[*]}"
[ -z "$x_note" ] && echo "             (a') ours ${x_ours[*]} | cp ${x_cp[*]}"
echo "             (b)  ours ${b_ours[*]} | CopyFileA ${b_bare[*]} | cp -r ${b_cp[*]}"
echo "             (b) unpinned: ours ${u_ours[*]} | CopyFileA ${u_bare[*]} | cp -r ${u_cp[*]}"
echo "             (c)  ours ${c_ours[*]} | MoveFileA ${c_bare[*]}"
for n in $par_threads; do
    echo "             (f)  alone ${f_one[*]} | $n helpers ${f_par[$n]}"
done
echo "             (d)  resumed ${d_resumed[*]} | full ${d_full[*]}"
