#include "view/queue_refresh.h"

#include <algorithm>
#include <initializer_list>

#include "view/row_texts.h"

void QueueRefresh::RefreshRowsInView(QueueView& view, int through) {
    const int top = std::max(0, view.list.GetTopIndex());
    // The row cut by the bottom edge is shown too.
    const int bottom = top + std::max(0, view.list.GetCountPerPage());
    const int last = std::min({bottom, through, view.items.Count() - 1});
    for (int i = top; i <= last; ++i) {
        RefreshQueueRow(view, i, m_generation);
    }
}

void QueueRefresh::ShowWaiting(QueueView& view) {
    if (view.waitingRow == m_waitingRow) {
        return;
    }
    for (const int32_t row : {m_waitingRow, view.waitingRow}) {
        if (row >= 0 && row < view.items.Count()) {
            view.list.RedrawItems(row, row);
        }
    }
    m_waitingRow = view.waitingRow;
}

void QueueRefresh::RefreshRunRows(QueueView& view, int32_t index) {
    // The index may stand at count for a moment; a Delete moves it with its entry.
    const int last = std::min(index, view.items.Count() - 1);
    // Every row before the worker's is behind it for good in this run.
    if (last > m_takeBelow) {
        m_takeBelow = last;
        ++m_generation;
    }
    RefreshRowsInView(view, last);
    if (last >= 0) {
        // The worker's own row changes after this tick: it takes its values now, in view or not.
        TakeQueueRow(view, last, m_generation);
    }
    ShowWaiting(view);
}

void QueueRefresh::RefreshAllRows(QueueView& view) {
    const int count = view.items.Count();
    m_takeBelow = count;
    ++m_generation;
    RefreshRowsInView(view, count - 1);
    ShowWaiting(view);
}

void QueueRefresh::ShowTotals(QueueView& view) {
    const ProgressTotals totals = ComputeTotals(view.items);
    // Only what changed is set; the bar is painted with the rows, after the tick.
    if (view.progress.GetRangeLower() != 0 || view.progress.GetRangeUpper() != totals.total) {
        view.progress.SetRange32(0, totals.total);
    }
    if (view.progress.GetPos() != totals.done) {
        view.progress.SetPosPaintedLater(totals.done);
    }
}

void QueueRefresh::RowRemoved(int index) {
    if (index >= 0 && index < m_takeBelow) {
        --m_takeBelow;
    }
}

void QueueRefresh::AnswerRowText(QueueView& view, NMLVDISPINFOW* request, int32_t busyRow) {
    const int row = request->item.iItem;
    if (row >= 0 && row < m_takeBelow && row != busyRow) {
        const TransferList::Entry entry = view.items.At(row);
        if (entry && entry->shownGeneration != m_generation) {
            TakeQueueRow(view, row, m_generation);
        }
    }
    AnswerQueueRowText(view, request);
}
