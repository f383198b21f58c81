// TransferRunProbe: poses a run state by hand, for tests and benchmarks of what the window
// does in each state (the one-second refresh, the close check) without a worker behind it,
// and reaches what only they need of a run: its cancel flag and its count of helpers.
#pragma once

#include <atomic>
#include <cstdint>

#include "transfer/run/transfer_run.h"

struct TransferRunProbe {
    static void Pose(TransferRun& run, bool running, int32_t index) {
        run.m_running.store(running ? 1 : 0);
        run.m_items.SetCursor(index);
    }
    // The flag every copy of the run watches (1 after Stop).
    static BOOL CancelFlag(TransferRun& run) { return std::atomic_ref<BOOL>(run.m_cancel).load(); }
    // How many helpers copy small files ahead of the worker from the next run on (0: the
    // worker alone). Set while no worker runs.
    static void SetHelpers(TransferRun& run, int helpers) { run.m_helpers = helpers; }
};
