# Sourced by the benchmarks whose figures rest on many calls to the Wine server. On a virtual
# machine whose idle processors halt, waking the server on another processor for a call can
# cost more than the call's work, and that cost varies with the host's load from minute to
# minute; with the server and the timed process on one processor, a call is a switch between
# two threads, and the figure is the program's own work. `on` is the prefix for every timed
# process; pin_wine and unpin_wine restart the warm Wine server accordingly.
cpu=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')
on=()
restart_wine() {
    wineserver -k 2>/dev/null || true
    "${on[@]}" wineserver -p
    "${on[@]}" wine cmd /c exit </dev/null >/dev/null 2>&1
}
pin_wine() { on=(taskset -c "$cpu"); restart_wine; }
unpin_wine() { on=(); restart_wine; }
