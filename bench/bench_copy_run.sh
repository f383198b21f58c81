#!/usr/bin/env bash
# A real folder of this system (/usr/share/doc, or the folder given) copied by the real
# program: its queue written as init.dat (one copy item per file, as a drop of the folder
# gives), the built aogame.exe started on it, 「実行」 pressed and the end box waited for,
# all from outside by bench_copy_run.exe. Then every file is compared with a `cp -rL` of the
# same tree, timed beside it. Called by scripts/run-bench.sh with the build folder, inside a
# warm Wine and a display of its own. The program and its server are not pinned: a user's
# run is not.
set -uo pipefail
build="$(cd "$1" && pwd)"
tree="$(cd "${2:-/usr/share/doc}" && pwd -P)"
probe="$build/bench_copy_run.exe"
work="$(mktemp -d /tmp/aogame-bench-copy.XXXXXX)"
trap 'rm -rf "$work"' EXIT
windows_path() { local path="${1//\//\\}"; printf 'Z:%s' "$path"; }
base="$(basename "$tree")"
mkdir "$work/program" "$work/dest"

seconds_since() { awk -v from="$1" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.2f", to - from }'; }
status=0

cp -rL "$tree" "$work/warm" 2>/dev/null  # both copies below find the tree in the cache
rm -rf "$work/warm"
sync
start=$EPOCHREALTIME
cp -rL "$tree" "$work/reference" 2>"$work/cp.err"
cp_seconds=$(seconds_since "$start")
sync

declare -A got=()
twins=()  # names of files left out as case twins, as the queue names them (code page 932)
while read -r key value; do
    value="${value%$'\r'}"
    if [ "$key" = twin ]; then
        twins+=("$value")
    else
        got[$key]="$value"
    fi
done < <(wine "$probe" queue "$(windows_path "$tree")" "$(windows_path "$work/dest")" \
    "$(windows_path "$work/program")" </dev/null)
[ -n "${got[items]:-}" ] || { echo "  !! the queue could not be written: ${got[failed]:-}"; exit 1; }
items=${got[items]}
echo "copy of $tree: $items files queued ($(awk -v b="${got[bytes]}" 'BEGIN { printf "%.1f MB", b / 1048576 }'));" \
    "${got[skipped]} left out that cannot be opened, ${got[twins]:-0} as case twins of queued files"
sync

while read -r key value; do
    value="${value%$'\r'}"
    got[$key]="$value"
    case "$key" in
    failed | '!!') echo "  !! $value" ;;
    esac
done < <(wine "$probe" run "$(windows_path "$build/aogame.exe")" "$(windows_path "$work/program")" \
    "$items" </dev/null)
[ "${got[rows]:-}" = "$items" ] || { echo "  !! ${got[rows]:-no} rows in the list, not $items"; status=1; }
[ "${got[end-box]:-}" = yes ] || { echo "  !! the run showed no end box"; status=1; }
[ "${got[run-boxes]:-0}" = 0 ] || { echo "  !! ${got[run-boxes]} message boxes during the run"; status=1; }

# Every file compared: the program's copy against cp's, both of the same tree, less the twins
# the queue left out, as a drop leaves them out.
for twin in "${twins[@]}"; do
    relative="$(printf '%s' "${twin#"$base"\\}" | iconv -f CP932 -t UTF-8)"
    rm -f "$work/reference/${relative//\\//}"
done
ours="$work/dest/$base"
reference_files=$(find "$work/reference" -type f | wc -l)
our_files=$(find "$ours" -type f 2>/dev/null | wc -l)
LC_ALL=C diff -rq "$work/reference" "$ours" >"$work/diff.out" 2>&1
differ=$(grep -c ' differ$' "$work/diff.out")
missing=$(grep -Fc "Only in $work/reference" "$work/diff.out")
extra=$(grep -Fc "Only in $ours" "$work/diff.out")
echo "  files: $reference_files copied by cp -rL (less the twins), $our_files by the program; $differ differ," \
    "$missing entries missing, $extra more"
[ "$differ" -eq 0 ] && [ "$missing" -eq 0 ] && [ "$extra" -eq 0 ] || {
    head -n 5 "$work/diff.out" | sed 's/^/  !! /'
    status=1
}
awk -v ours="${got[run-ms]:--1}" -v cp="$cp_seconds" 'BEGIN {
    printf "  the program'"'"'s run %8.2f s   cp -rL %8.2f s   (run / cp %.2f; from 「実行」 to the end box,\n",
        ours / 1000, cp, (cp > 0 ? ours / 1000 / cp : 0)
    printf "  which comes with the next one-second refresh)\n"
}'
[ -s "$work/cp.err" ] && echo "  (cp -rL: $(wc -l <"$work/cp.err") entries it could not copy, such as links that lead nowhere)"
exit $status
