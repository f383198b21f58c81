// Threading model. The window's thread runs every operation that changes the run; during a
// run one worker thread runs TransferWorker. They share m_running and m_workerActive
// (std::atomic, which is why the queries may be asked from any thread), m_cancel (a BOOL
// handed by address to every copy, always accessed through std::atomic_ref), each item's
// `transferred` (QueuedItem's atomic accessors) and the list. The list's mutex guards its
// sequence and the run's cursor (the current index), so a Delete moves the cursor with the
// entries and the worker steps from entry to entry, never skipping or repeating one; the
// worker holds a reference to the current item for the whole copy, so a Delete or an append
// never frees or moves it. The run knows no window: its start and end go to the observer.
// Small files that follow the worker's are carried out on helper threads meanwhile
// (AheadCopies, which owns them and says what they touch); the worker takes each when it
// reaches it, so it still walks the queue in order, and it alone turns outcomes into boxes.
// The journal, when one is set, is told of each item's steps on the thread carrying it out and
// guards itself.
// Exactly one worker: the window's thread marks the run started (running 1, worker active)
// before it creates the thread, and starts another only after the old one's last step. That
// last step hands the end to the window's thread, so every wait for the worker handles
// messages.
// The run waits for its worker's thread before it goes.
#include "transfer/run/transfer_run.h"

#include <new>

#include "framework/brief_poll.h"
#include "framework/message_pump.h"
#include "framework/test_hooks.h"
#include "framework/wow64_redirection.h"
#include "transfer/run/ahead_copies.h"

TransferRun::TransferRun(TransferList& items, TransferReporter& reporter, RunObserver& observer)
    : m_items(items), m_reporter(reporter), m_observer(observer),
      m_helpers(HasOtherProcessors() ? AheadCopies::kDefaultHelpers : 0),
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
    AheadCopies ahead(m_items, m_cancel, m_reporter, m_journal, &m_space, m_helpers);
    OneCopyContext context{m_cancel, m_folders, &m_space, &m_waiting};
    // The cursor is read afresh at every step, so items appended meanwhile are reached too.
    for (TransferList::Entry entry = m_items.CursorToFirst(); entry;
         entry = m_items.CursorToNext()) {
        const bool handedAhead = ahead.HasAhead(*entry);
        if (!handedAhead && IsFinished(*entry)) {
            continue;
        }
        if (m_running.load() != 0) {
            try {
                ahead.LookAhead(*entry, m_items.Cursor());
            } catch (const std::bad_alloc&) {
                // Nothing more goes ahead this step; the worker's own items still go.
            }
        }
        CopyOutcome outcome;
        const AheadCopies::Result taken = handedAhead ? ahead.Take(*entry) : AheadCopies::Result();
        if (taken.taken == AheadCopies::Taken::kSettled) {
            outcome = taken.outcome;
        } else {
            if (taken.taken == AheadCopies::Taken::kFailedAhead) {
                // Again on its own, as without helpers, so what it shows is what it meets then.
                ahead.Drain();
            } else if (const Step step = StepFor(*entry); step != Step::kCarryOut) {
                if (step == Step::kEnd) {
                    break;
                }
                continue;
            }
            test_hooks::Reach(test_hooks::Place::kRunStep);
            outcome = ahead.CarryOutBeside(*entry, context);
        }
        if (!Show(*entry, outcome)) {
            m_running.store(0);
        }
        test_hooks::Reach(test_hooks::Place::kItemSettled);
        if (m_running.load() == 0) {
            break;
        }
    }
    ahead.Drain();
}

TransferRun::Step TransferRun::StepFor(const QueuedItem& entry) {
    if (IsFinished(entry)) {
        return Step::kPass;
    }
    bool taken = false;
    try {
        taken = m_items.TargetHeldByOther(entry); // may index a loaded queue first
    } catch (const std::bad_alloc&) {
        ShowBox(&TransferReporter::MemoryShort, entry);
        m_running.store(0);
        return Step::kEnd;
    }
    if (taken) {
        ShowBox(&TransferReporter::TargetTaken, entry);
        return Step::kPass; // never written over the other's file
    }
    return Step::kCarryOut;
}

bool TransferRun::Show(const QueuedItem& entry, const CopyOutcome& outcome) {
    if (outcome.end == CopyEnd::kDone || outcome.end == CopyEnd::kStopped) {
        return true; // a stop is told by no box
    }
    switch (outcome.fault) {
    case CopyFault::kDiskSpaceShort:
        ShowBox(&TransferReporter::DiskSpaceShort, entry);
        return false;
    case CopyFault::kTooBigForVolume:
        ShowBox(&TransferReporter::TooBigForVolume, entry);
        return false;
    case CopyFault::kSourceKept:
        ShowBox(&TransferReporter::SourceKept, entry);
        return true;
    case CopyFault::kMemoryShort:
        ShowBox(&TransferReporter::MemoryShort, entry);
        return false;
    case CopyFault::kNone: // a held file that was not waited out: the worker's copies wait
    case CopyFault::kCopyError:
        break;
    }
    ShowBox(&TransferReporter::CopyFailed, entry);
    return false;
}

void TransferRun::ShowBox(void (TransferReporter::*box)(const QueuedItem&),
                          const QueuedItem& entry) {
    // A box loads system libraries, which needs the redirection this thread turned off.
    const Wow64RedirectionOn shown;
    (m_reporter.*box)(entry);
}
