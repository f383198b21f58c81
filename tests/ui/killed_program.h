// KilledProgram: a copy of this test program in a process of its own that runs the real main
// window in a given folder until it reaches a chosen instant, where it is held (a test hook or
// the run's reporter waits for ever) and the parent ends it as a crash or a power cut would,
// with TerminateProcess. The instant is made certain by the hook, never by timing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/scoped_handles.h"
#include "framework/test_hooks.h"
#include "transfer/queue/transfer_item.h"
#include "transfer/run/transfer_reporter.h"

namespace crash_testing {

// What the child does in its window before it is held.
enum class Steps {
    kDrop,               // drops the files
    kDropAndDelete,      // drops them, then Delete on row 1
    kDropAndDeletes,     // drops them, then Delete nth times on the rows DeletedRows draws
    kDropDeleteAndClose, // drops them, Delete on row 1, then closes the window
    kDropAndRun,         // drops them, then Execute
    kDropAndClose,       // drops them, then closes the window
    kDropRunAndClose,    // drops them, runs them to the end, then closes the window
    kDropRunAndStop,     // drops them, then Execute, and Stop when the place is reached the nth
                         // time; held once the run has ended
    kLongDrop,           // drops the folder "tree" of the files' folder; held at its nth entry
                         // once init.dat holds every item taken in by then
    kDropShown, // drops the folder "tree" of the files' folder, whose `count` files are rows
                // once it has ended, and waits nth ms more
};

// Where the child is held besides the places of the test hooks: after its steps, in the
// first chunk of a copy (reported by the run's reporter), or with the copies of files nth ..
// count-1 held at their starts, all at once, once files 0 .. nth-1 are carried out (whichever
// threads, worker or helpers, do each) and marked so, or in a copy at a given count (stopped
// there, the child is held once the item is settled).
enum class HoldAt { kAfterSteps, kPlace, kInCopy, kCopiesAtStart, kAtCount };

struct ChildOrder {
    Steps steps = Steps::kDrop;
    TransferMode mode = kModeCopy;
    std::string files; // folder of the files dropped, f0.dat .. f<count-1>.dat
    std::string destination;
    int count = 0;
    HoldAt hold = HoldAt::kAfterSteps;
    test_hooks::Place place = test_hooks::Place::kCount; // with HoldAt::kPlace
    int nth = 1;                                         // held the nth time the place is reached
    // Helpers copying small files ahead of the worker. None by default: most instants are one
    // item's step, which a copy ahead would pass.
    int helpers = 0;
    // Power cuts the child makes itself where it is held, before it tells the parent, so
    // nothing it does after the instant reaches the disk: "VOLUME<tab>ORDER" lines joined by ';'
    // (tests/support/power_cut_volume.h).
    std::string cutAtHold;
    // "VOLUME<tab>PATH": the first time a copy has written part of its file, the child waits
    // there until the file at PATH on the power-cut volume VOLUME has nothing unflushed.
    std::string flushedInCopy;
    uint64_t seed = 0; // with Steps::kDropAndDeletes
    // With HoldAt::kAtCount: the count the copy in flight is held at (or, with `stopThere`,
    // stopped at as by 「中止」), reached when its count is at most one byte short of it.
    uint32_t atCount = 0;
    bool stopThere = false;
};

// The rows Delete is pressed on, one a press, in a list of `count` rows: drawn from `seed`.
std::vector<int> DeletedRows(uint64_t seed, int count, int presses);

// The name of file i of an order.
std::string FileName(int i);

class KilledProgram {
public:
    KilledProgram() = default;
    ~KilledProgram(); // kills a child still running
    KilledProgram(const KilledProgram&) = delete;
    KilledProgram& operator=(const KilledProgram&) = delete;

    // Starts the child with its current folder `folder` and waits until it is held; false
    // when it ended or was not held within the bound.
    bool StartAndWaitHeld(const std::string& folder, const ChildOrder& order);
    // Ends it at once and waits until it is gone.
    void Kill();
    // What the child found where it was held: in a copy, the transferred count; in a long
    // drop, the records init.dat held.
    int32_t HeldCount() const { return m_heldCount; }
    // The child's main window (held after its steps, it goes on answering), null if none.
    HWND MainWindow() const;

private:
    void ShowOutput(); // what the child printed, once it has ended
    ScopedHandle<KernelHandleTraits> m_process;
    int32_t m_heldCount = -1;
    DWORD m_processId = 0;
    // Where the child writes what it prints, shown once it has ended: a killed child that
    // lingers a moment in the system must not hold the test's own output open.
    std::string m_output;
};

// The child's side. True when this process was started as a child; it then carries out its
// order and is held, never to return.
bool IsChild();
[[noreturn]] void RunChildOrder();

// The errors of the run the next start carries out, counted.
class CountingReporter : public TransferReporter {
public:
    void CopyFailed(const QueuedItem& item) override { Note(item); }
    void DiskSpaceShort(const QueuedItem& item) override { Note(item); }
    std::vector<std::string> failed;

private:
    void Note(const QueuedItem& item) { failed.push_back(item.Name()); }
};

} // namespace crash_testing
