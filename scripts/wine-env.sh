# Sourced by the other scripts: the private Wine prefix and the settings every Wine call needs.
# $1 (or BUILD_DIR) is the build folder that holds the prefix.
BUILD_DIR="$(cd "${1:-${BUILD_DIR:-build}}" && pwd)"
export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEARCH=win32
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
# Wine takes the ANSI code page (932) from this; the glibc locale must exist too.
export LC_ALL=ja_JP.UTF-8
