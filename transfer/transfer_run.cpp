// Threading model. The window's thread runs every operation that changes the run; during a
// run one worker thread runs TransferWorker. They share m_running and m_workerActive
// (std::atomic, which is why the queries may be asked from any thread), m_cancel (a BOOL
// handed by address to every copy, always accessed through std::atomic_ref), each item's
// `transferred` (QueuedItem's atomic accessors) and the list. The list's mutex guards its
// sequence and the run's cursor (the current index), so a Delete moves the cursor with the
// entries and the worker steps from entry to entry, never skipping or repeating one; the
// worker holds a reference to the current item for the whole copy, so a Delete or an append
// never frees or moves it. Of the window the worker knows only the button's handle, taken on
// the window's thread before the worker starts.
// Exactly one worker: the window's thread marks the run started (running 1, worker active)
// before it creates the thread, and starts another only after the old one's last step. That
// last step sends WM_SETTEXT to the button, so every wait for the worker handles messages.
// The run waits for its worker's thread before it goes.
#include "transfer/transfer_run.h"

#include "framework/message_pump.h"
#include "transfer/transfer_one.h"

namespace {

// The worker copies from a record built for the queued item (the copy's paths). Each chunk's
// count goes on into the queued item, which the window's refresh reads, before the run's
// reporter hears of it.
class QueuedProgress : public TransferReporter {
public:
    QueuedProgress(QueuedItem& queued, TransferReporter& next) : m_queued(queued), m_next(next) {}

    void CopyFailed(const TransferItem& item) override { m_next.CopyFailed(item); }
    void DiskSpaceShort(const TransferItem& item) override { m_next.DiskSpaceShort(item); }
    void CopyProgressed(const TransferItem& item) override {
        m_queued.StoreTransferred(LoadTransferred(item));
        m_next.CopyProgressed(item);
    }

private:
    QueuedItem& m_queued;
    TransferReporter& m_next;
};

} // namespace

TransferRun::TransferRun(TransferList& items, CWnd& window, int executeButtonId,
                         TransferReporter& reporter)
    : m_items(items), m_window(window), m_buttonId(executeButtonId), m_reporter(reporter),
      m_workerDone(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    m_items.SetCursor(kNoRun);
}

TransferRun::~TransferRun() {
    // The window is gone or going: no button to switch, only the worker to stop.
    m_running.store(0);
    SetCancel(1);
    WaitForWorker();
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
    m_window.SetDlgItemText(m_buttonId, "実行");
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
    m_button = m_window.GetDlgItem(m_buttonId);
    m_workerActive.store(true);
    m_running.store(1); // before the thread exists, so a press right after this is a Stop
    ++m_starts;
    // Started suspended so it cannot end and delete itself before it is ours to wait for.
    CWinThread* thread =
        AfxBeginThread(TransferWorker, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (thread == nullptr) {
        m_running.store(0);
        m_workerActive.store(false);
        ::SetEvent(m_workerDone.Get());
        return; // no run goes on, so the button keeps "実行"
    }
    thread->m_bAutoDelete = FALSE;
    m_worker.reset(thread);
    thread->ResumeThread();
    m_window.SetDlgItemText(m_buttonId, "中止");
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
        run->Work();
    } catch (...) {
        // Only an allocation or a lock can throw here; the run then ends like after an error.
    }
    run->m_items.SetCursor(kEnded);
    run->m_running.store(0);
    // The worker's one change to a window: sent, so the window's thread makes it while the
    // worker waits.
    ::SendMessageA(run->m_button, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("実行"));
    run->m_workerActive.store(false);
    ::SetEvent(run->m_workerDone.Get());
    return 0;
}

void TransferRun::Work() {
    // running was set by the window's thread before this thread was created.
    m_folders.Clear();
    // The cursor is read afresh at every step, so items appended meanwhile are reached too.
    for (TransferList::Entry entry = m_items.CursorToFirst(); entry;
         entry = m_items.CursorToNext()) {
        if (IsFinished(*entry)) {
            continue;
        }
        if (m_items.TargetHeldByOther(*entry)) {
            m_reporter.TargetTaken(entry->Record()); // never written over the other's file
            continue;
        }
        TransferItem record = entry->Record(); // entry held meanwhile
        QueuedProgress progress(*entry, m_reporter);
        RunContext context{m_cancel, m_folders, progress};
        const TransferOutcome outcome = CarryOutItem(record, context);
        entry->StoreTransferred(LoadTransferred(record)); // a rename's count too
        if (outcome == TransferOutcome::kCarriedOut) {
            entry->carriedOut.store(true);
        } else if (outcome == TransferOutcome::kFailed) {
            m_running.store(0);
        }
        if (m_running.load() == 0) {
            break;
        }
    }
}
