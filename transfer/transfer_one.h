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
// `transferred` receives the copy's progress (written through std::atomic_ref, as another
// thread reads it meanwhile): the queued item's count while `item` holds the paths.
TransferOutcome CarryOutItem(const TransferItem& item, int32_t& transferred, BOOL& cancel);

// Target folders already seen in use are not looked up again until this is called; each run
// calls it first.
void ForgetKnownFolders();

// The copy's progress routine; its user data is the int32_t count of transferred bytes.
DWORD CALLBACK CopyProgressRoutine(LARGE_INTEGER totalSize, LARGE_INTEGER totalTransferred,
                                   LARGE_INTEGER streamSize, LARGE_INTEGER streamTransferred,
                                   DWORD streamNumber, DWORD reason, HANDLE source,
                                   HANDLE destination, LPVOID data);

// The free-space rule: passes with 4 GiB or more free, or when the low 32 bits of the free
// figure, unsigned, are strictly greater than size taken as unsigned.
bool FreeSpaceSuffices(ULONGLONG freeBytes, int32_t size);
