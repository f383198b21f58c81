// StateJournalProbe: what only tests and benchmarks need to see of the state journal, to wait
// for its thread at a certain point instead of for a while.
#pragma once

#include <cstdint>

#include "state/state_journal.h"

struct StateJournalProbe {
    // True from the moment Close asks the journal's thread to stop until it starts again.
    static bool Closing(const StateJournal& journal) { return journal.Closing(); }
    // Records the file holds by now, counted in its header.
    static int32_t Records(StateJournal& journal) { return journal.Records(); }
    // Items carried out whose finished marks are not written yet (nor their work flushed).
    static int MarksPending(StateJournal& journal) { return journal.MarksPending(); }
    // True once none is pending, or the journal has stopped.
    static bool MarksDone(StateJournal& journal) { return journal.MarksDone(); }
    // True once every request handed to the thread is written, or the journal has stopped.
    static bool AllWritten(StateJournal& journal) { return journal.AllWritten(); }
};
