// Threading model. The window's thread runs ExecutePressed and WaitForWorker; during a run one
// worker thread runs TransferWorker. They share without a lock: running, currentIndex and
// m_workerActive (std::atomic), cancel (a BOOL handed by address to every copy, always
// accessed through std::atomic_ref) and each item's `transferred` (QueuedItem's atomic
// accessors). The list's mutex guards only its sequence; the worker holds a reference to the
// current item for the whole copy, so a Delete or an append never frees or moves it.
// Exactly one worker: the window's thread marks the run started (running 1, worker active)
// before it creates the thread, and starts another only after the old one's last step. That
// last step sends WM_SETTEXT to the button, so every wait for the worker handles messages.
#include "transfer/transfer_run.h"

#include "framework/message_pump.h"
#include "framework/win_thread.h"
#include "transfer/transfer_one.h"

struct TransferRun::WakeEvent {
    WakeEvent() : handle(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~WakeEvent() {
        if (handle != nullptr) {
            ::CloseHandle(handle);
        }
    }
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    HANDLE handle;
};

TransferRun::TransferRun(TransferList& items, CWnd& window, int executeButtonId)
    : m_items(items), m_window(window), m_buttonId(executeButtonId),
      m_wake(std::make_shared<WakeEvent>()) {}

TransferRun::~TransferRun() {
    WaitForWorker();
}

BOOL TransferRun::Cancel() const {
    return std::atomic_ref<BOOL>(const_cast<BOOL&>(cancel)).load();
}

void TransferRun::SetCancel(BOOL value) {
    std::atomic_ref<BOOL>(cancel).store(value);
}

void TransferRun::ExecutePressed() {
    if (running.load() != 0) {
        m_window.SetDlgItemText(m_buttonId, "実行");
        running.store(0);
        SetCancel(1);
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
    SetCancel(0);
    ::ResetEvent(m_wake->handle);
    m_workerActive.store(true);
    running.store(1); // before the thread exists, so a press right after this is a Stop
    if (AfxBeginThread(TransferWorker, this) == nullptr) {
        running.store(0);
        m_workerActive.store(false);
        return; // no run goes on, so the button keeps "実行"
    }
    m_window.SetDlgItemText(m_buttonId, "中止");
}

void TransferRun::WaitForWorker() {
    if (m_startPending) {
        m_startDropped = true;
    }
    WaitHandlingMessages();
}

bool TransferRun::WaitHandlingMessages() {
    return PumpMessagesUntil([this] { return !WorkerActive(); }, m_wake->handle);
}

UINT __cdecl TransferRun::TransferWorker(LPVOID parameter) {
    auto* run = static_cast<TransferRun*>(parameter);
    const std::shared_ptr<WakeEvent> wake = run->m_wake;
    try {
        run->Work();
    } catch (...) {
        // Only an allocation or a lock can throw here; the run then ends like after an error.
    }
    run->currentIndex.store(kEnded);
    run->running.store(0);
    run->m_window.SetDlgItemText(run->m_buttonId, "実行");
    run->m_workerActive.store(false); // the last use of *run: the window may go from here on
    ::SetEvent(wake->handle);
    return 0;
}

void TransferRun::Work() {
    // running was set by the window's thread before this thread was created.
    ForgetKnownFolders();
    for (int32_t index = 0;; ++index) {
        currentIndex.store(index);
        if (index >= m_items.Count()) {
            break; // count is read afresh, so items appended meanwhile are reached too
        }
        const TransferList::Entry entry = m_items.At(index); // held for the whole copy
        if (!entry || IsFinished(*entry)) {
            continue;
        }
        const TransferItem paths = entry->Record();
        const TransferOutcome outcome = CarryOutItem(paths, entry->TransferredCount(), cancel);
        if (outcome == TransferOutcome::kCarriedOut) {
            entry->carriedOut.store(true);
        } else if (outcome == TransferOutcome::kFailed) {
            running.store(0);
        }
        if (running.load() == 0) {
            break;
        }
    }
}
