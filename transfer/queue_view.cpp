#include "transfer/queue_view.h"

#include "transfer/row_texts.h"

void AddQueueRow(QueueView& view, const TransferItem& item, RowTexts texts) {
    view.items.Append(item);
    const int index = view.items.Count() - 1;
    const TransferList::Entry stored = view.items.At(index);
    const TransferItem& record = stored->item;
    const int32_t transferred = texts == RowTexts::kComputed ? LoadTransferred(record) : 0;
    const int32_t percent = texts == RowTexts::kComputed ? PercentageOf(record.size, transferred) : 0;
    stored->shownSize = record.size;
    stored->shownTransferred = transferred;

    view.list.InsertItem(index, record.name);
    view.list.SetItemText(index, 1, FormatDecimal(record.size).text);
    view.list.SetItemText(index, 2, FormatDecimal(transferred).text);
    view.list.SetItemText(index, 3, FormatDecimal(percent).text);
    view.list.SetItemText(index, 4, record.destination);
    view.list.SetItemText(index, 5, TypeLabel(record.mode));
}

void RefreshQueueRow(QueueView& view, int index) {
    const TransferList::Entry entry = view.items.At(index);
    if (!entry) {
        return;
    }
    const int32_t size = entry->item.size;
    const int32_t transferred = LoadTransferred(entry->item);
    if (size == entry->shownSize && transferred == entry->shownTransferred) {
        return;  // the row already shows these values; the percentage follows from them
    }
    if (size != entry->shownSize) {
        view.list.SetItemText(index, 1, FormatDecimal(size).text);
    }
    if (transferred != entry->shownTransferred) {
        view.list.SetItemText(index, 2, FormatDecimal(transferred).text);
    }
    const int32_t oldPercent = PercentageOf(entry->shownSize, entry->shownTransferred);
    const int32_t percent = PercentageOf(size, transferred);
    if (percent != oldPercent) {
        view.list.SetItemText(index, 3, FormatDecimal(percent).text);
    }
    entry->shownSize = size;
    entry->shownTransferred = transferred;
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
