#include "state/state_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "state/field_text.h"
#include "state/staged_file.h"

namespace {

constexpr char kStateTempName[] = "init.dat.tmp";

// Records move between the file and the list in batches: one read or write per batch instead
// of one per record.
constexpr size_t kBatchRecords = 256;

// A record read from a file: every string ends within its field, whatever the file held.
void TerminateStrings(TransferItem& record) {
    TerminateField(record.source);
    TerminateField(record.name);
    TerminateField(record.destination);
}

// The record as it stands, with `transferred` read the way the worker writes it.
TransferItem RecordOf(const TransferItem& item) {
    TransferItem record;
    memcpy(record.source, item.source, sizeof record.source);
    memcpy(record.name, item.name, sizeof record.name);
    memcpy(record.destination, item.destination, sizeof record.destination);
    record.size = item.size;
    record.transferred = LoadTransferred(item);
    record.mode = item.mode;
    return record;
}

// The records the file really holds: the header's count, but never more than the bytes after
// the header make whole records, and none for a negative count.
size_t RecordsPresent(int32_t count, ULONGLONG length) {
    if (count <= 0) {
        return 0;
    }
    const ULONGLONG whole = (length - sizeof(StateHeader)) / sizeof(TransferItem);
    return static_cast<size_t>(std::min<ULONGLONG>(whole, static_cast<ULONGLONG>(count)));
}

// Keeps the list view from repainting row by row while many rows go in; the rows are shown,
// and one repaint follows, at the end.
class RedrawPause {
public:
    explicit RedrawPause(QueueView& view) : m_view(view) { m_view.list.SetRedraw(FALSE); }
    ~RedrawPause() {
        ShowQueueRows(m_view);
        m_view.list.SetRedraw(TRUE);
        m_view.list.Invalidate();
    }
    RedrawPause(const RedrawPause&) = delete;
    RedrawPause& operator=(const RedrawPause&) = delete;

private:
    QueueView& m_view;
};

} // namespace

void LoadState(CFile& file, StateHeader& header, CString& destination, QueueView& queue) {
    file.Open(kStateFileName, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead);
    const ULONGLONG length = file.GetLength();
    if (length < sizeof(StateHeader)) {
        return; // empty, or too short to hold a header: nothing in it can be trusted
    }
    StateHeader read;
    if (file.Read(&read, sizeof read) != sizeof read) {
        return;
    }
    header = read;
    destination =
        CString(header.destination, static_cast<int>(FieldTextLength(header.destination)));

    size_t remaining = RecordsPresent(header.count, length);
    if (remaining == 0) {
        return;
    }
    queue.items.Reserve(static_cast<int>(remaining));
    const RedrawPause pause(queue);
    std::vector<TransferItem> batch(std::min(remaining, kBatchRecords));
    while (remaining > 0) {
        const size_t wanted = std::min(remaining, batch.size());
        const UINT bytes =
            file.Read(batch.data(), static_cast<UINT>(wanted * sizeof(TransferItem)));
        const size_t whole = bytes / sizeof(TransferItem);
        for (size_t i = 0; i < whole; ++i) {
            TerminateStrings(batch[i]);
            AddQueueRow(queue, batch[i], RowTexts::kComputed, RowCount::kLater);
        }
        if (whole < wanted) {
            return; // the file ended inside a record
        }
        remaining -= whole;
    }
}

void SaveState(StateHeader& header, const CString& destination, const TransferList& items) {
    try {
        StagedFile staged(kStateFileName, kStateTempName);
        CFile& file = staged.File();
        file.Write(&header, sizeof header); // placeholder until the count is known

        std::vector<TransferItem> batch;
        batch.reserve(kBatchRecords);
        const auto writeBatch = [&] {
            file.Write(batch.data(), static_cast<UINT>(batch.size() * sizeof(TransferItem)));
            batch.clear();
        };
        int32_t written = 0;
        const int count = items.Count();
        for (int i = 0; i < count; ++i) {
            const TransferList::Entry entry = items.At(i);
            if (!entry) {
                break;
            }
            if (IsFinished(*entry)) {
                continue;
            }
            batch.push_back(RecordOf(entry->item));
            ++written;
            if (batch.size() == kBatchRecords) {
                writeBatch();
            }
        }
        if (!batch.empty()) {
            writeBatch();
        }

        CopyIntoField(header.destination, destination);
        memcpy(header.name, "no_name", sizeof header.name);
        header.value = 100;
        header.count = written;
        file.SeekToBegin();
        file.Write(&header, sizeof header);
        staged.Commit();
    } catch (const CFileException& error) {
        // The user knows the state file, not its temporary twin.
        CFileException::ThrowOsError(error.m_lOsError, kStateFileName);
    }
}
