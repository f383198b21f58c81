// transfer/copy owns one file's copy on the file system: TransferOne and what it answers, the
// copy with its progress and cancel flag, its resumption, waits for held files, the free-space
// count, the chain of target folders and the target's path. It may call only the framework; it
// knows neither the queue nor the run, and shows nothing.
//
// TransferOne: carries out one file's copy, or its move by rename or by copy and delete, with
// the free-space check, and answers what happened. Whoever called it turns the outcome into
// what the user sees. Runs on the thread carrying the file out.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/win32.h"
#include "transfer/copy/known_folders.h"

class FreeSpaceBudget;

// What one copy needs: the source, the destination folder as a person typed it, the target's
// name below it, the size the file was taken in with (the low 32 bits of its length), the
// count of bytes an earlier attempt reached and whether the source goes away afterwards.
struct OneCopy {
    const char* source;
    const char* destination;
    const char* name;
    int32_t size;
    int32_t transferred;
    bool move;
    // The bits of the file's length above the 32 that `size` keeps, for the free-space rule.
    uint32_t lengthHigh = 0;
};

// What the thread carrying the copy out lends it: the cancel flag every copy of the run
// watches, the target folders already seen in use, the run's count of free space (without
// one, the free space is asked before every copy) and, when given, the flag that is true while
// the copy waits out a held file. Without `waitsOut` a held file ends the copy at once as
// kHeld: the caller has the file carried out again where its wait can be shown.
struct OneCopyContext {
    BOOL& cancel;
    KnownFolders& folders;
    FreeSpaceBudget* space = nullptr;
    std::atomic<bool>* waiting = nullptr;
    bool waitsOut = true;
};

// Where the copy tells of its steps, on the thread carrying it out.
class CopyWatch {
public:
    virtual ~CopyWatch() = default;
    // After each chunk of a copy, with the stream's byte count so far.
    virtual void Progressed(int32_t transferred) = 0;
    // The copy set the count itself: the size after a rename, 0 when the target will not do
    // for the next attempt.
    virtual void Recounted(int32_t transferred) = 0;
    // A move is about to rename (it is in flight until the copy's outcome).
    virtual void RenameComing() {}
    // The file is in place (for a move by copy, before its source is deleted).
    virtual void CarriedOut() {}
};

enum class CopyEnd : uint8_t {
    kDone,    // carried out
    kStopped, // a copy failed while cancel was set, or a moved source stayed after a stop
    kHeld,    // without waitsOut: a held file (its error in `error`); nothing to report yet
    kFailed,  // `fault` says which message tells of it
};

// The message a failed copy calls for.
enum class CopyFault : uint8_t {
    kNone,
    kCopyError,       // the copy failed, not stopped
    kDiskSpaceShort,  // the free-space check failed
    kTooBigForVolume, // 4 GiB or more for a FAT volume; nothing was written
    kSourceKept,      // a move's copy is in place, its source could not be deleted
    kMemoryShort,     // memory ran out on the way
};

struct CopyOutcome {
    CopyEnd end = CopyEnd::kDone;
    CopyFault fault = CopyFault::kNone;
    DWORD error = ERROR_SUCCESS; // the system's error of a held or failed copy
    int32_t transferred = 0;     // the count as the copy left it
};

// A move whose source stayed leaves the file unfinished, its target stamped so that the next
// attempt only deletes the source. A failure leaves the count where the copy reached, a
// partly written target in place.
CopyOutcome TransferOne(const OneCopy& copy, OneCopyContext& context, CopyWatch& watch);

// The user data of the copy's progress routine.
struct CopyProgressTarget {
    int32_t& transferred;
    CopyWatch& watch;
};

// The copy's progress routine: stores the stream's byte count (its low 32 bits) and tells the
// watch. Its user data is a CopyProgressTarget.
DWORD CALLBACK CopyProgressRoutine(LARGE_INTEGER totalSize, LARGE_INTEGER totalTransferred,
                                   LARGE_INTEGER streamSize, LARGE_INTEGER streamTransferred,
                                   DWORD streamNumber, DWORD reason, HANDLE source,
                                   HANDLE destination, LPVOID data);

// The free-space rule: the room is the free bytes plus the bytes of an existing target, which
// the copy replaces or resumes in place. Passes when the room is strictly greater than the
// file's whole length (for a file under 4 GiB: with 4 GiB or more of room, or when the low 32
// bits of the room are greater than the size taken as unsigned).
bool FreeSpaceSuffices(ULONGLONG freeBytes, ULONGLONG reusedBytes, ULONGLONG length);
