// CarryOutQueued: one queued item carried out as a run does it, on whichever thread of the run
// takes it (the worker, or a helper copying ahead of it): the copy works on the queued item's
// own texts, its count goes straight into the item (which the window's refresh reads), and the
// journal hears of each step.
#pragma once

#include "transfer/copy/transfer_one.h"
#include "transfer/queue/queued_item.h"
#include "transfer/run/item_journal.h"
#include "transfer/run/transfer_reporter.h"

// `context` is the calling thread's: its folders are that thread's own. `reporter` hears of
// each chunk (CopyProgressed) and of nothing else: the outcome is the caller's to show.
// `journal` may be null.
CopyOutcome CarryOutQueued(QueuedItem& entry, OneCopyContext& context, TransferReporter& reporter,
                           ItemJournal* journal);
