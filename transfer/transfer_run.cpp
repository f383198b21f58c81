// Threading model. The window's thread runs every operation that changes the run; during a
// run one worker thread runs TransferWorker. They share m_running and m_workerActive
// (std::atomic, which is why the queries may be asked from any thread), m_cancel (a BOOL
// handed by address to every copy, always accessed through std::atomic_ref), each item's
// `transferred` (QueuedItem's atomic accessors) and the list. The list's mutex guards its
// sequence and the run's cursor (the current index), so a Delete moves the cursor with the
// entries and the worker steps from entry to entry, never skipping or repeating one; the
// worker holds a reference to the current item for the whole copy, so a Delete or an append
// never frees or moves it. The run knows no window: its start and end go to the observer.
// The journal, when one is set, is told of each item's steps on the worker thread and guards
// itself.
// Exactly one worker: the window's thread marks the run started (running 1, worker active)
// before it creates the thread, and starts another only after the old one's last step. That
// last step hands the end to the window's thread, so every wait for the worker handles
// messages.
// The run waits for its worker's thread before it goes.
#include "transfer/transfer_run.h"

#include <new>

#include "framework/message_pump.h"
#include "framework/test_hooks.h"
#include "framework/wow64_redirection.h"
#include "transfer/transfer_one.h"

namespace {

// The worker copies from a record built for the queued item (the copy's paths). Each chunk's
// count goes on into the queued item, which the window's refresh reads, before the run's
// reporter hears of it; the journal, when there is one, hears of the item's steps too.
class QueuedProgress : public TransferReporter {
public:
    QueuedProgress(QueuedItem& queued, TransferReporter& next, ItemJournal* journal)
        : m_queued(queued), m_next(next), m_journal(journal) {}

    // A report may show a box, which loads system libraries: the redirection is on for it.
    void CopyFailed(const TransferItem& item) override {
        const Wow64RedirectionOn shown;
        m_next.CopyFailed(item);
    }
    void DiskSpaceShort(const TransferItem& item) override {
        const Wow64RedirectionOn shown;
        m_next.DiskSpaceShort(item);
    }
    void SourceKept(const TransferItem& item) override {
        const Wow64RedirectionOn shown;
        m_next.SourceKept(item);
    }
    void TooBigForVolume(const TransferItem& item) override {
        const Wow64RedirectionOn shown;
        m_next.TooBigForVolume(item);
    }
    void MemoryShort(const TransferItem& item) override {
        const Wow64RedirectionOn shown;
        m_next.MemoryShort(item);
    }
    void CopyProgressed(const TransferItem& item) override {
        m_queued.StoreTransferred(LoadTransferred(item));
        if (m_journal != nullptr && ProgressDue(item)) {
            m_journal->Progressed(m_queued);
        }
        m_next.CopyProgressed(item);
    }
    void RenameComing(const TransferItem& item) override {
        if (m_journal != nullptr) {
            m_journal->RenameComing(m_queued);
        }
        m_next.RenameComing(item);
    }
    void CarriedOut(const TransferItem& item) override {
        m_queued.StoreTransferred(LoadTransferred(item));
        m_queued.carriedOut.store(true);
        if (m_journal != nullptr) {
            m_journal->Settled(m_queued);
        }
        m_next.CarriedOut(item);
    }

private:
    // The first bytes of a copy at once, then at most twice a second: the record is never a
    // second behind, and small chunks cost no write each.
    bool ProgressDue(const TransferItem& item) {
        const DWORD now = ::GetTickCount();
        const int32_t transferred = LoadTransferred(item);
        // A whole file is recorded as carried out right after.
        if (transferred == 0 || transferred == item.size ||
            (m_recorded && now - m_lastRecord < kProgressEveryMs)) {
            return false;
        }
        m_recorded = true;
        m_lastRecord = now;
        return true;
    }
    static constexpr DWORD kProgressEveryMs = 500;

    QueuedItem& m_queued;
    TransferReporter& m_next;
    ItemJournal* m_journal;
    bool m_recorded = false;
    DWORD m_lastRecord = 0;
};

// A step that runs out of memory ends the run as a failed copy does: reported, with the item
// left unfinished even when every byte had gone out before.
TransferOutcome CarryOutWithinMemory(TransferItem& record, RunContext& context) {
    try {
        test_hooks::Reach(test_hooks::Place::kRunStep);
        return CarryOutItem(record, context);
    } catch (const std::bad_alloc&) {
        if (LoadTransferred(record) == record.size) {
            StoreTransferred(record, 0);
        }
        context.reporter.MemoryShort(record);
        return TransferOutcome::kFailed;
    }
}

} // namespace

TransferRun::TransferRun(TransferList& items, TransferReporter& reporter, RunObserver& observer)
    : m_items(items), m_reporter(reporter), m_observer(observer),
      m_workerDone(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    m_items.SetCursor(kNoRun);
}

TransferRun::~TransferRun() {
    // The window is gone or going: no one to tell of the stop, only the worker to stop.
    m_running.store(0);
    SetCancel(1);
    WaitForWorker();
}

void TransferRun::SetJournal(ItemJournal* journal) {
    m_journal = journal;
}

void TransferRun::SetIdle() {
    m_running.store(0);
    SetCancel(0);
    m_items.SetCursor(kNoRun);
}

BOOL TransferRun::CancelFlag() const {
    return std::atomic_ref<BOOL>(const_cast<BOOL&>(m_cancel)).load();
}

void TransferRun::SetCancel(BOOL value) {
    std::atomic_ref<BOOL>(m_cancel).store(value);
}

bool TransferRun::TakeEnded() {
    return !IsRunning() && m_items.ExchangeCursor(kEnded, kNoRun);
}

void TransferRun::Stop() {
    m_observer.RunStopped();
    m_running.store(0);
    SetCancel(1);
}

void TransferRun::ExecutePressed() {
    if (IsRunning()) {
        Stop();
        return;
    }
    if (m_startPending) {
        return; // pressed again while the wait below goes on
    }
    if (WorkerActive()) {
        // A stopped worker is still finishing its item: resetting cancel now would let its
        // copy go on, and a second worker would walk the same list.
        m_startPending = true;
        const bool quit = !WaitHandlingMessages();
        const bool dropped = m_startDropped;
        m_startPending = false;
        m_startDropped = false;
        if (quit || dropped) {
            return;
        }
    }
    Start();
}

void TransferRun::Start() {
    ForgetEndedWorker();
    SetCancel(0);
    ::ResetEvent(m_workerDone.Get());
    m_workerActive.store(true);
    m_running.store(1); // before the thread exists, so a press right after this is a Stop
    // Started suspended so it cannot end and delete itself before it is ours to wait for.
    CWinThread* thread =
        AfxBeginThread(TransferWorker, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (thread == nullptr) {
        m_running.store(0);
        m_workerActive.store(false);
        ::SetEvent(m_workerDone.Get());
        return; // no run goes on, so the observer hears of none
    }
    thread->m_bAutoDelete = FALSE;
    m_worker.reset(thread);
    m_observer.RunStarted(); // before the worker can end
    thread->ResumeThread();
}

void TransferRun::WaitForWorker() {
    if (m_startPending) {
        m_startDropped = true;
    }
    WaitHandlingMessages();
    ForgetEndedWorker();
}

bool TransferRun::WaitHandlingMessages() {
    return PumpMessagesUntil([this] { return !WorkerActive(); }, m_workerDone.Get());
}

void TransferRun::ForgetEndedWorker() {
    if (m_worker == nullptr || WorkerActive()) {
        return;
    }
    // Past its last step the worker needs nothing of this thread, so a plain wait is safe.
    ::WaitForSingleObject(m_worker->m_hThread, INFINITE);
    m_worker.reset();
}

UINT __cdecl TransferRun::TransferWorker(LPVOID parameter) {
    auto* run = static_cast<TransferRun*>(parameter);
    try {
        // The items' own paths, never SysWOW64 for System32 (framework/wow64_redirection.h).
        const Wow64RedirectionOff redirection;
        run->Work();
    } catch (...) {
        // Only a lock can throw here (a step's shortage is reported in the loop); the run then
        // ends like after an error.
    }
    run->m_items.SetCursor(kEnded);
    run->m_running.store(0);
    run->m_observer.RunEnded(); // returns once the window's thread has taken it in
    run->m_workerActive.store(false);
    ::SetEvent(run->m_workerDone.Get());
    return 0;
}

void TransferRun::Work() {
    // running was set by the window's thread before this thread was created.
    m_folders.Clear();
    m_space.Clear();
    // The cursor is read afresh at every step, so items appended meanwhile are reached too.
    for (TransferList::Entry entry = m_items.CursorToFirst(); entry;
         entry = m_items.CursorToNext()) {
        if (IsFinished(*entry)) {
            continue;
        }
        bool heldByOther = false;
        try {
            heldByOther = m_items.TargetHeldByOther(*entry); // may index a loaded queue first
        } catch (const std::bad_alloc&) {
            const Wow64RedirectionOn shown;
            m_reporter.MemoryShort(entry->Record());
            m_running.store(0);
            break;
        }
        if (heldByOther) {
            const Wow64RedirectionOn shown;
            m_reporter.TargetTaken(entry->Record()); // never written over the other's file
            continue;
        }
        if (m_journal != nullptr) {
            m_journal->TakingUp(*entry);
        }
        TransferItem record = entry->Record(); // entry held meanwhile
        QueuedProgress progress(*entry, m_reporter, m_journal);
        RunContext context{m_cancel, m_folders, progress, &m_space, &m_waiting};
        const TransferOutcome outcome = CarryOutWithinMemory(record, context);
        entry->StoreTransferred(LoadTransferred(record)); // a rename's count too
        if (outcome == TransferOutcome::kCarriedOut) {
            entry->carriedOut.store(true);
        } else {
            entry->carriedOut.store(false); // a move whose source stayed was carried out first
            if (m_journal != nullptr) {
                m_journal->Settled(*entry); // a carried-out item was recorded on the way
            }
            if (outcome == TransferOutcome::kFailed) {
                m_running.store(0);
            }
        }
        test_hooks::Reach(test_hooks::Place::kItemSettled);
        if (m_running.load() == 0) {
            break;
        }
    }
}
