// ItemJournal: where a run records what it does to each queued item as it goes, so a record of
// the queue kept outside the process (the state file) follows it. Called on the thread that
// carries the item out (the worker or a helper), for several items at once.
#pragma once

#include "transfer/queue/queued_item.h"

class ItemJournal {
public:
    virtual ~ItemJournal() = default;

    // The worker is about to carry out the item: the item, and every queued item before and
    // after it, must be in the record first, or a process ended during the step would leave
    // them out.
    virtual void TakingUp(QueuedItem& item) = 0;
    // A move is about to rename: until it settles the item is in flight, and who finds it so
    // later looks at its source and target to know whether the rename took place.
    virtual void RenameComing(QueuedItem& item) = 0;
    // The item's transferred count has grown during a copy.
    virtual void Progressed(QueuedItem& item) = 0;
    // The item is carried out (for a move by copy, before its source is deleted), stopped or
    // failed: recorded before the worker takes the next one.
    virtual void Settled(QueuedItem& item) = 0;
};
