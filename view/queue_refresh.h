// QueueRefresh: what the one-second refresh remembers between ticks, so that a tick costs the
// same with a million rows as with ten. A tick redraws only the rows on screen; the rows out
// of sight that it would refresh take their item's values when the list view next asks for
// them, as it does when they scroll into view. Those rows are always rows 0 .. m_takeBelow-1:
// the rows a run has passed (its worker never comes back to them in that run) and, after the
// end of a run, every row. Each time that range is set or grows, a new generation begins, and
// a row in it takes its values once per generation (at a tick if it is in view, or when it is
// next shown). A run changes only the row its worker is on, which takes its values at each
// tick as before. The progress totals are the list's own sums.
#pragma once

#include <cstdint>

#include "view/queue_view.h"

class QueueRefresh {
public:
    // During a run with the worker at `index`: rows 0..index, never past the last row, show
    // their current values.
    void RefreshRunRows(QueueView& view, int32_t index);
    // Every row shows its current values (the end of a run).
    void RefreshAllRows(QueueView& view);
    // Sets the progress bar from the totals of the whole list; once every tick, after the rows.
    void ShowTotals(QueueView& view);
    // Row `index` was removed and the rows after it moved up by one.
    void RowRemoved(int index);
    // Answers the list view's LVN_GETDISPINFOW. A row that waits for its values takes them
    // first, unless it is `busyRow`, the row a worker is on (-1: none).
    void AnswerRowText(QueueView& view, NMLVDISPINFOW* request, int32_t busyRow);

private:
    // The rows on screen that are also rows 0..through take their values now.
    void RefreshRowsInView(QueueView& view, int through);
    // Repaints the rows whose waiting text comes or goes.
    void ShowWaiting(QueueView& view);

    int m_takeBelow = 0;       // rows [0, m_takeBelow) take their values when next shown
    uint32_t m_generation = 1; // rows' shownGeneration start at 0: not taken in this one
    int32_t m_waitingRow = -1; // the row last painted as waiting
};
