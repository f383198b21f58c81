#!/usr/bin/env bash
# The scripts end only what they started: in a build folder of its own (so that this test,
# run by `make test`, never waits for its own caller's lock nor ends its caller's server),
# start the program in the run prefix as `make run` does; with it open, run a short test
# command through the scripts and, while that one runs, a second one in the same folder,
# which must say that it waits; both pass; the program still answers and ends by its own
# close, saving its state. A command run inside this test's own session shares it.
# Usage: side_by_side_test.sh SOURCE_DIR BUILD_DIR AOGAME_EXE WINDOW_PROBE WINDOWS_TEST_EXE
set -uo pipefail
source_dir="$1"
build="$(cd "$2" && pwd)"
program="$(realpath "$3")"
probe="$(realpath "$4")"
tests="$(realpath "$5")"
scripts="$source_dir/scripts"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Waits up to a minute (only a hang uses it up) for a command to succeed.
wait_for() {
    for _ in $(seq 1 600); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Kept between runs: its prefixes are copies of this build's, made once.
folder="$build/testwork/scripts/build"
mkdir -p "$folder/run" "$folder/testwork"
if [ ! -f "$folder/wineprefix/.prefix-ready" ]; then
    rm -rf "$folder/wineprefix" "$folder/wineprefix.copying"
    cp -a "$build/wineprefix" "$folder/wineprefix.copying" &&
        mv "$folder/wineprefix.copying" "$folder/wineprefix" || fail "cannot copy the run prefix"
fi
ln -sf "$program" "$folder/aogame.exe"
rm -f "$folder/run/init.dat" "$folder/hold" "$folder/held" "$folder"/*.log
cat >"$folder/CTestTestfile.cmake" <<CTEST
add_test(Short.UnderItsOwnServer "bash" "$source_dir/tests/scripts/inner_test.sh" "$folder" "$tests")
set_tests_properties(Short.UnderItsOwnServer PROPERTIES WORKING_DIRECTORY "$folder/testwork" TIMEOUT 150)
CTEST

program_pid=""
cleanup() {
    rm -f "$folder/hold"
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null  # only the program this test started
        wait "$program_pid" 2>/dev/null
    fi
}
trap cleanup EXIT
probe() { (. "$scripts/wine-env.sh" "$folder" && wine "$probe" "$@" </dev/null); }

bash "$scripts/run-program.sh" "$folder" </dev/null >"$folder/program.log" 2>&1 &
program_pid=$!
probe answers || fail "the program did not come up"

# The first command holds its session until told; the second starts meanwhile.
touch "$folder/hold"
bash "$scripts/run-tests.sh" "$folder" 1 </dev/null >"$folder/first.log" 2>&1 &
first=$!
wait_for test -e "$folder/held" || fail "the first test command did not start its test"
bash "$scripts/run-tests.sh" "$folder" 1 </dev/null >"$folder/second.log" 2>&1 &
second=$!
wait_for grep -q "waiting for another test, soak or bench command" "$folder/second.log" ||
    fail "the second test command did not say that it waits"
rm -f "$folder/hold"
wait "$first"
first_status=$?
wait "$second"
second_status=$?
for run in first second; do
    grep -q "100% tests passed" "$folder/$run.log" || { cat "$folder/$run.log" >&2; fail "the $run command failed"; }
done
[ "$first_status" -eq 0 ] && [ "$second_status" -eq 0 ] || fail "a test command failed"

kill -0 "$program_pid" 2>/dev/null || fail "the program was ended by a test command"
answer="$(probe answers)" || fail "the program does not answer after the test commands"
echo "the program after both test commands: $answer"
probe close || fail "cannot close the program"
wait "$program_pid"
status=$?
program_pid=""
[ "$status" -eq 0 ] || { cat "$folder/program.log" >&2; fail "the program ended with status $status"; }
[ -f "$folder/run/init.dat" ] || fail "the program's close saved no init.dat"
# The run prefix's server ends by itself a moment after its last program: nothing is left.
(. "$scripts/wine-env.sh" "$folder" && wineserver -w)

# A command run inside this build folder's session (as this test is, under `make test`)
# shares that session: no lock to wait for, no server of its own to end.
if [ "${AOGAME_WINE_SESSION:-}" = "$build/wineprefix-test" ]; then
    inner="$(bash "$scripts/with-wine.sh" "$build" bash -c 'echo "$WINEPREFIX"')" ||
        fail "a command inside the session failed"
    [ "$inner" = "$build/wineprefix-test" ] || fail "a command inside the session ran under $inner"
fi
echo "side by side: the program outlived two test commands, which waited for each other"
