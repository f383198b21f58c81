#!/usr/bin/env bash
# Real trees copied side by side: the program (its queue written as init.dat by
# bench_copy_run, 「実行」 pressed, timed to the end box) beside a bare CopyFileW loop, the same
# loop on 8 threads, Wine's xcopy, the shell's copy (SHFileOperationW) and `cp -r`; on a
# system tree (/usr/share/doc, /usr/share with BENCH_BIG_TREE=1), on 10,000 files of 4 KiB
# and on a tree whose sizes are drawn from the system tree's; unpinned (as users run it) and
# with the Wine server and every timed process on one processor. Rounds are interleaved and
# every copy is compared with its source file by file. Called by scripts/run-bench.sh with
# the build folder, inside a warm Wine and a display of its own.
#
# The program, the loop and the threads (the columns with targets) take BENCH_TREE_ROUNDS
# rounds (3); xcopy, the shell's copy and cp, for reference, BENCH_REFERENCE_ROUNDS (1), as
# the shell's copy alone takes minutes a round. The figures are medians. The program's time
# comes with its next one-second refresh, so it carries up to a second more than its copy.
set -uo pipefail
build="$(cd "$1" && pwd)"
rounds="${BENCH_TREE_ROUNDS:-3}"
reference_rounds="${BENCH_REFERENCE_ROUNDS:-1}"
system="/usr/share/doc"
[ "${BENCH_BIG_TREE:-}" = 1 ] && system="/usr/share"
system="${2:-$system}"  # another system tree, for trying
probe="$build/bench_copy_run.exe"
tools="$build/bench_trees.exe"
work="$(mktemp -d /tmp/aogame-bench-trees.XXXXXX)"
trap 'rm -rf "$work"' EXIT
win() { local path="${1//\//\\}"; printf 'Z:%s' "$path"; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
status=0

# The trees, each one folder under $work/trees/KIND. The system tree is taken as every tool
# can copy it: regular files only (links followed), names in plain ASCII (the code page
# writes them all), no two names that differ only in case (Windows takes them for one), no
# empty folders (the program makes none).
kinds=(system small sized)
echo "making the trees in $work ..."
mkdir -p "$work/trees/system" "$work/trees/small/small" "$work/trees/sized/sized"
base_system="$(basename "$system")"
cp -rL "$system" "$work/trees/system/$base_system" 2>/dev/null
python3 - "$work/trees/system/$base_system" <<'EOF'
import os, shutil, sys
root = sys.argv[1]
def remove(path):
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    else:
        os.remove(path)
for folder, subfolders, files in os.walk(root):
    seen = set()
    for name in sorted(subfolders) + sorted(files):
        path = os.path.join(folder, name)
        regular = os.path.isfile(path) or os.path.isdir(path)
        if not name.isascii() or name.lower() in seen or os.path.islink(path) or not regular:
            remove(path)
        seen.add(name.lower())
    subfolders[:] = [n for n in subfolders if os.path.isdir(os.path.join(folder, n))]
for folder, _, _ in sorted(os.walk(root), key=lambda entry: -len(entry[0])):
    if folder != root and not os.listdir(folder):
        os.rmdir(folder)
EOF
head -c 4096 /dev/urandom >"$work/block"
for d in $(seq -w 0 99); do
    mkdir -p "$work/trees/small/small/d$d"
    for f in $(seq -w 0 99); do
        cp "$work/block" "$work/trees/small/small/d$d/f$f.bin"
    done
done
# As many files as the system tree has (at most 10,000), sizes drawn from its sizes.
python3 - "$work/trees/system/$base_system" "$work/trees/sized/sized" <<'EOF'
import os, random, sys
source, target = sys.argv[1], sys.argv[2]
sizes = [os.path.getsize(os.path.join(f, n)) for f, _, names in os.walk(source) for n in names]
random.seed(23)
pool = os.urandom(1 << 24)
for i in range(min(len(sizes), 10000)):
    size = random.choice(sizes)
    folder = os.path.join(target, "d%03d" % (i // 100))
    os.makedirs(folder, exist_ok=True)
    at = random.randrange(len(pool))
    data = (pool[at:] + pool) * (size // len(pool) + 1)
    with open(os.path.join(folder, "f%05d.bin" % i), "wb") as out:
        out.write(data[:size])
EOF
declare -A base=([system]="$base_system" [small]=small [sized]=sized)
for kind in "${kinds[@]}"; do
    src="$work/trees/$kind/${base[$kind]}"
    files=$(find "$src" -type f | wc -l)
    bytes=$(du -sb --apparent-size "$src" | cut -f1)
    printf '  %-6s %s: %d files, %.1f MB\n' "$kind" "$src" "$files" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')"
    find "$src" -type f -exec cat {} + >/dev/null  # in the cache for every tool
done

# The program's queue of each tree, written once and put back before every run.
declare -A items=()
for kind in "${kinds[@]}"; do
    mkdir -p "$work/program-$kind"
    declare -A got=()
    while read -r key value; do
        got[$key]="${value%$'\r'}"
    done < <(wine "$probe" queue "$(win "$work/trees/$kind/${base[$kind]}")" "$(win "$work/out")" \
        "$(win "$work/program-$kind")" </dev/null)
    if [ -z "${got[items]:-}" ] || [ "${got[skipped]:-0}" != 0 ] || [ "${got[twins]:-0}" != 0 ]; then
        echo "  !! the queue of $kind: ${got[items]:-no} items, ${got[skipped]:-?} left out," \
            "${got[twins]:-?} twins ${got[failed]:-}"
        status=1
    fi
    items[$kind]=${got[items]:-0}
    cp "$work/program-$kind/init.dat" "$work/program-$kind/queue.dat"
    unset got
done
sync

. "$(dirname "$0")/one_processor.sh"  # `on`, pin_wine, unpin_wine

# copy TOOL KIND: one timed copy of the tree into a fresh $work/out, checked; prints seconds
# (nothing when it failed, and marks the failure: it runs in a subshell).
copy() {
    local tool="$1" kind="$2" seconds="" t0
    local src="$work/trees/$kind/${base[$kind]}" out="$work/out/${base[$kind]}"
    rm -rf "$work/out"
    mkdir "$work/out"
    sync
    case "$tool" in
    program)
        cp "$work/program-$kind/queue.dat" "$work/program-$kind/init.dat"
        local key value ms="" done_ms="" rows="" end=""
        while read -r key value; do
            value="${value%$'\r'}"
            case "$key" in
            run-ms) ms="$value" ;;
            done-ms) done_ms="$value" ;;
            rows) rows="$value" ;;
            end-box) end="$value" ;;
            failed | '!!') echo "  !! program on $kind: $value" >&2 ;;
            esac
        done < <("${on[@]}" wine "$probe" run "$(win "$build/aogame.exe")" \
            "$(win "$work/program-$kind")" "${items[$kind]}" </dev/null)
        if [ "$end" = yes ] && [ "$rows" = "${items[$kind]}" ]; then
            seconds=$(awk -v ms="$ms" 'BEGIN { printf "%.3f", ms / 1000 }')
            local pinning=${on[*]:+pinned}
            [ -n "$done_ms" ] && echo "$done_ms" >>"$work/done-$kind-${pinning:-unpinned}"
        fi
        ;;
    loop) seconds=$("${on[@]}" wine "$tools" loop "$(win "$src")" "$(win "$out")" </dev/null | tr -d '\r') ;;
    threads) seconds=$("${on[@]}" wine "$tools" threads 8 "$(win "$src")" "$(win "$out")" </dev/null | tr -d '\r') ;;
    shell) seconds=$("${on[@]}" wine "$tools" shell "$(win "$src")" "$(win "$out")" </dev/null | tr -d '\r') ;;
    xcopy)
        t0=$(now)
        "${on[@]}" wine xcopy /E /I /H /Q /Y "$(win "$src")" "$(win "$out")" </dev/null >/dev/null 2>&1 &&
            seconds=$(elapsed "$t0" "$(now)")
        ;;
    cp)
        t0=$(now)
        "${on[@]}" cp -r "$src" "$out" && seconds=$(elapsed "$t0" "$(now)")
        ;;
    esac
    if [ -z "$seconds" ]; then
        echo "  !! $tool on $kind did not finish" >&2
        touch "$work/failed"
        return
    fi
    if ! LC_ALL=C diff -rq "$src" "$out" >"$work/diff.out" 2>&1; then
        echo "  !! $tool on $kind: $(wc -l <"$work/diff.out") differences, such as:" >&2
        head -n 3 "$work/diff.out" | sed 's/^/  !!   /' >&2
        touch "$work/failed"
        return
    fi
    echo "$seconds"
}

declare -A samples=()
main_tools=(program loop threads)
reference_tools=(xcopy shell cp)
for ((round = 0; round < rounds; round++)); do
    for pinning in unpinned pinned; do
        if [ "$pinning" = pinned ]; then pin_wine; else unpin_wine; fi
        # Each round starts the tools at another place, so no tool always follows the same.
        list=("${main_tools[@]}")
        [ "$round" -lt "$reference_rounds" ] && list+=("${reference_tools[@]}")
        shift_by=$((round % ${#list[@]}))
        list=("${list[@]:shift_by}" "${list[@]:0:shift_by}")
        for kind in "${kinds[@]}"; do
            for tool in "${list[@]}"; do
                s=$(copy "$tool" "$kind")
                [ -n "$s" ] && samples[$tool,$kind,$pinning]+="$s "
            done
        done
    done
    echo "  (round $((round + 1)) of $rounds done)"
done
unpin_wine

echo "median seconds (the program, the loop and the threads: $rounds rounds; xcopy, the shell's" \
    "copy and cp: $reference_rounds); the program to its end box, and in () to the moment its" \
    "button read 「実行」 again, without the wait for the next one-second refresh"
printf '  %-22s %9s %9s %9s %9s %9s %9s %9s   %s\n' tree program "(button)" loop "8 threads" xcopy \
    shell "cp -r" "program / loop (target)"
for kind in "${kinds[@]}"; do
    for pinning in unpinned pinned; do
        declare -A m=()
        for tool in "${main_tools[@]}" "${reference_tools[@]}"; do
            # shellcheck disable=SC2086
            m[$tool]=$(median ${samples[$tool,$kind,$pinning]:-})
        done
        # shellcheck disable=SC2046
        button=$(median $(awk '{ printf "%.3f\n", $1 / 1000 }' "$work/done-$kind-$pinning" 2>/dev/null))
        target=1.0
        [ "$kind" = small ] && [ "$pinning" = unpinned ] && target=0.7
        verdict=$(awk -v p="${m[program]:-}" -v l="${m[loop]:-}" -v t="$target" 'BEGIN {
            if (p == "" || l == "" || l <= 0) { print "no figure: MISSED"; exit }
            r = p / l; printf "%.2f x (<= %.1f x)%s", r, t, (r <= t ? "" : " MISSED") }')
        printf '  %-22s %9s %9s %9s %9s %9s %9s %9s   %s\n' "$kind ($pinning)" "${m[program]:--}" \
            "(${button:--})" "${m[loop]:--}" "${m[threads]:--}" "${m[xcopy]:--}" "${m[shell]:--}" "${m[cp]:--}" "$verdict"
        unset m
    done
done
[ -e "$work/failed" ] && status=1
exit $status
