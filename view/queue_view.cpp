#include "view/queue_view.h"

#include <cstring>

#include "framework/shown_text.h"
#include "view/row_texts.h"

bool AddQueueRow(QueueView& view, const TransferItem& item, RowTexts texts, RowCount rowCount,
                 Twins twins, uint32_t lengthHigh) {
    if (!view.items.Append(item, twins, lengthHigh)) {
        return false;
    }
    const int count = view.items.Count();
    const TransferList::Entry stored = view.items.At(count - 1);
    stored->shownTransferred = texts == RowTexts::kComputed ? stored->Transferred() : 0;
    if (rowCount == RowCount::kNow) {
        ShowQueueRows(view);
    }
    return true;
}

void ShowQueueRows(QueueView& view) {
    view.list.SetItemCountEx(view.items.Count(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

bool TakeQueueRow(QueueView& view, int index, uint32_t generation) {
    const TransferList::Entry entry = view.items.At(index);
    if (!entry) {
        return false;
    }
    // Stamped before the comparison, so a row whose count is unchanged is still marked with this
    // generation.
    entry->shownGeneration = generation;
    const int32_t transferred = entry->Transferred();
    if (transferred == entry->shownTransferred) {
        return false; // the row already shows this value
    }
    entry->shownTransferred = transferred;
    return true;
}

void RefreshQueueRow(QueueView& view, int index, uint32_t generation) {
    if (TakeQueueRow(view, index, generation)) {
        view.list.RedrawItems(index, index);
    }
}

void AnswerQueueRowText(QueueView& view, NMLVDISPINFOW* request) {
    LVITEMW& cell = request->item;
    if ((cell.mask & LVIF_TEXT) == 0 || cell.pszText == nullptr || cell.cchTextMax <= 0) {
        return;
    }
    cell.pszText[0] = L'\0';
    const TransferList::Entry entry = view.items.At(cell.iItem);
    if (!entry) {
        return;
    }
    // Declared outside the switch because `text` may point into its buffer until ShownTextInto
    // reads it.
    DecimalText number{};
    const char* text = "";
    switch (cell.iSubItem) {
    case 0:
        text = entry->Name();
        break;
    case 1:
        text = (number = FormatDecimal(entry->Size())).text;
        break;
    case 2:
        text = (number = FormatDecimal(entry->shownTransferred)).text;
        break;
    case 3:
        text = cell.iItem == view.waitingRow
                   ? kWaitingText
                   : (number = FormatDecimal(PercentageOf(entry->Size(), entry->shownTransferred)))
                         .text;
        break;
    case 4:
        text = entry->Destination();
        break;
    case 5:
        text = TypeLabel(entry->Mode());
        break;
    default:
        break;
    }
    ShownTextInto(text, strlen(text), cell.pszText, static_cast<size_t>(cell.cchTextMax));
}

void ShowQueueTotals(QueueView& view) {
    const ProgressTotals totals = ComputeTotals(view.items);
    // The range goes first because the control clamps a position to the range it has.
    view.progress.SetRange32(0, totals.total);
    view.progress.SetPos(totals.done);
}

void RemoveQueueRow(QueueView& view, int index) {
    view.list.DeleteItem(index);
    view.items.Remove(index);
}
