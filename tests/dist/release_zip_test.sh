#!/usr/bin/env bash
# Packs the release twice into fresh folders and checks the zip: its name carries the version,
# it holds exactly the built program and the read-me, the read-me is CP932 with CRLF line
# ends, Japanese first, and tells about init.dat; both packings are the same bytes.
# Usage: release_zip_test.sh SOURCE_DIR BUILD_DIR AOGAME_EXE VERSION
set -uo pipefail
source_dir="$1"
build="$2"
program="$3"
version="$4"

work="$build/testwork/dist/run.$$"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

for attempt in first second; do
    python3 "$source_dir/scripts/make-dist.py" "$build" "$work/$attempt" >/dev/null ||
        { echo "FAIL: make-dist.py failed" >&2; exit 1; }
done
name="aogame-$version-win32.zip"
cmp -s "$work/first/$name" "$work/second/$name" ||
    { echo "FAIL: two packings of the same build differ" >&2; exit 1; }

python3 - "$work/first/$name" "$program" "$version" <<'PY' || exit 1
import sys
import zipfile

path, program, version = sys.argv[1:4]
failures = []

def check(condition, message):
    if not condition:
        failures.append(message)

with zipfile.ZipFile(path) as archive:
    infos = archive.infolist()
    check([i.filename for i in infos] == ["aogame.exe", "readme.txt"],
          f"entries {[i.filename for i in infos]}")
    modes = {"aogame.exe": 0o100755, "readme.txt": 0o100644}
    for info in infos:
        check(info.date_time == infos[0].date_time, f"{info.filename}: its own time stamp")
        check(info.external_attr >> 16 == modes.get(info.filename),
              f"{info.filename}: permissions {oct(info.external_attr >> 16)}")
    with open(program, "rb") as built:
        check(archive.read("aogame.exe") == built.read(), "aogame.exe is not the built program")
    raw = archive.read("readme.txt")

try:
    text = raw.decode("cp932")
except UnicodeDecodeError as error:
    failures.append(f"readme.txt is not CP932: {error}")
    text = ""
check(b"\n" not in raw.replace(b"\r\n", b""), "readme.txt has a line end other than CRLF")
check(b"\r" not in raw.replace(b"\r\n", b""), "readme.txt has a lone CR")
check("init.dat" in text, "readme.txt does not mention init.dat")
check(f"Version {version}" in text.splitlines()[0] if text else False,
      "the first line does not name the version")
japanese = min((text.find(c) for c in "転送使" if c in text), default=-1)
english = text.find("How to use")
check(0 <= japanese < english, "the Japanese part does not come before the English one")
check("インストール" in text and "installation" in text.lower(),
      "readme.txt does not say that nothing is installed")

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
PY
echo "release zip: contents as expected, the same bytes twice"
