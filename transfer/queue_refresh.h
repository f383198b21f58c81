// QueueRefresh: what the one-second refresh remembers between ticks, so that a tick looks only
// at the rows that can have changed since the last one. During a run only the item the worker
// holds changes: the worker walks forward and never comes back in that run, and its item
// stands at the run's index (a removal moves both), so a row before the index that has been
// refreshed once keeps showing its final values. The progress
// totals are kept the same way: the rows looked at and the rows appended since the last tick
// are counted again, the others keep what was counted for them; with no worker about, only
// appended rows are counted. A new run or a removal (rows move) looks at every row again.
#pragma once

#include <cstdint>

#include "transfer/queue_view.h"

class QueueRefresh {
public:
    // During run `run` (TransferRun::Starts tells runs apart) with the worker at `index`:
    // rows 0..index, never past the last row, show their current values.
    void RefreshRunRows(QueueView& view, uint32_t run, int32_t index);
    // Every row shows its current values (the end of a run).
    void RefreshAllRows(QueueView& view);
    // Sets the progress bar from the totals of the whole list; once every tick, after the rows.
    // `run` and `workerActive` (TransferRun::Starts, WorkerActive) tell whether a worker can
    // have written to any item since the last tick.
    void ShowTotals(QueueView& view, uint32_t run, bool workerActive);

private:
    // Counts rows first..count-1 into the totals as they stand now.
    void CountFrom(QueueView& view, int first);
    // Replaces row `index`'s part of the done total by its current transferred count.
    void Recount(QueueView& view, int index);

    int m_settled = 0;       // rows [0, m_settled) show their final values for this run
    uint32_t m_run = 0;      // the run of the last run tick
    int32_t m_index = 0;     // its index at that tick
    bool m_inRun = false;    // the last tick was a tick of run m_run
    bool m_runTick = false;  // this tick refreshed run rows
    bool m_recounted = false;  // this tick kept the counted rows' totals up to date
    bool m_stillLast = false;  // the last tick was outside a run, with no worker active
    uint32_t m_runAtLastTick = 0;  // the runs started by the last tick
    uint32_t m_removals = 0;   // the list's removals at the last tick

    bool m_counted = false;  // the totals hold rows [0, m_countedRows)
    int m_countedRows = 0;
    uint32_t m_total = 0;    // sums wrap as 32-bit numbers do, as in ComputeTotals
    uint32_t m_done = 0;
};
