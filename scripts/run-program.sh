#!/usr/bin/env bash
# Starts the program under Wine in a working folder of its own (it keeps init.dat there).
set -euo pipefail
build="${1:-build}"
. "$(dirname "$0")/wine-env.sh" "$build"
work="$BUILD_DIR/run"
mkdir -p "$work"
cd "$work"
if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: starting the program on a virtual display (xvfb-run)" >&2
    exec xvfb-run -a wine "$BUILD_DIR/aogame.exe"
fi
exec wine "$BUILD_DIR/aogame.exe"
