#!/usr/bin/env bash
# End to end, as a user would: start aogame.exe in a folder of its own, type the destination,
# check "コピー", drag a file and a folder onto the window, press "実行", acknowledge the end
# message, drag one more file, close the window; then check the copies and init.dat.
# Usage: drop_run_close.sh BUILD_DIR AOGAME_EXE XDND_DROP
set -uo pipefail
build="$1"
program="$2"
xdnd="$3"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../../scripts/wine-env.sh" "$build"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/install-packages.sh installs it)"
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY (run through scripts/run-tests.sh)"

work="$BUILD_DIR/testwork/e2e/run.$$"
rm -rf "$work"
mkdir -p "$work/home" "$work/src/写真/sub" "$work/dest"
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
}
trap cleanup EXIT

head -c 100000 /dev/urandom >"$work/src/alpha.txt"
head -c 2000 /dev/urandom >"$work/src/写真/a.jpg"
head -c 300000 /dev/urandom >"$work/src/写真/sub/b.bin"
head -c 50 /dev/urandom >"$work/src/写真/Thumbs.db"
head -c 7000 /dev/urandom >"$work/src/later.txt"
dest="$(winepath -w "$work/dest" 2>/dev/null)"
later="$(winepath -w "$work/src/later.txt" 2>/dev/null)"

# The shown window (or box) of our program with this exact caption; empty after `seconds`.
find_window() {
    local caption="$1" seconds="$2" found=""
    for _ in $(seq 1 $((seconds * 10))); do
        found="$(xdotool search --all --onlyvisible --pid "$pid" --name "^${caption}\$" \
            2>/dev/null | head -n 1)"
        [ -n "$found" ] && break
        sleep 0.1
    done
    echo "$found"
}

cd "$work/home"
wine "$program" >"$work/wine.log" 2>&1 &
pid=$!

main="$(find_window "青亀" 30)"
[ -n "$main" ] || fail "the main window did not appear"
# The window may be found a moment before it can take the focus.
focused=""
for _ in $(seq 1 300); do
    xdotool windowfocus --sync "$main" 2>/dev/null && focused=1 && break
    sleep 0.1
done
[ -n "$focused" ] || fail "cannot focus the main window"
sleep 0.5

# Focus starts in the destination box; Tab goes on to the copy box.
xdotool type --delay 20 "$dest"
xdotool key --delay 100 Tab space
"$xdnd" drop "$main" "$work/src/alpha.txt" "$work/src/写真" || fail "the first drop was not taken"
# Nothing outside the program can see a drop end, and keys typed during its folder scan would
# be handled inside it; the drop takes milliseconds, so this bound only a hang could miss.
sleep 3

# Tab from the copy box to "実行".
xdotool key --delay 100 Tab space
box="$(find_window "糸冬　了" 30)"
[ -n "$box" ] || fail "no end message"
closed=""
for attempt in $(seq 0 299); do
    # A Return that reached the box before it had the focus is pressed again (Enter does
    # nothing on the main window).
    if [ $((attempt % 50)) -eq 0 ]; then
        xdotool windowfocus --sync "$box" 2>/dev/null
        xdotool key Return
    fi
    xdotool search --all --pid "$pid" --name "^糸冬　了\$" >/dev/null 2>&1 || { closed=1; break; }
    sleep 0.1
done
[ -n "$closed" ] || fail "the end message did not close"

# A plain file: its drop looks at no messages, and the close below arrives after it.
"$xdnd" drop "$main" "$work/src/later.txt" || fail "the second drop was not taken"
"$xdnd" close "$main"
for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after its close box"
wait "$pid"
pid=""

# The copies: the file by itself, the folder's files below its base name, no Thumbs.db, and the
# sources left in place (copy mode).
cmp -s "$work/src/alpha.txt" "$work/dest/alpha.txt" || fail "alpha.txt not copied"
cmp -s "$work/src/写真/a.jpg" "$work/dest/写真/a.jpg" || fail "写真/a.jpg not copied"
cmp -s "$work/src/写真/sub/b.bin" "$work/dest/写真/sub/b.bin" || fail "写真/sub/b.bin not copied"
[ ! -e "$work/dest/写真/Thumbs.db" ] || fail "Thumbs.db was copied"
[ ! -e "$work/dest/later.txt" ] || fail "later.txt was copied without a run"
[ -f "$work/src/写真/a.jpg" ] || fail "a copy removed its source"

# init.dat: the header with the typed destination, then later.txt as the one unfinished record.
python3 - "$work/home/init.dat" "$dest" "$later" <<'EOF' || fail "init.dat is not as expected"
import struct, sys
data = open(sys.argv[1], "rb").read()
dest = sys.argv[2].encode("cp932")
later = sys.argv[3].encode("cp932")

def text(field):
    assert b"\0" in field, "a string without its terminator"
    return field.split(b"\0", 1)[0]

assert len(data) == 1296 + 2316, f"{len(data)} bytes"
assert data[0:8] == b"no_name\0", data[0:8]
value, = struct.unpack_from("<i", data, 8)
count, = struct.unpack_from("<i", data, 1292)
assert value == 100 and count == 1, (value, count)
assert text(data[268:1292]) == dest, text(data[268:1292])
record = data[1296:]
assert text(record[0:1024]) == later, text(record[0:1024])
assert text(record[1024:1280]) == b"later.txt", text(record[1024:1280])
assert text(record[1280:2304]) == dest, text(record[1280:2304])
size, transferred, mode = struct.unpack_from("<iii", record, 2304)
assert (size, transferred, mode) == (7000, 0, 1), (size, transferred, mode)
EOF

rm -rf "$work"
echo "end to end: drop, run, close and init.dat as expected"
