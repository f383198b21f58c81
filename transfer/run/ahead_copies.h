// AheadCopies: while a run's worker carries out a small file, the small files that follow it in
// the queue are carried out on helper threads, because a small file's cost is waiting (on the
// file system's metadata, and under Wine on its server), not bandwidth. What the run shows
// stays the worker's walk in queue order:
// - the worker takes each item ahead when it reaches it, waiting for it if it is still going;
// - helpers show nothing: they hand back outcomes. An item that failed ahead, or the worker's
//   own while copies go beside it, is carried out again by the worker once every copy in
//   flight has settled, so the first failure in queue order is the one shown, with the
//   free-space check and the copy's own error as they come when the item is on its own; a
//   move whose source stayed is met again so too, and a held file is not waited out beside
//   others but by the worker on its own, where its row can say so;
// - the run's cancel flag stops every copy in flight;
// - only items that cannot meet another in flight go ahead: small, unfinished, no other queued
//   item with their target (twins go in order on the worker), and no source inside another's
//   destination folder. The first item that does not qualify, a big file among them, ends the
//   look-ahead until the worker has passed it.
// Threads: the worker calls every method; helpers take waiting items and carry them out, and
// so does the worker while it waits for one. One lock guards the window of items ahead and
// their states. An item is settled once its attempt has ended, whatever its outcome.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/owned_thread.h"
#include "framework/win32.h"
#include "transfer/copy/free_space_budget.h"
#include "transfer/copy/transfer_one.h"
#include "transfer/queue/transfer_list.h"
#include "transfer/run/item_journal.h"
#include "transfer/run/transfer_reporter.h"

class AheadCopies {
public:
    // Files up to this size go ahead.
    static constexpr uint32_t kSmallFile = 1u << 20;
    // Helpers chosen from bench_transfer's unpinned small-file figure (8 threads gained most).
    static constexpr int kDefaultHelpers = 8;

    // `space` is the run's count of free space (may be null), shared by every thread;
    // `reporter` hears of the copies' chunks only.
    AheadCopies(TransferList& items, BOOL& cancel, TransferReporter& reporter, ItemJournal* journal,
                FreeSpaceBudget* space, int helpers = kDefaultHelpers);
    ~AheadCopies(); // drains the window ahead, joins the helpers
    AheadCopies(const AheadCopies&) = delete;
    AheadCopies& operator=(const AheadCopies&) = delete;

    // The worker is at `current` (index `cursor`) and is about to carry it out or take it:
    // hands the following items that qualify to the helpers. Throws std::bad_alloc.
    void LookAhead(const QueuedItem& current, int32_t cursor);

    // True while `entry` has been handed ahead and not taken yet.
    bool HasAhead(const QueuedItem& entry);

    enum class Taken {
        kNotAhead,    // not handed ahead, or not started yet: the worker carries it out itself
        kSettled,     // carried out or stopped (outcome says which)
        kFailedAhead, // failed or held on a helper; the worker must carry it out again alone
    };
    struct Result {
        Taken taken = Taken::kNotAhead;
        CopyOutcome outcome;
    };
    // The worker has reached `entry`: its result once it has settled. Items handed ahead before
    // it and not reached were removed from the queue meanwhile; they are settled and dropped.
    Result Take(const QueuedItem& entry);

    // Drops every item not started yet and waits until those in flight have settled.
    void Drain();

    // The worker carries out `entry` itself with `context`, its own: while items ahead are in
    // flight beside it, a failure is not taken at once but met again with the item on its
    // own, as a failure ahead is, so the outcome it answers never stems from a copy beside it.
    CopyOutcome CarryOutBeside(QueuedItem& entry, OneCopyContext& context);

private:
    enum class State { kWaiting, kGoing, kSettled };
    struct Slot {
        ItemRef entry;
        std::string destination; // resolved, for the look-ahead's checks
        State state = State::kWaiting;
        CopyOutcome outcome;
    };

    // ResolveTypedPath, kept for the last text: a drop's items share their destination.
    bool Resolve(const char* typed, std::string& resolved);
    // The worker's wait, under the lock, until `done` holds.
    template <typename Done> void WaitAsWorker(std::unique_lock<std::mutex>& lock, Done done);
    Slot* FirstWaiting(); // under the lock
    // The worker's wait for `awaited`, under the lock, carrying out waiting items meanwhile.
    void HelpUntilSettled(std::unique_lock<std::mutex>& lock, Slot& awaited);
    bool Stopped() const; // the run's cancel flag is set
    void StartHelpers();
    static void HelperEntry(void* self);
    void Help();
    void CarryOut(Slot& slot, KnownFolders& folders);

    TransferList& m_items;
    BOOL& m_cancel;
    TransferReporter& m_reporter;
    ItemJournal* m_journal;
    FreeSpaceBudget* m_space;
    const size_t m_helperCount;
    const size_t m_window; // items ahead at most, waiting or going

    // Worker only: the destination of the item it is on, resolved, and the last resolution.
    std::string m_currentDestination;
    std::string m_lastTyped;
    std::string m_lastResolved;
    bool m_lastKnown = false;
    KnownFolders m_workerFolders; // for the items the worker carries out as a helper

    std::mutex m_lock;
    // Each wake is a call to the system (under Wine, to its server), so a helper is woken per
    // item handed ahead, and the worker only when it waits for a settled item.
    std::condition_variable m_work;    // helpers wait here for an item
    std::condition_variable m_settled; // the worker waits here
    bool m_workerWaits = false;
    std::deque<std::unique_ptr<Slot>> m_ahead; // in queue order
    bool m_quit = false;
    std::unique_ptr<OwnedThread[]> m_helpers; // worker only; joined by the destructor
};
