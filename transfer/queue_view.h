// QueueView: the queue together with the list view and progress bar that show it; row i
// always shows item i. Intake, the state file and the refresh add and update rows through it.
#pragma once

#include "framework/list_ctrl.h"
#include "framework/progress_ctrl.h"
#include "transfer/transfer_list.h"

struct QueueView {
    TransferList& items;
    CListCtrl& list;
    CProgressCtrl& progress;
};

enum class RowTexts { kTakenIn, kComputed };

// Appends the item and its row: name, size, then "0" "0" on intake or the computed
// transferred and percentage on restore, destination and type label.
void AddQueueRow(QueueView& view, const TransferItem& item, RowTexts texts);

// Rewrites columns 1..3 of row `index` where they differ from what the row shows.
void RefreshQueueRow(QueueView& view, int index);

// Sets the progress bar to 0..total and its position to done.
void ShowQueueTotals(QueueView& view);

// Removes item and row `index` (the Delete key).
void RemoveQueueRow(QueueView& view, int index);
