// CarryOutQueued: one queued item carried out as a run does it, on whichever thread of the run
// takes it (the worker, or a helper copying ahead of it): the copy works on a record built from
// the queued item, whose count follows every chunk; the journal hears of each step.
#pragma once

#include "framework/win32.h"
#include "transfer/item_journal.h"
#include "transfer/known_folders.h"
#include "transfer/queued_item.h"
#include "transfer/transfer_one.h"
#include "transfer/transfer_reporter.h"

// `folders` belongs to the calling thread; `journal` may be null. A shortage of memory is
// reported through `reporter` and ends as a failure, with the item left unfinished.
TransferOutcome CarryOutQueued(QueuedItem& entry, BOOL& cancel, KnownFolders& folders,
                               TransferReporter& reporter, ItemJournal* journal);
