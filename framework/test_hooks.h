// Places in long operations where a test can make "the middle" of the operation certain,
// whatever the speed of the machine: have a folder scan, or a drop's loop over its paths, look
// at its messages at an entry where its pacing would skip the look; act on the worker as a run
// takes up an item; hold a run or a save at an instant where a test ends the process. (A copy
// is held through the run's reporter instead.) And places where a test stands in for a fault
// this machine cannot produce: a disk that fails a file's write-back or a read. The program
// installs no hook; a place without one costs an atomic load.
#pragma once

namespace test_hooks {

enum class Place {
    kScanStep,         // a folder scan is between two entries; true: look at the messages now
    kDropStep,         // a drop is between two of its paths; true: look at the messages now
    kCopyWrittenOut,   // a copy has written every byte; true: its flush and close fail
    kRunStep,          // a run is about to carry out an item; the answer is not looked at
    kMoveRenaming,     // a move is recorded in flight and about to rename
    kMoveRenamed,      // a move has renamed and is not yet recorded carried out
    kMoveDeleting,     // a move's copy is recorded carried out, its source not yet deleted
    kItemSettled,      // the worker has recorded an item's outcome and goes on to the next
    kStateSaveWritten, // a save has written its temporary file, not yet put in place; true:
                       // memory runs out there
    kStateRead,        // a load reads a batch of records; true: the read fails (a bad sector)
    kHeldWait,         // a step waits out a held file before it tries again; true: the wait is
                       // cut to nothing (tests of the whole schedule)
    kVolumeIsFat,      // a big file's target volume is asked for its file system; true: it is
                       // taken for FAT32 (Wine names every volume NTFS)
    kThreadStart,      // a thread of our own is about to be made; true: it cannot be
    kStateSaveHeld,    // a save found init.dat or its temporary file held and waits to retry
    kJournalBatch,     // the journal's thread is about to append its next batch of records
    kMarksWritten,     // a move's in-flight marks are written, not yet flushed before its rename
    kMarksFinishing,   // the journal is about to flush finished copies' targets and mark them
    kCount
};

using Hook = bool (*)(void* context);

// Runs the place's hook and answers what it answered; false when there is none.
bool Reach(Place place);

// Installs a hook (nullptr removes it). Done while no operation can reach the place.
void Install(Place place, Hook hook, void* context);

} // namespace test_hooks
