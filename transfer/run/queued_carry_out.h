// CarryOutQueued: one queued item carried out as a run does it, on whichever thread of the run
// takes it (the worker, or a helper copying ahead of it): the copy works on a record built from
// the queued item, whose count follows every chunk; the journal hears of each step.
#pragma once

#include "framework/win32.h"
#include "transfer/run/item_journal.h"
#include "transfer/queue/queued_item.h"
#include "transfer/run/transfer_one.h"

// `run` is the calling thread's: its folders are that thread's own, its reporter hears of the
// steps after the queued item; `journal` may be null. A shortage of memory is reported through
// the reporter and ends as a failure, with the item left unfinished.
TransferOutcome CarryOutQueued(QueuedItem& entry, const RunContext& run, ItemJournal* journal);
