#!/usr/bin/env bash
# The window's answers during a run of small copies onto a slow share: the tests' slow file
# system (tests/slow_fs) mounted in a fresh folder, 2,000 small files queued for it as a drop
# of their folder would queue them (bench_copy_run queue), then the real program run on that
# queue for a while and stopped (bench_slow_share run), with every metadata call of the share
# answering 0.05 s and then 0.2 s late. Prints the window's longest wait for an answer beside
# its target. Called by scripts/run-bench.sh with the build folder, inside a warm Wine and a
# display of its own; skips without root, /dev/fuse or the built file system.
set -uo pipefail
build="$(cd "$1" && pwd)"
files="${2:-2000}"
seconds="${3:-15}"
fs="$build/tests/slow_fs/slow_fs"
if [ ! -x "$fs" ] || [ ! -e /dev/fuse ] || [ "$(id -u)" != 0 ]; then
    echo "  (skipped: the slow file system needs root, /dev/fuse and fuse3)"
    exit 0
fi
work="$(mktemp -d /tmp/aogame-bench-slow.XXXXXX)"
mounted=""
cleanup() {
    echo 0 >"$work/control/delay_ms" 2>/dev/null
    [ -n "$mounted" ] && { fusermount3 -u "$work/share" 2>/dev/null || umount -l "$work/share"; }
    rm -rf "$work"
}
trap cleanup EXIT
windows_path() { local path="${1//\//\\}"; printf 'Z:%s' "$path"; }
mkdir -p "$work/backing" "$work/share" "$work/control" "$work/program" "$work/small"
"$fs" "$work/backing" "$work/share" "$work/control" || { echo "  !! cannot mount"; exit 1; }
mounted=yes
for ((i = 0; i < files; ++i)); do
    head -c $((1000 + i % 3000)) /dev/zero >"$work/small/f$i.dat"
done
status=0
for delay in 50 200; do
    rm -rf "$work/backing/"* "$work/program/"*
    echo 0 >"$work/control/delay_ms"
    declare -A got=()
    while read -r key value; do
        got[$key]="${value%$'\r'}"
    done < <(wine "$build/bench_copy_run.exe" queue "$(windows_path "$work/small")" \
        "$(windows_path "$work/share/dest")" "$(windows_path "$work/program")" </dev/null)
    [ "${got[items]:-}" = "$files" ] || { echo "  !! ${got[items]:-no} items queued"; exit 1; }
    echo "$delay" >"$work/control/delay_ms"
    while read -r key value; do
        value="${value%$'\r'}"
        got[$key]="$value"
        case "$key" in
        failed | '!!') echo "  !! $value"; status=1 ;;
        esac
    done < <(wine "$build/bench_slow_share.exe" run "$(windows_path "$build/aogame.exe")" \
        "$(windows_path "$work/program")" "$files" "$seconds" </dev/null)
    echo 0 >"$work/control/delay_ms"
    copied=$(find "$work/backing/dest" -type f 2>/dev/null | wc -l)
    awk -v delay="$delay" -v worst="${got[worst-ms]:--1}" -v asked="${got[questions]:-0}" \
        -v run="${got[run-ms]:--1}" -v copied="$copied" -v files="$files" 'BEGIN {
        printf "  %.2f s a metadata call: the window'"'"'s longest answer %6.3f s", delay / 1000, worst / 1000
        printf " over %d questions (target <= 0.3 s)%s\n", asked, (worst > 300 ? "  MISSED" : "")
        printf "    %d of %d files on the share after %.1f s, 「実行」 to the end box after 「中止」\n",
            copied, files, run / 1000
    }'
done
exit $status
