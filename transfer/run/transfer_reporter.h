// TransferReporter: where the engine tells of what it meets while it carries out an item, so
// the engine itself shows nothing. Whoever makes a run gives it one; the program's shows the
// engine's error messages, tests record the calls.
#pragma once

#include "transfer/queue/transfer_item.h"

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
    // On the worker thread: a move copied the item, but its source could not be deleted, even
    // after waiting (held by another program, read-only media, no right to delete). The item
    // stays unfinished with its target in place, so a later run only deletes the source; the
    // run goes on.
    virtual void SourceKept(const TransferItem&) {}
    // On the worker thread: the item's file is 4 GiB or more and its target volume is FAT,
    // which cannot hold it; nothing was written, no target made. The run then ends, as after
    // an error.
    virtual void TooBigForVolume(const TransferItem&) {}

    // Memory ran out while the run carried out the item, on the worker thread, which goes on
    // only once this returns; the item is left unfinished and the run ends. A run's own
    // report: reporters for single items need not answer it.
    virtual void MemoryShort(const TransferItem&) {}

    // After each chunk of a copy, on the thread carrying the item out (the worker, or a helper
    // copying ahead of it), with `transferred` just stored. The windows read `transferred`
    // once a second instead, so the program does nothing here; tests use it to act while a
    // copy is certainly under way.
    virtual void CopyProgressed(const TransferItem&) {}

    // On the thread carrying the item out, at the two instants a record kept of the queue must
    // follow: a move is about to rename (it is then in flight until the item is carried out or
    // fails), and the item is carried out (for a move by copy, before its source is deleted,
    // so the record says so first).
    virtual void RenameComing(const TransferItem&) {}
    virtual void CarriedOut(const TransferItem&) {}
};
