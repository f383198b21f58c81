#include "state/state_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "framework/test_hooks.h"
#include "state/field_text.h"
#include "state/staged_file.h"

namespace {

constexpr char kStateTempName[] = "init.dat.tmp";

// Records move between the file and the list in batches: one read or write per batch instead
// of one per record.
constexpr size_t kBatchRecords = 256;

// The records the file really holds: the header's count, but never more than the bytes after
// the header make whole records, and none for a negative count.
size_t RecordsPresent(int32_t count, ULONGLONG length) {
    if (count <= 0) {
        return 0;
    }
    const ULONGLONG whole = (length - sizeof(StateHeader)) / sizeof(TransferItem);
    return static_cast<size_t>(std::min<ULONGLONG>(whole, static_cast<ULONGLONG>(count)));
}

// Appends the records of the file from its current position that are still to do, each with
// its slot, counting in `taken` the records read and dealt with. Throws std::bad_alloc when
// memory runs out, and CFileException when a read fails, with the records before it taken.
void AppendRecords(CFile& file, size_t present, TransferList& items, size_t& taken,
                   std::vector<SettledRecord>& settledRecords) {
    items.Reserve(static_cast<int>(present));
    std::vector<TransferItem> batch(std::min(present, kBatchRecords));
    std::vector<int32_t> slots(batch.size());
    while (taken < present) {
        const size_t wanted = std::min(present - taken, batch.size());
        if (test_hooks::Reach(test_hooks::Place::kStateRead)) {
            CFileException::ThrowOsError(ERROR_CRC, kStateFileName);
        }
        const UINT bytes =
            file.Read(batch.data(), static_cast<UINT>(wanted * sizeof(TransferItem)));
        const size_t whole = bytes / sizeof(TransferItem);
        // Records done are left out: the batch keeps only those to do, in order.
        size_t kept = 0;
        for (size_t i = 0; i < whole; ++i) {
            bool settled = false;
            const RecordState state = SettleRecord(batch[i], &settled);
            if (settled) {
                const SizeAndTransferred mark = SettledMark(batch[i], state);
                settledRecords.push_back({static_cast<int32_t>(taken + i), mark});
            }
            if (state == RecordState::kToDo) {
                if (kept != i) {
                    batch[kept] = batch[i];
                }
                slots[kept++] = static_cast<int32_t>(taken + i);
            }
        }
        size_t appended = 0;
        try {
            items.AppendAll(batch.data(), kept, appended, slots.data()); // strings ended in fields
        } catch (const std::bad_alloc&) {
            taken = static_cast<size_t>(slots[appended]);
            throw;
        }
        taken += whole;
        if (whole < wanted) {
            break; // the file ended inside a record
        }
    }
}

// Copies the unloaded records from the previous "init.dat" to the end of `target` through
// `batch`, whatever it held; returns how many it held (fewer only when someone shortened the
// file meanwhile).
int32_t CopyUnloadedRecords(const UnloadedRecords& unloaded, StagedFile& target,
                            std::vector<TransferItem>& batch) {
    if (unloaded.count <= 0) {
        return 0;
    }
    CFile previous;
    previous.Open(kStateFileName, CFile::modeRead);
    previous.Seek(static_cast<LONGLONG>(unloaded.offset), CFile::begin);
    int32_t copied = 0;
    while (copied < unloaded.count) {
        const size_t wanted = std::min(batch.size(), static_cast<size_t>(unloaded.count - copied));
        const UINT bytes =
            previous.Read(batch.data(), static_cast<UINT>(wanted * sizeof(TransferItem)));
        const size_t whole = bytes / sizeof(TransferItem);
        target.Write(batch.data(), static_cast<UINT>(whole * sizeof(TransferItem)));
        copied += static_cast<int32_t>(whole);
        if (whole < wanted) {
            break;
        }
    }
    previous.Close();
    return copied;
}

} // namespace

void LoadState(CFile& file, StateHeader& header, CString& destination, TransferList& items,
               UnloadedRecords& unloaded, LoadedFile* found) {
    unloaded = UnloadedRecords{};
    LoadedFile local;
    LoadedFile& result = found != nullptr ? *found : local;
    result = LoadedFile{};
    // Others may read it while we hold it (a backup, a copy of the folder).
    constexpr UINT kOpenAlways = CFile::modeCreate | CFile::modeNoTruncate | CFile::shareDenyWrite;
    result.writable = file.Open(kStateFileName, kOpenAlways | CFile::modeReadWrite) != FALSE;
    const DWORD refused = result.writable ? ERROR_SUCCESS : ::GetLastError();
    if (refused == ERROR_ACCESS_DENIED || refused == ERROR_SHARING_VIOLATION) {
        // Read-only, or a reader holds it that lets no one write: loaded all the same, and
        // the close's save writes it. A program that writes it refuses this open too.
        file.Open(kStateFileName, kOpenAlways | CFile::modeRead);
    }
    const ULONGLONG length = file.GetLength();
    if (length < sizeof(StateHeader)) {
        return; // empty, or too short to hold a header: nothing in it can be trusted
    }
    StateHeader read;
    if (file.Read(&read, sizeof read) != sizeof read) {
        return;
    }
    header = read;
    result.hasHeader = true;
    destination = FieldCString(header.destination);

    const size_t present = RecordsPresent(header.count, length);
    result.records = static_cast<int32_t>(present);
    size_t taken = 0;
    // The rest stays in the file, to be saved again after the items that came in.
    const auto leaveTheRest = [&] {
        unloaded.offset = RecordOffset(static_cast<int64_t>(taken));
        unloaded.count = static_cast<int32_t>(present - taken);
    };
    try {
        AppendRecords(file, present, items, taken, result.settled);
    } catch (const std::bad_alloc&) {
        leaveTheRest();
    } catch (const CFileException&) {
        leaveTheRest();
        throw;
    }
}

void SaveState(StateHeader& header, const CString& destination, const TransferList& items,
               UnloadedRecords& unloaded) {
    try {
        StagedFile staged(kStateFileName, kStateTempName);
        staged.Write(&header, sizeof header); // placeholder until the count is known

        // Zeros to begin with: each record is then written over the one before it in its slot.
        std::vector<TransferItem> batch(kBatchRecords);
        std::vector<RecordLengths> held(kBatchRecords);
        int32_t written = 0;
        const int count = items.Count();
        for (int first = 0; first < count; first += static_cast<int>(kBatchRecords)) {
            size_t filled = 0;
            items.ForEach(first, first + static_cast<int>(kBatchRecords) - 1,
                          [&](int, const QueuedItem& item) {
                              if (!IsFinished(item)) {
                                  item.OverwriteRecord(batch[filled], held[filled]);
                                  ++filled;
                              }
                          });
            if (filled > 0) {
                staged.Write(batch.data(), static_cast<UINT>(filled * sizeof(TransferItem)));
            }
            written += static_cast<int32_t>(filled);
        }
        // Last: it leaves in the batch records that OverwriteRecord cannot write over.
        const int32_t kept = CopyUnloadedRecords(unloaded, staged, batch);

        CopyIntoField(header.destination, destination);
        FillHeaderName(header);
        header.count = written + kept;
        staged.File().SeekToBegin();
        staged.Write(&header, sizeof header);
        if (test_hooks::Reach(test_hooks::Place::kStateSaveWritten)) {
            throw std::bad_alloc(); // a test's stand-in for memory running out here
        }
        staged.Commit();
        unloaded.offset = RecordOffset(written);
        unloaded.count = kept;
    } catch (const CFileException& error) {
        // The user knows the state file, not its temporary twin.
        CFileException::ThrowOsError(error.m_lOsError, kStateFileName);
    }
}
