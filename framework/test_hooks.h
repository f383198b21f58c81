// Places in long operations where a test can make "the middle" of the operation certain,
// whatever the speed of the machine: have a folder scan, or a drop's loop over its paths, look
// at its messages at an entry where its pacing would skip the look. (A copy is held through
// the run's reporter instead.)
// And one place where a test stands in for a fault this machine cannot produce: a disk that
// fails a file's write-back. The program installs no hook; a place without one costs an
// atomic load.
#pragma once

namespace test_hooks {

enum class Place {
    kScanStep,       // a folder scan is between two entries; true: look at the messages now
    kDropStep,       // a drop is between two of its paths; true: look at the messages now
    kCopyWrittenOut, // a copy has written every byte; true: its flush and close fail
    kCount
};

using Hook = bool (*)(void* context);

// Runs the place's hook and answers what it answered; false when there is none.
bool Reach(Place place);

// Installs a hook (nullptr removes it). Done while no operation can reach the place.
void Install(Place place, Hook hook, void* context);

} // namespace test_hooks
