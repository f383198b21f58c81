#!/usr/bin/env bash
# Fails naming every include that goes the wrong way between the rooms of transfer/: the one
# copy (copy/) knows neither the queue nor the run, the queue knows neither the copy nor the
# run. The libraries hold the rule too, but only for what links; this holds it for headers.
# Usage: layer_check.sh SOURCE_DIR
set -uo pipefail
src="${1:?source folder}"
cd "$src" || exit 2
status=0
check() { # ROOM FORBIDDEN...
    local room="$1" hits
    shift
    [ -d "transfer/$room" ] || { echo "no transfer/$room under $src"; status=2; return; }
    for other in "$@"; do
        hits="$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"transfer/$other/" "transfer/$room")"
        if [ -n "$hits" ]; then
            echo "transfer/$room must not include transfer/$other:"
            echo "$hits" | sed 's/^/  /'
            status=1
        fi
    done
}
check copy queue run
check queue run copy
[ $status -eq 0 ] && echo "transfer/copy and transfer/queue include no room above or beside them"
exit $status
