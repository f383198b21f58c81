// Places in long operations where a test can make "the middle" of the operation certain,
// whatever the speed of the machine: have a folder scan look at its messages at an entry
// where its pacing would skip the look; act on the worker as a run takes up an item. (A copy
// is held through the run's reporter instead.)
// And one place where a test stands in for a fault this machine cannot produce: a disk that
// fails a file's write-back. The program installs no hook; a place without one costs an
// atomic load.
#pragma once

namespace test_hooks {

enum class Place {
    kScanStep,       // a folder scan is between two entries; true: look at the messages now
    kCopyWrittenOut, // a copy has written every byte; true: its flush and close fail
    kRunStep,        // a run is about to carry out an item; the answer is not looked at
    kCount
};

using Hook = bool (*)(void* context);

// Runs the place's hook and answers what it answered; false when there is none.
bool Reach(Place place);

// Installs a hook (nullptr removes it). Done while no operation can reach the place.
void Install(Place place, Hook hook, void* context);

} // namespace test_hooks
