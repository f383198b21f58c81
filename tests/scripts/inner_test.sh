#!/usr/bin/env bash
# The short test that side_by_side_test.sh runs in its own build folder through the scripts:
# it must run under that folder's test prefix, not the run prefix; while the file "hold" is
# there it says so ("held") and waits, so that the caller can start a second command meanwhile.
# Usage: inner_test.sh FOLDER WINDOWS_TEST_EXE
set -uo pipefail
folder="$1"
tests="$2"
if [ "${WINEPREFIX:-}" != "$folder/wineprefix-test" ]; then
    echo "FAIL: runs under ${WINEPREFIX:-no prefix}, not $folder/wineprefix-test" >&2
    exit 1
fi
if [ -e "$folder/hold" ]; then
    touch "$folder/held"
    for _ in $(seq 1 1200); do
        [ -e "$folder/hold" ] || break
        sleep 0.1
    done
fi
wine "$tests" --gtest_filter='ScopedHandlesTest.*' </dev/null
