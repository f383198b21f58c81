// A copy's finished mark may reach the disk before its target's bytes (the copy is written
// through the system's cache, and flushing every target would make small files several
// times slower): after a crash or a power cut, the next start compares each finished copy the
// file still holds with its source, and takes it up again unless its target holds the same
// bytes.
#pragma once

#include "transfer/queue/transfer_item.h"

// True when the copy's target is whole: as long as its source and byte for byte the same,
// or when its source cannot be read (nothing to copy it from again).
bool CopiedTargetIsWhole(const TransferItem& record);
