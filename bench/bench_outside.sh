#!/usr/bin/env bash
# The real program, measured from outside: the built aogame.exe, unmodified, is started on an
# init.dat of 100,000 and then 1,000,000 items (bench_million's fixture) in a folder of its
# own, and is watched only through its windows and its Linux process, as a user would see it:
#
# - load: from its start until its list view shows every row (bench_outside.exe polls the row
#   count with LVM_GETITEMCOUNT), less the start of the same program on an empty init.dat to
#   its window, against a plain sequential read of the file right before (target 3 x);
# - save: from WM_CLOSE to its main window until the process has ended and init.dat has been
#   replaced, less the close of the empty program, against a plain write-and-flush of as many
#   bytes while the program waits for its close (target 1.5 x); the saved file must then
#   equal the one made, byte for byte (cmp);
# - memory: the peak resident set (VmHWM) of the Wine process that runs aogame.exe, full
#   queue minus empty one, per item (target 300 bytes), read before the close and, as the
#   last value before the process ended, after it;
# - no message box may appear, from the start to the end.
#
# Every round runs the empty program right before the full one, so both meet the machine in
# the same state: Wine's start of a process alone varies by a few hundred ms from minute to
# minute. Called by scripts/run-bench.sh with the build folder, inside a warm Wine and a
# display of its own. A second argument makes it smaller (a number of items), for trying it.
set -uo pipefail
build="$(cd "$1" && pwd)"
items="${2:-1000000}"
rounds=5
probe="$build/bench_outside.exe"
work="$(mktemp -d /tmp/aogame-bench-outside.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/full" "$work/empty"  # the program's current folders: an init.dat in each

windows_path() { local path="${1//\//\\}"; printf 'Z:%s' "$path"; }
program="$(windows_path "$build/aogame.exe")"

status=0
fail() {
    echo "  !! $*"
    status=1
}

# The Linux process that runs our aogame.exe: Wine makes its command line the Windows path of
# the program; the prefix tells it from a program of another build folder. Zombies of earlier
# rounds have no command line left.
program_pid() {
    local found=() dir first
    for dir in /proc/[0-9]*; do
        IFS= read -r -d "" first 2>/dev/null <"$dir/cmdline" || continue
        [ "$first" = "$program" ] || continue
        grep -qzx "WINEPREFIX=$WINEPREFIX" "$dir/environ" 2>/dev/null || continue
        found+=("${dir#/proc/}")
    done
    [ ${#found[@]} -eq 1 ] && echo "${found[0]}"
}

# VmHWM of a process in kB into the variable named by $2; empty once the process has ended.
peak_kb() {
    local key value rest
    printf -v "$2" ''
    while read -r key value rest; do
        if [ "$key" = VmHWM: ]; then
            printf -v "$2" '%s' "$value"
            return
        fi
    done 2>/dev/null <"/proc/$1/status"
}

# Differences of two lists of figures, element by element.
differences() {
    local -n from=$1 less=$2
    local i
    for i in "${!from[@]}"; do awk -v a="${from[$i]}" -v b="${less[$i]}" 'BEGIN {print a - b}'; done
}

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print NR ? v[int((NR + 1) / 2)] : -1}'; }
largest() { printf '%s\n' "$@" | sort -g | tail -n 1; }

# A big write here can be slowed by the one before it for some seconds after that one's
# flush (the kernel and the virtual disk still at work on it): each of the two writes
# compared, the plain one and the save, starts after the same quiet time, scaled to their
# size (10 s for 2.3 GB).
quiet_since=$EPOCHREALTIME
wait_quiet() {
    sleep "$(awk -v since="$quiet_since" -v now="$EPOCHREALTIME" -v n="$1" 'BEGIN {
        quiet = n / 100000 < 1 ? 1 : n / 100000; left = quiet - (now - since); print (left > 0 ? left : 0)
    }')"
}

# A figure of the probe's other commands: `probe_figure KEY ARGS...`.
probe_figure() {
    local key=$1
    shift
    wine "$probe" "$@" | tr -d '\r' | awk -v key="$key" '$1 == key {print $2}'
}

# One start of the program in the folder $1, whose init.dat holds $2 items; with a third
# argument, the plain write-and-flush of as many bytes runs while the program waits, right
# before its close. Sets window_ms, load_ms, close_ms, write_ms, peak_before_kb and
# peak_after_kb; false when anything went wrong.
run_program() {
    local folder=$1 count=$2 plain=${3:-} key value pid
    declare -A got=()
    coproc PROBE { wine "$probe" run "$program" "$(windows_path "$folder")" "$count" 2>&1; }
    local probe_pid=$PROBE_PID
    exec {from_probe}<&"${PROBE[0]}" {to_probe}>&"${PROBE[1]}"
    while read -r key value <&"$from_probe"; do
        value="${value%$'\r'}"  # a Windows console ends its lines with CR LF
        got[$key]="$value"
        case "$key" in
        failed | '!!') echo "  !! $value" ;;
        ready) break ;;
        esac
    done
    peak_before_kb=""
    peak_after_kb=""
    if [ -n "${got[ready]:-}" ]; then
        # The first paint and the first one-second refresh are in before memory is read.
        sleep 1.5
        pid=$(program_pid)
        if [ -n "$pid" ]; then
            peak_kb "$pid" peak_before_kb
        else
            echo "  !! the Linux process of $program was not found (or not just one)"
        fi
        write_ms=""
        if [ -n "$plain" ]; then
            # Each of the two writes compared goes into memory that a file of its size has
            # just given back: this machine hands memory that stays free for a few seconds
            # back to its host, and the next write to take it pays for having it back (about
            # 4 s on 2.3 GB, on whichever write found none freed just before it). The first
            # file is written untimed; the plain one is deleted right before the close.
            probe_figure write-ms write "$count" "$(windows_path "$plain.given-back")" >/dev/null
            quiet_since=$EPOCHREALTIME
            wait_quiet "$count"
            rm -f "$plain.given-back"
            write_ms=$(probe_figure write-ms write "$count" "$(windows_path "$plain")")
            quiet_since=$EPOCHREALTIME
            wait_quiet "$count"
            rm -f "$plain"
        fi
        echo close >&"$to_probe"
        # The peak after the close: the last one read before the process ended.
        local now="$peak_before_kb"
        while [ -n "$pid" ] && [ -n "$now" ]; do
            peak_after_kb="$now"
            sleep 0.02
            peak_kb "$pid" now
        done
        while read -r key value <&"$from_probe"; do
            [ -n "$plain" ] && quiet_since=$EPOCHREALTIME  # the save's end
            value="${value%$'\r'}"
            got[$key]="$value"
            case "$key" in
            failed | '!!') echo "  !! $value" ;;
            esac
        done
    fi
    exec {from_probe}<&- {to_probe}>&-
    wait "$probe_pid"
    local probe_status=$?
    window_ms="${got[window-ms]:-}"
    load_ms="${got[loaded-ms]:-}"
    close_ms="${got[closed-ms]:-}"
    local ok=0
    [ "$probe_status" -eq 0 ] || ok=1
    [ "${got[rows]:-}" = "$count" ] || { echo "  !! ${got[rows]:-no} rows in the list, not $count"; ok=1; }
    [ "${got[load-boxes]:-0}" = 0 ] || { echo "  !! ${got[load-boxes]} message boxes during the load"; ok=1; }
    [ "${got[close-boxes]:-0}" = 0 ] || { echo "  !! ${got[close-boxes]} message boxes during the close"; ok=1; }
    [ "${got[replaced]:-}" = yes ] || { echo "  !! init.dat was not replaced by the close"; ok=1; }
    [ -n "$peak_before_kb" ] && [ -n "$peak_after_kb" ] || ok=1
    return $ok
}

# Compares the init.dat the program saved in folder $1 with the file it was made from, $2,
# of $3 records; prints the first difference, or "identical" when asked with a 4th argument.
check_saved() {
    local saved="$1/init.dat" made=$2 count=$3 difference size byte
    if difference=$(LC_ALL=C cmp "$saved" "$made" 2>&1); then
        [ $# -gt 3 ] && echo "  saved file: identical to the one made ($count records, byte for byte)"
        return 0
    fi
    size=$(stat -c %s "$saved" 2>/dev/null || echo 0)
    echo "  !! saved file NOT identical: $difference"
    echo "  !! it holds $(((size - 1296) / 2316)) whole records after the header, of $count made;" \
        "its header's count is $(od -An -t d4 -j 1292 -N 4 "$saved" 2>/dev/null | tr -d ' ')"
    byte=$(sed -n 's/.*differ: [^0-9]*\([0-9]*\),.*/\1/p' <<<"$difference")
    if [ -n "$byte" ] && [ "$byte" -le 1296 ]; then
        echo "  !! the first difference is in the header, at its byte $((byte - 1))"
    elif [ -n "$byte" ]; then
        echo "  !! the first difference is in record $(((byte - 1 - 1296) / 2316))," \
            "at its byte $(((byte - 1 - 1296) % 2316))"
    fi
    return 1
}

# Makes the init.dat of $2 items in folder $1, and beside it the copy its save is compared with.
make_state() {
    wine "$probe" make "$2" "$(windows_path "$1.dat")" && cp "$1.dat" "$1/init.dat"
}

echo "the real aogame.exe, started by bench_outside.exe and watched from outside: its rows polled"
echo "every 10 ms (the load's resolution), the end of its process waited for (the save's), memory"
echo "as VmHWM of its Wine process; in every round the same program on an empty init.dat first"

make_state "$work/empty" 0 || fail "could not write an empty init.dat"
for count in 100000 "$items"; do
    awk -v n="$count" 'BEGIN {
        printf "init.dat of %d items (%.2f GB)%s\n", n, (1296 + n * 2316) / 1e9,
            n < 1000000 ? ", for comparison: the load and save targets are for 1,000,000" : ""
    }'
    if ! make_state "$work/full" "$count"; then
        fail "could not write the state file"
        break
    fi
    sync  # on the disk before anything is timed, so no write-back of them runs under the figures
    quiet_since=$EPOCHREALTIME
    for list in e_window e_load e_close e_before e_after window load close before after \
        plain_reads plain_writes; do
        declare -a "$list=()"
    done
    whole=yes
    for ((round = 0; round < rounds; ++round)); do
        if ! run_program "$work/empty" 0 || ! check_saved "$work/empty" "$work/empty.dat" 0; then
            fail "round $((round + 1)): the empty program failed"
            whole=no
            break
        fi
        e_window+=("$window_ms") e_load+=("$load_ms") e_close+=("$close_ms")
        e_before+=("$peak_before_kb") e_after+=("$peak_after_kb")

        # The baselines right beside what they are set against: the read before the start,
        # the write (kept until the save has ended) before the close.
        read_ms=$(probe_figure read-ms read "$(windows_path "$work/full/init.dat")")
        run_program "$work/full" "$count" "$work/plain.dat"
        ran=$?
        rm -f "$work/plain.dat"
        if [ $ran -ne 0 ]; then
            check_saved "$work/full" "$work/full.dat" "$count"
            fail "round $((round + 1)) failed"
            whole=no
            break
        fi
        window+=("$window_ms") load+=("$load_ms") close+=("$close_ms")
        before+=("$peak_before_kb") after+=("$peak_after_kb")
        plain_reads+=("${read_ms:--1}") plain_writes+=("${write_ms:--1}")
        if ! check_saved "$work/full" "$work/full.dat" "$count"; then
            fail "the save did not write back what was loaded"
            whole=no
            break  # init.dat is no longer the file made: no more rounds on it
        fi
    done
    if [ ${#load[@]} -gt 0 ]; then
        [ "$whole" = yes ] && check_saved "$work/full" "$work/full.dat" "$count" --say
        mapfile -t start_up < <(differences load e_load)
        mapfile -t set_up < <(differences load window)
        mapfile -t e_set_up < <(differences e_load e_window)
        mapfile -t shut_down < <(differences close e_close)
        awk -v n="$count" -v rounds="${#load[@]}" -v whole="$whole" \
            -v loadMs="$(median "${load[@]}")" -v emptyLoadMs="$(median "${e_load[@]}")" \
            -v lessEmptyMs="$(median "${start_up[@]}")" -v plainRead="$(median "${plain_reads[@]}")" \
            -v setUpMs="$(median "${set_up[@]}")" -v emptySetUpMs="$(median "${e_set_up[@]}")" \
            -v closeMs="$(median "${close[@]}")" -v emptyCloseMs="$(median "${e_close[@]}")" \
            -v closeLessEmptyMs="$(median "${shut_down[@]}")" -v plainWrite="$(median "${plain_writes[@]}")" \
            -v before="$(largest "${before[@]}")" -v emptyBefore="$(largest "${e_before[@]}")" \
            -v after="$(largest "${after[@]}")" -v emptyAfter="$(largest "${e_after[@]}")" \
            -v each="from its start ${load[*]} (empty ${e_load[*]}), from WM_CLOSE ${close[*]} (empty ${e_close[*]}), plain read ${plain_reads[*]}, plain write ${plain_writes[*]} ms" '
        function ratio(what, ours, plain, target,    r) {
            r = plain > 0 ? ours / plain : 0
            printf "  %-40s %9.0f ms vs %9.0f ms plain: %5.2f x (target <= %.1f x)%s\n", what, ours,
                plain, r, target, (plain > 0 && r <= target) ? "" : "  MISSED"
        }
        function memory(when, queued, empty,    perItem) {
            perItem = (queued - empty) * 1024 / n
            printf "  peak resident %-19s empty %7.1f MB  queued %7.1f MB  per item %5.0f bytes (target <= 300)%s\n",
                when, empty / 1024, queued / 1024, perItem, perItem <= 300 ? "" : "  MISSED"
        }
        BEGIN {
            if (whole == "yes") printf "  load: %d rows in the list, no message box from the start to the end\n", n
            ratio("load (start to every row, less empty)", lessEmptyMs, plainRead, 3.0)
            printf "    (%.0f ms from its start, less the empty program'"'"'s %.0f ms to its window; plain: a\n", loadMs, emptyLoadMs
            printf "    ReadFile loop under Wine. From its window'"'"'s creation instead, without Wine'"'"'s start of\n"
            printf "    the process: %.0f ms less %.0f ms, %.2f x)\n", setUpMs, emptySetUpMs,
                (plainRead > 0 ? (setUpMs - emptySetUpMs) / plainRead : 0)
            ratio("save (close to its end, less empty)", closeLessEmptyMs, plainWrite, 1.5)
            printf "    (%.0f ms from WM_CLOSE, less the empty program'"'"'s %.0f ms, of which about 2 s is the\n", closeMs, emptyCloseMs
            printf "    process waiting on the X server once its file is in place: Wine'"'"'s X11 driver. Plain:\n"
            printf "    WriteFile and FlushFileBuffers)\n"
            memory("before the close", before, emptyBefore)
            memory("after the close", after, emptyAfter)
            printf "  (medians of %d rounds, of the differences to the empty program in each; memory the\n", rounds
            printf "  largest; each round: %s)\n", each
        }'
    fi
    [ "$count" = "$items" ] && break
done
exit $status
