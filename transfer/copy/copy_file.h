// CopyFileWithProgress: our own file copy with the contract of the system's CopyFileExA
// (progress routine, cancel flag, flags, last error), because the system copy under some
// hosts ignores both the routine and the cancel flag.
#pragma once

#include "framework/win32.h"

enum class CopyDurability {
    kBuffered, // as the system copy: the target is closed, the cache writes it out later
    kFlushed,  // the target's data is flushed to disk before it is closed (a move follows)
};

// Copies `existing` to `newName` (our ANSI paths, of any length: framework/system_path.h),
// replacing an existing target unless COPY_FILE_FAIL_IF_EXISTS is given. The progress routine
// gets stream byte counts; `cancel` is read between chunks and a stop fails with
// ERROR_REQUEST_ABORTED (after the last chunk it comes too late: the copy finishes).
// Attributes, the last-write time and the named streams (transfer/copy/named_streams.h) are
// carried over.
// A failure or a stop leaves the partial target in place (PROGRESS_CANCEL deletes it). With
// COPY_FILE_RESTARTABLE the partial target is flushed and stamped, and a later call with the
// same source and target goes on where it stopped when the target is provably the unchanged
// source's prefix (transfer/copy_resume.h); the first progress report then carries the resume
// point. The source is never written: a target that is the source itself fails before
// anything is written. TRUE only when every byte is written and the target closed without
// error. A source of 4 GiB or more bound for a FAT volume fails with ERROR_FILE_TOO_LARGE
// before the target is opened. Reading runs ahead of writing on a thread of its own for files
// of several chunks.
BOOL CopyFileWithProgress(LPCSTR existing, LPCSTR newName, LPPROGRESS_ROUTINE progress, LPVOID data,
                          LPBOOL cancel, DWORD flags,
                          CopyDurability durability = CopyDurability::kBuffered);
