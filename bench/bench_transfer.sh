#!/usr/bin/env bash
# Engine benchmark: makes its fixtures in a temporary folder, then times each case for ours
# and for its baseline on the same data and disk and prints seconds and their ratio.
# Called by scripts/run-bench.sh with the build folder, inside a warm Wine.
set -euo pipefail
build="$(cd "$1" && pwd)"
exe="$build/bench_transfer.exe"
rounds="${BENCH_ROUNDS:-3}"

work="$(mktemp -d /tmp/aogame-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
win() { echo "Z:${1//\//\\}"; }  # the Linux path under Wine's drive Z:

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ours() { wine "$exe" "$@" </dev/null; }
fresh() { rm -rf "$1"; mkdir -p "$1"; sync; }
best() { printf '%s\n' "$@" | sort -g | head -n 1; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "fixtures in $work (1 GiB file, 10,000 files of 4 KiB in 100 folders)"
echo "best of $rounds rounds ((a): of $((rounds * 3)) runs); every sample is listed below the table"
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

a_ours=(); a_cp=(); b_ours=(); b_bare=(); b_cp=(); c_ours=(); c_bare=()
a_ours_big() {
    fresh "$work/out"
    a_ours+=("$(ours ours-copy "$(win "$work/one/big.bin")" "$(win "$work/out")")")
}
for _ in $(seq 1 "$rounds"); do
    # (a) one big file, copy mode; it is quick and the most sensitive to other load, so it
    # runs three times per round, ours and cp taking turns at going first, after a copy that
    # is not counted: whichever big write comes first after the tree cases is slow
    fresh "$work/out"; cp "$work/one/big.bin" "$work/out/big.bin"
    for turn in 1 2 3; do
        if [ $((turn % 2)) -eq 1 ]; then a_ours_big; fi
        fresh "$work/out"
        t0=$(now); cp "$work/one/big.bin" "$work/out/big.bin"; t1=$(now)
        a_cp+=("$(elapsed "$t0" "$t1")")
        if [ $((turn % 2)) -eq 0 ]; then a_ours_big; fi
    done

    # (b) the tree, copy mode: ours makes its folders, the bare loop finds them made
    fresh "$work/out"
    b_ours+=("$(ours ours-copy "$(win "$work/tree")" "$(win "$work/out")")")
    fresh "$work/out"
    b_bare+=("$(ours bare-copy "$(win "$work/tree")" "$(win "$work/out")")")
    fresh "$work/out"
    t0=$(now); cp -r "$work/tree" "$work/out/tree"; t1=$(now)
    b_cp+=("$(elapsed "$t0" "$t1")")

    # (c) the tree, move mode on one volume (renames), each from a copy of its own
    fresh "$work/out"
    rm -rf "$work/moving"; cp -r "$work/tree" "$work/moving"; sync
    c_ours+=("$(ours ours-move "$(win "$work/moving")" "$(win "$work/out")")")
    fresh "$work/out"
    rm -rf "$work/moving"; cp -r "$work/tree" "$work/moving"; sync
    c_bare+=("$(ours bare-move "$(win "$work/moving")" "$(win "$work/out")")")
done

row() {  # label baseline-name ours-samples... -- baseline-samples...
    local label="$1" name="$2"; shift 2
    local o=() b=(); while [ "$1" != "--" ]; do o+=("$1"); shift; done; shift; b=("$@")
    awk -v l="$label" -v n="$name" -v o="$(best "${o[@]}")" -v b="$(best "${b[@]}")" \
        -v om="$(median "${o[@]}")" -v bm="$(median "${b[@]}")" \
        'BEGIN { printf "%-32s ours %7.3f s  %-9s %7.3f s  ratio %5.2f   (medians %.3f / %.3f: %.2f)\n",
                 l, o, n, b, o / b, om, bm, om / bm }'
}
echo
row "(a) 1 GiB file, copy" "cp" "${a_ours[@]}" -- "${a_cp[@]}"
row "(b) 10,000 files, copy" "CopyFileA" "${b_ours[@]}" -- "${b_bare[@]}"
row "    (reference)" "cp -r" "${b_ours[@]}" -- "${b_cp[@]}"
row "(c) 10,000 files, move (rename)" "MoveFileA" "${c_ours[@]}" -- "${c_bare[@]}"
echo "best of each; ratio = our seconds / baseline seconds; targets: (a) <= 1.11 (0.9 of cp's speed), (b) and (c) <= 1.5"
echo
echo "samples (s): (a) ours ${a_ours[*]} | cp ${a_cp[*]}"
echo "             (b) ours ${b_ours[*]} | CopyFileA ${b_bare[*]} | cp -r ${b_cp[*]}"
echo "             (c) ours ${c_ours[*]} | MoveFileA ${c_bare[*]}"
