#include "transfer/queue_refresh.h"

#include <algorithm>

namespace {

uint32_t Thousands(int32_t bytes) { return static_cast<uint32_t>(bytes / 1000); }

}  // namespace

void QueueRefresh::RefreshRunRows(QueueView& view, uint32_t run, int32_t index) {
    const uint32_t removals = view.items.Removals();
    // A worker only moves forward: an index that went back is another run's (or a removal's).
    const bool sameRun = m_inRun && run == m_run && index >= m_index;
    const bool moved = removals != m_removals;
    if (!sameRun || moved) {
        m_settled = 0;
    }
    // Between two ticks of one run without a removal, only rows from m_settled on can change.
    m_recounted = sameRun && !moved && m_counted;
    m_run = run;
    m_index = index;
    // The index may stand at count for a moment; a Delete moves it with its entry.
    const int last = std::min(index, view.items.Count() - 1);
    for (int i = m_settled; i <= last; ++i) {
        RefreshQueueRow(view, i);
        if (m_recounted && i < m_countedRows) {
            Recount(view, i);
        }
    }
    // The worker's item stands at the index: every row before it is behind the worker.
    m_settled = std::max(0, std::min(index, last + 1));
    m_runTick = true;
}

void QueueRefresh::RefreshAllRows(QueueView& view) {
    const int count = view.items.Count();
    for (int i = 0; i < count; ++i) {
        RefreshQueueRow(view, i);
    }
    m_settled = 0;
    m_runTick = false;
}

void QueueRefresh::ShowTotals(QueueView& view, uint32_t run, bool workerActive) {
    const uint32_t removals = view.items.Removals();
    // Only a worker writes transferred counts: with none since the last tick, and no run
    // started meanwhile, only appended rows are new.
    const bool still = !m_runTick && !workerActive && m_stillLast && run == m_runAtLastTick;
    if (m_counted && removals == m_removals && ((m_runTick && m_recounted) || still)) {
        CountFrom(view, m_countedRows);  // only the rows appended since the last tick
    } else {
        m_total = 0;
        m_done = 0;
        CountFrom(view, 0);
    }
    m_counted = true;
    m_removals = removals;
    m_stillLast = !m_runTick && !workerActive;
    m_runAtLastTick = run;
    m_inRun = m_runTick;
    m_runTick = false;
    m_recounted = false;
    // Setting the position repaints the bar at once under Wine: only what changed is set.
    const int total = static_cast<int32_t>(m_total);
    const int done = static_cast<int32_t>(m_done);
    if (view.progress.GetRangeLower() != 0 || view.progress.GetRangeUpper() != total) {
        view.progress.SetRange32(0, total);
    }
    if (view.progress.GetPos() != done) {
        view.progress.SetPos(done);
    }
}

void QueueRefresh::CountFrom(QueueView& view, int first) {
    const int count = view.items.Count();
    m_countedRows = first;
    for (int i = first; i < count; ++i) {
        const TransferList::Entry entry = view.items.At(i);
        if (!entry) {
            break;
        }
        const int32_t transferred = LoadTransferred(entry->item);
        entry->countedTransferred = transferred;
        m_total += Thousands(entry->item.size);
        m_done += Thousands(transferred);
        m_countedRows = i + 1;
    }
}

void QueueRefresh::Recount(QueueView& view, int index) {
    const TransferList::Entry entry = view.items.At(index);
    if (!entry) {
        return;
    }
    const int32_t transferred = LoadTransferred(entry->item);
    m_done += Thousands(transferred) - Thousands(entry->countedTransferred);
    entry->countedTransferred = transferred;
}
