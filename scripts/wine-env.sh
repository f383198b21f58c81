# Sourced by the other scripts: the private Wine prefixes and the settings every Wine call needs.
# $1 (or BUILD_DIR) is the build folder that holds them. `make run` has the run prefix to
# itself; the tests, the soak and the benchmarks run under the test prefix, a copy of it with
# a server of its own, so that ending their server never ends the user's program.
BUILD_DIR="$(cd "${1:-${BUILD_DIR:-build}}" && pwd)"
RUN_PREFIX="$BUILD_DIR/wineprefix"
TEST_PREFIX="$BUILD_DIR/wineprefix-test"
# A script that a test runs (inside with-wine.sh's session of this build folder) stays with
# the session's server.
if [ "${AOGAME_WINE_SESSION:-}" = "$TEST_PREFIX" ]; then
    export WINEPREFIX="$TEST_PREFIX"
else
    export WINEPREFIX="$RUN_PREFIX"
fi
export WINEARCH=win32
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
# Wine takes the ANSI code page (932) from this; the glibc locale must exist too.
export LC_ALL=ja_JP.UTF-8
