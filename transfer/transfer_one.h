// TransferOne: carries out one item (copy, or move by rename or by copy and delete) with the
// free-space check and the engine's two error messages. Runs on the worker thread.
#pragma once

#include <cstdint>

#include "framework/win32.h"
#include "transfer/transfer_item.h"

// True when carried out, or when a copy failed while cancel was set; false after an error
// that has been shown to the user.
bool TransferOne(TransferItem& item, BOOL& cancel);

// What TransferOne did, in the detail the run needs: only a carried-out item may count a
// size of 0 as done.
enum class TransferOutcome {
    kCarriedOut,
    kStopped, // a copy failed while cancel was set; no message
    kFailed,  // an error that has been shown to the user
};
TransferOutcome CarryOutItem(TransferItem& item, BOOL& cancel);

// Target folders already seen in use are not looked up again until this is called; each run
// calls it first.
void ForgetKnownFolders();

// The copy's progress routine; its user data is the TransferItem.
DWORD CALLBACK CopyProgressRoutine(LARGE_INTEGER totalSize, LARGE_INTEGER totalTransferred,
                                   LARGE_INTEGER streamSize, LARGE_INTEGER streamTransferred,
                                   DWORD streamNumber, DWORD reason, HANDLE source,
                                   HANDLE destination, LPVOID data);

// The free-space rule: the room is the free bytes plus the bytes of an existing target, which
// the copy replaces or resumes in place. Passes with 4 GiB or more of room, or when the low 32
// bits of the room, unsigned, are strictly greater than size taken as unsigned.
bool FreeSpaceSuffices(ULONGLONG freeBytes, ULONGLONG reusedBytes, int32_t size);
