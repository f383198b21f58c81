// transfer/run owns carrying the queue out: the worker's walk over the queue, small files
// copied ahead on helpers, the journal's steps and the boxes the worker shows for what its
// items came to. It stands on transfer/queue and transfer/copy (each item's copy is
// TransferOne's); the layers above see it through `transfer`.
//
// TransferRun: the run state of the main window and the one worker thread that walks the
// queue. See transfer_run.cpp for the threading model.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/scoped_handles.h"
#include "framework/win32.h"
#include "framework/win_thread.h"
#include "transfer/copy/free_space_budget.h"
#include "transfer/copy/known_folders.h"
#include "transfer/copy/transfer_one.h"
#include "transfer/queue/transfer_list.h"
#include "transfer/run/ahead_copies.h"
#include "transfer/run/item_journal.h"
#include "transfer/run/run_observer.h"
#include "transfer/run/transfer_reporter.h"

class TransferRun {
public:
    // Values of the current index besides the item indices.
    static constexpr int32_t kNoRun = -1; // no run, or its end has been announced
    static constexpr int32_t kEnded = -2; // ended, end not yet announced

    // What the items come to goes to `reporter`, the run's start and end to `observer`. The
    // run keeps its cursor in `items`.
    TransferRun(TransferList& items, TransferReporter& reporter, RunObserver& observer);
    ~TransferRun(); // stops a run still going on and waits for its worker
    TransferRun(const TransferRun&) = delete;
    TransferRun& operator=(const TransferRun&) = delete;

    // The window's set-up: not running, cancel clear, no run.
    void SetIdle();
    // Where the workers from now on record each item's steps; none when null. Set while no
    // worker runs.
    void SetJournal(ItemJournal* journal);

    // Execute pressed: Stop when running, otherwise start a worker (the caller
    // does the data exchange around it). Execute pressed while a stopped worker is still
    // finishing waits for it, handling messages, before it starts the next one.
    void ExecutePressed();
    // The observer hears of it, running is cleared and cancel set at once; the worker leaves
    // its loop when the item it is on returns.
    void Stop();

    // True while the worker is inside its loop and has not been told to stop.
    bool IsRunning() const { return m_running.load() != 0; }
    // True from the moment a worker is started until its last step is done.
    bool WorkerActive() const { return m_workerActive.load(); }
    // kNoRun, kEnded, or the index the worker is at (count for a moment after the last item).
    int32_t CurrentIndex() const { return m_items.Cursor(); }
    // True once for each ended run: moves the index from kEnded to kNoRun. A run started since
    // the last end is running before its worker has moved the index off kEnded; that old end
    // is not taken then, and the new run's index is left alone.
    bool TakeEnded();
    // The thread of the worker not yet waited for, 0 when none (window's thread only): the
    // boxes it shows are its own windows.
    DWORD WorkerThreadId() const { return m_worker != nullptr ? m_worker->m_nThreadID : 0; }

    // Waits for the worker while still handling this thread's messages (the worker's last
    // step hands its end to this thread through the observer). A start that an
    // Execute press is still waiting to make is dropped: the caller is going away.
    void WaitForWorker();
    // True while the worker waits out a held file of the item at the current index.
    bool IsWaiting() const { return m_waiting.load(); }

private:
    friend struct TransferRunProbe; // tests and benchmarks pose run states and look in

    static UINT __cdecl TransferWorker(LPVOID run);
    void Start();
    void Work();
    // What the worker does with an item it reaches itself: passes over it (finished, or its
    // target another's), carries it out, or ends the run (memory ran out, reported).
    enum class Step { kPass, kCarryOut, kEnd };
    Step StepFor(const QueuedItem& entry);
    // Shows what an item came to, if anything; false when the run ends on it.
    bool Show(const QueuedItem& entry, const CopyOutcome& outcome);
    // The worker's one way to a box.
    void ShowBox(void (TransferReporter::*box)(const QueuedItem&), const QueuedItem& entry);
    void SetCancel(BOOL value);
    // Returns false when the thread was told to quit meanwhile (posted again for the outer
    // loop).
    bool WaitHandlingMessages();
    void ForgetEndedWorker();

    TransferList& m_items;
    TransferReporter& m_reporter;
    RunObserver& m_observer;
    ItemJournal* m_journal = nullptr; // set before a worker starts, read by it
    // How many helpers copy small files ahead of the worker (0: the worker alone):
    // AheadCopies::kDefaultHelpers, or none for a process on one processor, where they only
    // take turns with the worker and the system. Read by the worker.
    int m_helpers;
    KnownFolders m_folders;  // worker only
    FreeSpaceBudget m_space; // the worker's items; guards itself
    std::atomic<uint8_t> m_running{0};
    BOOL m_cancel = 0; // handed by address to every copy; accessed through std::atomic_ref
    std::atomic<bool> m_workerActive{false};
    std::atomic<bool> m_waiting{false};   // written by the worker
    EventHandle m_workerDone;             // set by the worker's last step
    std::unique_ptr<CWinThread> m_worker; // window's thread only
    bool m_startPending = false;          // window's thread only
    bool m_startDropped = false;          // window's thread only
};
