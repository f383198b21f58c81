// TransferOne: carries out one item (copy, or move by rename or by copy and delete) with the
// free-space check; its two errors go to the run's reporter. Runs on the worker thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/win32.h"
#include "transfer/copy/known_folders.h"
#include "transfer/queue/transfer_item.h"
#include "transfer/run/transfer_reporter.h"

class FreeSpaceBudget;

// What a run hands each of its items: the cancel flag every copy of the run watches, the
// target folders the run has already seen in use, where errors go, the run's count of free
// space (without one, the free space is asked before every copy) and, when given, the flag
// that is true while the item waits out a held file. Without `waitsOut` a held file fails at
// once: the caller has the item carried out again where its wait can be shown.
struct RunContext {
    BOOL& cancel;
    KnownFolders& folders;
    TransferReporter& reporter;
    FreeSpaceBudget* space = nullptr;
    std::atomic<bool>* waiting = nullptr;
    bool waitsOut = true;
    // The bits of the item's length above the 32 its record keeps, for the free-space rule.
    uint32_t lengthHigh = 0;
};

// True when carried out, when a copy failed while cancel was set, or when a move's source
// was kept; false after an error that has been reported.
bool TransferOne(TransferItem& item, RunContext& run);

// What TransferOne did, in the detail the run needs: only a carried-out item may count a
// size of 0 as done.
enum class TransferOutcome {
    kCarriedOut,
    kStopped,    // a copy failed while cancel was set; no message
    kFailed,     // an error that has been reported
    kSourceKept, // a move's copy is in place but its source stayed; reported, left unfinished
};
TransferOutcome CarryOutItem(TransferItem& item, RunContext& run);

// The user data of the copy's progress routine.
struct CopyProgressTarget {
    TransferItem& item;
    TransferReporter& reporter;
};

// The copy's progress routine: stores the stream's byte count into the item's `transferred`
// and tells the reporter. Its user data is a CopyProgressTarget.
DWORD CALLBACK CopyProgressRoutine(LARGE_INTEGER totalSize, LARGE_INTEGER totalTransferred,
                                   LARGE_INTEGER streamSize, LARGE_INTEGER streamTransferred,
                                   DWORD streamNumber, DWORD reason, HANDLE source,
                                   HANDLE destination, LPVOID data);

// The free-space rule: the room is the free bytes plus the bytes of an existing target, which
// the copy replaces or resumes in place. Passes when the room is strictly greater than the
// file's whole length (for a file under 4 GiB: with 4 GiB or more of room, or when the low 32
// bits of the room are greater than the size taken as unsigned).
bool FreeSpaceSuffices(ULONGLONG freeBytes, ULONGLONG reusedBytes, ULONGLONG length);
