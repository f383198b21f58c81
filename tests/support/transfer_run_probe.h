// TransferRunProbe: poses a run state by hand, for tests and benchmarks of what the window
// does in each state (the one-second refresh, the close check) without a worker behind it.
#pragma once

#include <cstdint>

#include "transfer/run/transfer_run.h"

struct TransferRunProbe {
    static void Pose(TransferRun& run, bool running, int32_t index) {
        run.m_running.store(running ? 1 : 0);
        run.m_items.SetCursor(index);
    }
};
