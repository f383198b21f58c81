#!/usr/bin/env bash
# The first start after a crash, timed from outside: the built aogame.exe (or BENCH_PROGRAM)
# is started on an init.dat that holds finished copies the journal marked in place and no
# close compacted, and one unfinished row; the figure is from its start until its window shows
# that row and answers, less the same start with no finished copies. Cases: 100,000 small
# copies whose sources and targets exist, 4 copies of 1 GiB (source and target are links to
# one file of random bytes, so a check would read 8 GiB from the cache), 1,000,000 small
# copies whose files do not exist. Called by scripts/run-bench.sh with the build folder,
# inside a warm Wine and a display of its own.
set -uo pipefail
build="$(cd "$1" && pwd)"
probe="$build/bench_restart.exe"
program="${BENCH_PROGRAM:-$build/aogame.exe}"
rounds="${BENCH_RESTART_ROUNDS:-3}"
work="$(mktemp -d /tmp/aogame-bench-restart.XXXXXX)"
trap 'rm -rf "$work"' EXIT
win() { local path="${1//\//\\}"; printf 'Z:%s' "$path"; }
probe_run() { wine "$probe" "$@" </dev/null | tr -d '\r'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

mkdir -p "$work/empty" "$work/small" "$work/big/src" "$work/big/dst/src" "$work/million"
probe_run state 0 4096 "$(win "$work/empty")" 0 >/dev/null
probe_run files 100000 "$(win "$work/small")" >/dev/null
probe_run state 100000 4096 "$(win "$work/small")" 1 >/dev/null
head -c 1G /dev/urandom >"$work/big/src/b0"
for i in 1 2 3; do ln "$work/big/src/b0" "$work/big/src/b$i"; done
for i in 0 1 2 3; do ln "$work/big/src/b0" "$work/big/dst/src/b$i"; done
probe_run state 4 1073741824 "$(win "$work/big")" 1 >/dev/null
probe_run state 1000000 4096 "$(win "$work/million")" 0 >/dev/null
for case in empty small big million; do cp "$work/$case/init.dat" "$work/$case/pristine.dat"; done

declare -A answers=()
status=0
for ((round = 0; round < rounds; ++round)); do
    for case in empty small big million; do
        cp "$work/$case/pristine.dat" "$work/$case/init.dat"
        ms="$(probe_run run "$(win "$program")" "$(win "$work/$case")" | awk '$1 == "answer-ms" { print $2 }')"
        if [ -z "$ms" ]; then
            echo "  !! $case: no answer"
            status=1
            continue
        fi
        answers[$case]+="$ms "
    done
done
empty="$(median ${answers[empty]})"
echo "first start after a crash: from the start to the window's first answer (median of $rounds, less the start with none, $empty ms)"
for case in small big million; do
    label=""
    case $case in
    small) label="100,000 finished copies of 4 KiB, files there" ;;
    big) label="4 finished copies of 1 GiB (4 GiB), files there" ;;
    million) label="1,000,000 finished copies of 4 KiB, files gone" ;;
    esac
    m="$(median ${answers[$case]})"
    awk -v l="$label" -v m="$m" -v e="$empty" -v all="${answers[$case]}" \
        'BEGIN { printf "  %-50s %8.0f ms  (target < 1000 ms; rounds: %s)\n", l, m - e, all }'
done
exit $status
