#!/usr/bin/env bash
# Runs the whole suite (or the ctest selection given) several times in a row and lists, at
# the end, every test that failed in any run with the number of runs it failed in. Exits
# non-zero when any test failed.
# Usage: soak.sh BUILD_DIR JOBS RUNS [more ctest arguments]
set -uo pipefail
build="${1:-build}"
jobs="${2:-4}"
runs="${3:-5}"
shift 3 2>/dev/null || shift $#
here="$(cd "$(dirname "$0")" && pwd)"
# The lock for the whole soak, so no other test command comes in between its runs.
. "$here/wine-env.sh" "$build"
. "$here/wine-lock.sh"
AOGAME_LOCK_WHAT="soak of $runs runs" take_test_lock

# The power-cut tests make 50 seeded random cuts per run here, a few in a plain test run.
export AOGAME_POWER_CUTS="${AOGAME_POWER_CUTS:-50}"

failures="$(mktemp)"
trap 'rm -f "$failures"' EXIT
failed_runs=0
for run in $(seq 1 "$runs"); do
    echo "== soak run $run of $runs"
    log="$build/Testing/Temporary/LastTestsFailed.log"
    rm -f "$log"
    bash "$here/run-tests.sh" "$build" "$jobs" "$@" >"$build/soak-run-$run.log" 2>&1
    status=$?
    # ctest's summary; a list of skipped tests may follow it.
    grep -E '^[0-9]+% tests passed|^Total Test time' "$build/soak-run-$run.log" || true
    if [ -f "$log" ]; then
        # Lines read "NUMBER:NAME".
        cut -d: -f2- "$log" >>"$failures"
    fi
    if [ "$status" -ne 0 ]; then
        failed_runs=$((failed_runs + 1))
        [ -s "$log" ] || echo "run $run failed without a failed test (see $build/soak-run-$run.log)" |
            tee -a "$failures"
    fi
done

echo
if [ ! -s "$failures" ] && [ "$failed_runs" -eq 0 ]; then
    echo "soak: $runs runs, no test failed"
    exit 0
fi
echo "soak: $failed_runs of $runs runs failed; failures per test (logs: $build/soak-run-*.log):"
sort "$failures" | uniq -c | sort -rn
exit 1
