#!/usr/bin/env bash
# with-wine.sh when Xvfb gives no display: it fails at once with a line that says so and
# Xvfb's own words, and runs nothing. An Xvfb that cannot start is a
# fault this machine cannot be made to have, so a stand-in on the PATH plays it: it writes an
# error and ends, as Xvfb does without a free display or a working installation.
# Usage: no_display_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir="$1"
build="$(cd "$2" && pwd)"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work="$build/testwork/scripts/no-display.$$"
rm -rf "$work"
mkdir -p "$work/bin"
trap 'rm -rf "$work"' EXIT
printf '#!/bin/sh\necho "(EE) no screens found" >&2\nexit 1\n' >"$work/bin/Xvfb"
chmod +x "$work/bin/Xvfb"

# Outside this test's own session, on a build folder of its own whose test prefix counts as
# made (the display is asked for before any Wine program runs).
mkdir -p "$work/build/wineprefix-test"
touch "$work/build/wineprefix-test/.prefix-ready"
output="$(env -u AOGAME_WINE_SESSION -u AOGAME_WINE_LOCK PATH="$work/bin:$PATH" \
    AOGAME_OWN_DISPLAY=1 bash "$source_dir/scripts/with-wine.sh" "$work/build" \
    touch "$work/ran" 2>&1)"
status=$?
[ "$status" -ne 0 ] || fail "with-wine.sh succeeded without a display"
[ ! -e "$work/ran" ] || fail "the command ran without a display"
grep -q "Xvfb gave no display" <<<"$output" || fail "no line about the display: $output"
grep -q "no screens found" <<<"$output" || fail "Xvfb's own words are not shown: $output"
echo "without a display: $output"
