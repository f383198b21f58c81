// TransferReporter: where the engine tells of what it meets while it carries out an item, so
// the engine itself shows nothing. Whoever makes a run gives it one; the program's shows the
// engine's two error messages, tests record the calls.
#pragma once

#include "transfer/transfer_item.h"

class TransferReporter {
public:
    virtual ~TransferReporter() = default;

    // Both are called on the worker thread, which goes on only once they return; the item's
    // run then ends.
    virtual void CopyFailed(const TransferItem& item) = 0;     // a copy failed, not stopped
    virtual void DiskSpaceShort(const TransferItem& item) = 0; // the free-space check failed
    // On the worker thread: the item's target is the file of an earlier queued item with
    // another source, so the item was left as it is, unfinished; the run goes on.
    virtual void TargetTaken(const TransferItem&) {}

    // After each chunk of a copy, on the worker thread, with `transferred` just stored. The
    // windows read `transferred` once a second instead, so the program does nothing here;
    // tests use it to act while a copy is certainly under way.
    virtual void CopyProgressed(const TransferItem&) {}
};
