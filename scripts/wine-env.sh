# Sourced by the other scripts: the private Wine prefixes and the settings every Wine call needs.
# $1 (or BUILD_DIR) is the build folder that holds them. `make run` has the run prefix to
# itself; the tests, the soak and the benchmarks run under the test prefix, a copy of it with
# a server of its own, so that ending their server never ends the user's program.
# Beside them, for the tests only, a 64-bit Windows (WINEARCH=win64), where our 32-bit program
# runs as a WOW64 process, as on most users' machines; AOGAME_WINEARCH=win64 picks it (the
# tests named win64.* run with it). It is not copied: no program of the user's runs there.
BUILD_DIR="$(cd "${1:-${BUILD_DIR:-build}}" && pwd)"
RUN_PREFIX32="$BUILD_DIR/wineprefix"
TEST_PREFIX32="$BUILD_DIR/wineprefix-test"
PREFIX64="$BUILD_DIR/wineprefix64"
if [ "${AOGAME_WINEARCH:-win32}" = win64 ]; then
    RUN_PREFIX="$PREFIX64"
    TEST_PREFIX="$PREFIX64"
    export WINEARCH=win64
else
    RUN_PREFIX="$RUN_PREFIX32"
    TEST_PREFIX="$TEST_PREFIX32"
    export WINEARCH=win32
fi
# A script that a test runs (inside with-wine.sh's session of this build folder, named after
# its 32-bit test prefix) stays with the session's servers.
if [ "${AOGAME_WINE_SESSION:-}" = "$TEST_PREFIX32" ]; then
    export WINEPREFIX="$TEST_PREFIX"
else
    export WINEPREFIX="$RUN_PREFIX"
fi
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
# Wine takes the ANSI code page (932) from this; the glibc locale must exist too.
export LC_ALL=ja_JP.UTF-8
