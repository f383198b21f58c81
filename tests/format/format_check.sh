#!/usr/bin/env bash
# Fails naming every tracked source that clang-format would change.
# Usage: format_check.sh SOURCE_DIR
set -uo pipefail
src="${1:?source folder}"
cd "$src" || exit 2
command -v clang-format >/dev/null || { echo "clang-format is not installed"; exit 2; }
mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h' 2>/dev/null ||
                     find . -path ./build -prune -o \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print)
[ ${#files[@]} -gt 0 ] || { echo "no sources found under $src"; exit 2; }
drifted=()
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    clang-format --style=file "$f" | cmp -s - "$f" || drifted+=("$f")
done
if [ ${#drifted[@]} -gt 0 ]; then
    echo "out of format (run: clang-format -i FILE):"
    printf '  %s\n' "${drifted[@]}"
    clang-format --style=file "${drifted[0]}" | diff -u "${drifted[0]}" - | head -n 20
    exit 1
fi
echo "${#files[@]} sources in format"
