/*
 * Keeps the list view and the progress bar in step with the queue. The control is told only how
 * many rows there are, and AnswerQueueRowText supplies a cell's text when the control asks for it.
 * The size, transferred and percentage cells come from the shown values kept in the entry, not
 * from the live item, so a changed count appears only once RefreshQueueRow has copied it there and
 * asked for a redraw.
 */
#include "transfer/queue_view.h"

#include "transfer/row_texts.h"

void AddQueueRow(QueueView& view, const TransferItem& item, RowTexts texts, RowCount rowCount) {
    view.items.Append(item);
    const int count = view.items.Count();
    const TransferList::Entry stored = view.items.At(count - 1);
    stored->shownSize = stored->item.size;
    stored->shownTransferred = texts == RowTexts::kComputed ? LoadTransferred(stored->item) : 0;
    // Otherwise the control does not hear of the row until ShowQueueRows is called, so one call
    // can serve many appended items.
    if (rowCount == RowCount::kNow) {
        ShowQueueRows(view);
    }
}

void ShowQueueRows(QueueView& view) {
    // Without these flags a new count could repaint all visible rows and move the scroll position.
    view.list.SetItemCountEx(view.items.Count(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

void RefreshQueueRow(QueueView& view, int index) {
    const TransferList::Entry entry = view.items.At(index);
    if (!entry) {
        return;
    }
    const int32_t size = entry->item.size;
    const int32_t transferred = LoadTransferred(entry->item);
    if (size == entry->shownSize && transferred == entry->shownTransferred) {
        return;  // the row already shows these values
    }
    // Stored before the redraw, which fetches its texts from these two fields.
    entry->shownSize = size;
    entry->shownTransferred = transferred;
    view.list.RedrawItems(index, index);
}

void AnswerQueueRowText(QueueView& view, NMLVDISPINFOA* request) {
    LVITEMA& cell = request->item;
    if ((cell.mask & LVIF_TEXT) == 0 || cell.pszText == nullptr || cell.cchTextMax <= 0) {
        return;
    }
    cell.pszText[0] = '\0';
    const TransferList::Entry entry = view.items.At(cell.iItem);
    if (!entry) {
        return;
    }
    const TransferItem& record = entry->item;
    // Declared outside the switch because text points into it until the final copy.
    DecimalText number{};
    const char* text = "";
    switch (cell.iSubItem) {
    case 0:
        text = record.name;
        break;
    case 1:
        text = (number = FormatDecimal(entry->shownSize)).text;
        break;
    case 2:
        text = (number = FormatDecimal(entry->shownTransferred)).text;
        break;
    case 3:
        text = (number = FormatDecimal(PercentageOf(entry->shownSize, entry->shownTransferred))).text;
        break;
    case 4:
        text = record.destination;
        break;
    case 5:
        text = TypeLabel(record.mode);
        break;
    default:
        break;
    }
    ::lstrcpynA(cell.pszText, text, cell.cchTextMax);
}

void ShowQueueTotals(QueueView& view) {
    const ProgressTotals totals = ComputeTotals(view.items);
    view.progress.SetRange32(0, totals.total);
    view.progress.SetPos(totals.done);
}

void RemoveQueueRow(QueueView& view, int index) {
    view.list.DeleteItem(index);
    view.items.Remove(index);
}
