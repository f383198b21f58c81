// How a record of "init.dat" is marked in place while the program runs, within the record's
// own fields, so every build that reads the file takes it the same way: a record whose size
// equals its transferred count (and is not 0) is finished and passed over by every run; one
// whose transferred count is kInFlight is a move that was about to rename.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transfer/transfer_item.h"

inline constexpr int32_t kInFlight = INT32_MIN;

// The two fields a mark writes, side by side in the record.
struct SizeAndTransferred {
    int32_t size;
    int32_t transferred;
};
static_assert(offsetof(TransferItem, transferred) ==
              offsetof(TransferItem, size) + sizeof(int32_t));

// A finished record for an item of `size` bytes: an empty file's record says 1 of 1, since
// 0 of 0 would be taken for unfinished.
inline SizeAndTransferred FinishedMark(int32_t size) {
    const int32_t shown = size != 0 ? size : 1;
    return {shown, shown};
}

inline bool MarkedFinished(const TransferItem& record) {
    return record.size == record.transferred && record.size != 0;
}

// What a record read from the file stands for.
enum class RecordState { kToDo, kDone };
// Finished records (a copy's only while its target holds its source's bytes, see
// copy_recheck.h), and moves in flight whose rename took place (the source gone, the target
// there), are done. A move in flight whose rename did not take place is to do again from its
// start.
RecordState SettleRecord(TransferItem& record);
