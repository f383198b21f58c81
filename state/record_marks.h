// How a record of "init.dat" is marked in place while the program runs, within the record's
// own fields, so every build that reads the file takes it the same way: a record whose size
// equals its transferred count (and is not 0) is finished and passed over by every run; one
// whose transferred count is kInFlight is a move that was about to rename. A record the user
// removed is marked finished with its source emptied: finished for every reader, and never
// taken up again by this one whatever else the file or the folders say.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transfer/queue/transfer_item.h"

inline constexpr int32_t kInFlight = INT32_MIN;

// The two fields a mark writes, side by side in the record.
struct SizeAndTransferred {
    int32_t size;
    int32_t transferred;
};
static_assert(offsetof(TransferItem, transferred) ==
              offsetof(TransferItem, size) + sizeof(int32_t));

// A finished record for an item of `size` bytes: an empty file's record says 1 of 1, since
// 0 of 0 would be taken for unfinished, and so does a file of 2 GiB (6, 10 ...), whose size
// is the in-flight mark: its finished record must not pass for a move about to rename.
inline SizeAndTransferred FinishedMark(int32_t size) {
    const int32_t shown = size != 0 && size != kInFlight ? size : 1;
    return {shown, shown};
}

// The count a record of an unfinished item is written with: never one that reads as finished
// or in flight. A file of 4 GiB or more keeps the low 32 bits of its size and count, so at a
// multiple of 4 GiB below its end its count equals its size; there it stands a byte short.
inline int32_t UnfinishedCount(int32_t size, int32_t transferred) {
    uint32_t count = static_cast<uint32_t>(transferred);
    while ((size != 0 && count == static_cast<uint32_t>(size)) || count == 0x80000000u) {
        --count;
    }
    return static_cast<int32_t>(count);
}

inline bool MarkedFinished(const TransferItem& record) {
    return record.size == record.transferred && record.size != 0;
}

inline bool MarkedRemoved(const TransferItem& record) {
    return record.source[0] == '\0';
}

// What a record read from the file stands for.
enum class RecordState { kToDo, kDone };
// Removed records, finished records (a copy's only while its target holds its source's bytes, see
// copy_recheck.h), and moves in flight whose rename took place (the source gone, the target
// there), are done. A move in flight whose rename did not take place is to do again from its
// start. A move's in-flight mark is asked for first, since a file of 2 GiB has that size.
// `settled`, when given, is set when the record was in flight: what the load made of it must
// then be written back (SettledMark).
RecordState SettleRecord(TransferItem& record, bool* settled = nullptr);

// The size and count a record settled at a load is written back with.
inline SizeAndTransferred SettledMark(const TransferItem& record, RecordState state) {
    return state == RecordState::kDone ? FinishedMark(record.size)
                                       : SizeAndTransferred{record.size, record.transferred};
}

// A record of the file settled by the load, and how it is to be marked there.
struct SettledRecord {
    int32_t slot;
    SizeAndTransferred mark;
};
