// TransferReporter: where a run's worker tells the user what its items came to, so the run
// itself shows nothing. Whoever makes a run gives it one; the program's shows a message box
// for each, tests record the calls.
#pragma once

#include "transfer/queue/queued_item.h"

class TransferReporter {
public:
    virtual ~TransferReporter() = default;

    // Each of these is called by the worker thread alone, which goes on only once it returns.
    // The item stays unfinished; the run then ends, except after SourceKept and TargetTaken.
    virtual void CopyFailed(const QueuedItem& item) = 0;     // a copy failed, not stopped
    virtual void DiskSpaceShort(const QueuedItem& item) = 0; // the free-space check failed
    // The item's file is 4 GiB or more and its target volume is FAT, which cannot hold it;
    // nothing was written, no target made.
    virtual void TooBigForVolume(const QueuedItem&) {}
    // A move copied the item, but its source could not be deleted, even after waiting (in use
    // by another program, read-only media, no right to delete). Its target is in place, so a
    // later run only deletes the source; the run goes on.
    virtual void SourceKept(const QueuedItem&) {}
    // Memory ran out while the run carried out the item. A run's own report: reporters for
    // single items need not answer it.
    virtual void MemoryShort(const QueuedItem&) {}
    // The item's target is the file of an earlier queued item with another source, so the item
    // was passed over; the run goes on.
    virtual void TargetTaken(const QueuedItem&) {}

    // After each chunk of a copy, on the thread carrying the item out (the worker, or a helper
    // copying ahead of it), with the item's count just stored. The windows read the count once
    // a second instead, so the program does nothing here; tests use it to act while a copy is
    // certainly under way.
    virtual void CopyProgressed(const QueuedItem&) {}
    // The item's file is in place and recorded so, on the thread that carried it out; tests
    // use it to count items done on any thread.
    virtual void CarriedOut(const QueuedItem&) {}
};
