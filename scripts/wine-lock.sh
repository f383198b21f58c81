# Sourced after wine-env.sh: take_test_lock makes this process the only test, soak or bench
# command of the build folder's test prefix, waiting (with a line saying so) while another
# holds it. The lock is the file's flock on descriptor AOGAME_LOCK_FD, so it goes with the
# process however that ends. A command started by the holder (soak's runs, say) finds it
# already held and goes on; what with-wine.sh starts does not get the descriptor, so that no
# server or program left running can hold up the next command.
take_test_lock() {
    local lock="$TEST_PREFIX32.lock"
    if [ "${AOGAME_WINE_LOCK:-}" = "$lock" ]; then
        # The holder's descriptor, or a stand-in when it is not known here.
        [ -n "${AOGAME_LOCK_FD:-}" ] || exec {AOGAME_LOCK_FD}</dev/null
        return 0
    fi
    exec {AOGAME_LOCK_FD}>>"$lock"
    if ! flock -n "$AOGAME_LOCK_FD"; then
        echo "waiting for another test, soak or bench command of $BUILD_DIR to end" \
            "($(head -n 1 "$lock" 2>/dev/null || echo "unknown"))" >&2
        flock "$AOGAME_LOCK_FD"
    fi
    echo "pid $$: ${AOGAME_LOCK_WHAT:-$0}" >"$lock"
    export AOGAME_WINE_LOCK="$lock" AOGAME_LOCK_FD
}
