// How a stopped restartable copy is taken up again: the partial target carries a stamp that
// ties it to the source as it was when the copy began, so a later attempt, in this process or
// after a restart, can tell whether the target is still that source's prefix. Nothing is kept
// beside the target and nothing in the state file.
//
// The stamp: the target's last-write time is the source's, and its last-access time encodes
// the source's length (a fixed instant in 2037 plus one 100 ns tick per byte). A finished copy
// never carries it: the stamp is cleared when a copy is taken up, and a finished copy's access
// time is the time it was finished.
#pragma once

#include "framework/win32.h"

// Flushes the partial target and stamps it; false when either failed (the target then simply
// is not taken up later).
bool StampPartialTarget(HANDLE target, const FILE_BASIC_INFO& source, ULONGLONG sourceLength);

// Stamps a target that already holds every byte of the source, flushed, as a copy stopped at
// its last byte, so a later copy of that source takes it up at its end and writes nothing. Its
// read-only attribute is cleared meanwhile (the finishing copy sets the source's again), since
// a read-only target is never taken up. False when that failed.
bool StampWholeTarget(HANDLE target, const FILE_BASIC_INFO& source, ULONGLONG sourceLength);

// Where a copy of `source` onto the existing `target` can go on: the target's length when its
// stamp names the source's present last-write time and length (as the volume keeps times: FAT
// rounds them), it is not longer than the source, and the last MiB before its end agrees with
// the source byte for byte; 0 otherwise.
// Both file positions are left at the returned point. `target` must be open for reading, and
// its stamp is cleared before a nonzero answer.
ULONGLONG ResumePoint(HANDLE source, const FILE_BASIC_INFO& sourceInfo, ULONGLONG sourceLength,
                      HANDLE target, const FILE_BASIC_INFO& targetInfo);
