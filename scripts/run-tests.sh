#!/usr/bin/env bash
# Runs every test under Wine (code page 932) and Xvfb; ends with ctest's summary.
set -uo pipefail
# Usage: run-tests.sh BUILD_DIR JOBS [more ctest arguments, e.g. -R Transfer]
build="${1:-build}"
jobs="${2:-4}"
shift 2 2>/dev/null || shift $#
export AOGAME_LOCK_WHAT="ctest${*:+ $*}"
AOGAME_OWN_DISPLAY=1 exec bash "$(dirname "$0")/with-wine.sh" "$build" \
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 180 "$@"
