// QueueView: the queue together with the list view and progress bar that show it; row i
// always shows item i. Intake, the load and the refresh add and update rows through it.
// The list view is owner-data (LVS_OWNERDATA): it stores no rows of its own, which would cost
// more than the item itself, and asks its parent for every text it paints or is asked for;
// the parent answers LVN_GETDISPINFOW with AnswerQueueRowText. Columns 2 and 3 show the count
// last taken into the row (QueuedItem's shown fields), so they change only when a row is
// added or refreshed, as they would with stored texts.
#pragma once

#include "framework/list_ctrl.h"
#include "framework/progress_ctrl.h"
#include "transfer/queue/transfer_list.h"

struct QueueView {
    TransferList& items;
    CListCtrl& list;
    CProgressCtrl& progress;
    // The row whose item waits out a held file (its column 3 says so), -1 for none.
    int32_t waitingRow = -1;
};

enum class RowTexts { kTakenIn, kComputed };

// When the list view learns of a new row. Setting its row count costs microseconds under
// Wine, as much as taking in the row, so a long intake or load adds its rows with kLater and
// shows them with ShowQueueRows at intervals and before anything else can look at the list.
enum class RowCount { kNow, kLater };

// Appends the item and its row: name, size, then "0" "0" on intake or the computed
// transferred and percentage on restore, destination and type label. False, with nothing
// added, when `twins` refuses the item (TransferList::Append, as is `lengthHigh`). Throws
// std::bad_alloc when memory runs out; the queue and the rows are then as they were.
bool AddQueueRow(QueueView& view, const TransferItem& item, RowTexts texts,
                 RowCount rowCount = RowCount::kNow, Twins twins = Twins::kAllow,
                 uint32_t lengthHigh = 0);

// The list view gets as many rows as the queue holds items: after a load, all at once, each
// showing its size, transferred count and percentage as loaded.
void ShowQueueRows(QueueView& view);

// Takes the current transferred count into row `index`'s shown values, without repainting
// it, and marks them as taken in the refresh's `generation`; true when the count changed.
bool TakeQueueRow(QueueView& view, int index, uint32_t generation);
// The same, repainting the row if the count changed.
void RefreshQueueRow(QueueView& view, int index, uint32_t generation);

// Answers the list view's LVN_GETDISPINFOW for a row's text in its wide form, cut between
// characters when it is longer than the list view's buffer.
void AnswerQueueRowText(QueueView& view, NMLVDISPINFOW* request);

// Sets the progress bar to 0..total and its position to done.
void ShowQueueTotals(QueueView& view);

// Removes item and row `index` (the Delete key).
void RemoveQueueRow(QueueView& view, int index);
