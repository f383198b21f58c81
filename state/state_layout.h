// The layout of "init.dat", for everything that writes or reads it (the close's save, the
// journal that keeps it in step while the program runs, the load): a StateHeader followed by
// `count` TransferItems, and how a record is marked in place within its own fields, so every
// build that reads the file takes it the same way:
// - finished: size equals transferred (and is not 0), passed over by every run;
// - removed by the user: finished, with its source emptied; finished for every reader, and
//   never taken up again by this one whatever else the file or the folders say;
// - in flight: transferred is kInFlight, a move that was about to rename.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/cstring.h"
#include "framework/win32.h"
#include "state/field_text.h"
#include "transfer/queue/transfer_item.h"

struct StateHeader {
    char name[8];           // "no_name"
    int32_t value;          // 100
    char reserved[256];     // kept as read at start-up
    char destination[1024]; // destination text
    int32_t count;          // records that follow
};

static_assert(sizeof(StateHeader) == 1296);
static_assert(offsetof(StateHeader, name) == 0);
static_assert(offsetof(StateHeader, value) == 8);
static_assert(offsetof(StateHeader, reserved) == 12);
static_assert(offsetof(StateHeader, destination) == 268);
static_assert(offsetof(StateHeader, count) == 1292);

inline constexpr char kStateFileName[] = "init.dat";

// Where record `slot` starts in the file.
inline ULONGLONG RecordOffset(int64_t slot) {
    return sizeof(StateHeader) + static_cast<ULONGLONG>(slot) * sizeof(TransferItem);
}

// The fields every header is written with, whatever it held before.
inline void FillHeaderName(StateHeader& header) {
    memcpy(header.name, "no_name", sizeof header.name);
    header.value = 100;
}

// The text a field holds, ended within it.
template <size_t N> std::string FieldText(const char (&field)[N]) {
    return std::string(field, FieldTextLength(field));
}
template <size_t N> CString FieldCString(const char (&field)[N]) {
    return CString(field, static_cast<int>(FieldTextLength(field)));
}

inline constexpr int32_t kInFlight = INT32_MIN;

// The two fields a mark writes, side by side in the record.
struct SizeAndTransferred {
    int32_t size;
    int32_t transferred;
};
static_assert(offsetof(TransferItem, transferred) ==
              offsetof(TransferItem, size) + sizeof(int32_t));
inline constexpr ULONGLONG kMarkOffset = offsetof(TransferItem, size);
inline constexpr ULONGLONG kTransferredOffset = offsetof(TransferItem, transferred);
inline constexpr ULONGLONG kSourceOffset = offsetof(TransferItem, source);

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
// Removed and finished records, and moves in flight whose rename took place (the source gone,
// the target there), are done; nothing else of the folders is looked at, so a load reads
// no file but this one however much was carried out. A move in flight whose rename did not
// take place is to do again from its start. A move's in-flight mark is asked for first, since
// a file of 2 GiB has that size. `settled`, when given, is set when the record was in flight:
// what the load made of it must then be written back (SettledMark).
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
