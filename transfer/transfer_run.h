// TransferRun: the run state of the main window and the one worker thread that walks the
// queue. See transfer_run.cpp for the threading model.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/scoped_handles.h"
#include "framework/win32.h"
#include "framework/win_thread.h"
#include "framework/wnd.h"
#include "transfer/item_journal.h"
#include "transfer/known_folders.h"
#include "transfer/transfer_list.h"
#include "transfer/transfer_reporter.h"

class TransferRun {
public:
    // Values of the current index besides the item indices.
    static constexpr int32_t kNoRun = -1; // no run, or its end has been announced
    static constexpr int32_t kEnded = -2; // ended, end not yet announced

    // `window` holds the Execute button `executeButtonId`, whose text the run switches; the
    // engine's errors go to `reporter`. The run keeps its cursor in `items`.
    TransferRun(TransferList& items, CWnd& window, int executeButtonId, TransferReporter& reporter);
    ~TransferRun(); // stops a run still going on and waits for its worker
    TransferRun(const TransferRun&) = delete;
    TransferRun& operator=(const TransferRun&) = delete;

    // The window's set-up: not running, cancel clear, no run.
    void SetIdle();
    // Where the workers from now on record each item's steps; none when null. Set while no
    // worker runs.
    void SetJournal(ItemJournal* journal);

    // The Execute button pressed: Stop when running, otherwise start a worker (the caller
    // does the data exchange around it). Execute pressed while a stopped worker is still
    // finishing waits for it, handling messages, before it starts the next one.
    void ExecutePressed();
    // The button reads "実行" again, running is cleared and cancel set at once; the worker
    // leaves its loop when the item it is on returns.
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
    // The flag every copy of the run watches (1 after Stop).
    BOOL CancelFlag() const;

    // Waits for the worker while still handling this thread's messages (the worker's last
    // step is a change to the button, which this thread must handle). A start that an
    // Execute press is still waiting to make is dropped: the caller is going away.
    void WaitForWorker();

    // How many runs have been started (window's thread only).
    uint32_t Starts() const { return m_starts; }

private:
    friend struct TransferRunProbe; // tests and benchmarks pose run states with it

    static UINT __cdecl TransferWorker(LPVOID run);
    void Start();
    void Work();
    void SetCancel(BOOL value);
    // Returns false when WM_QUIT came meanwhile (it is posted again for the outer loop).
    bool WaitHandlingMessages();
    void ForgetEndedWorker();

    TransferList& m_items;
    CWnd& m_window;
    int m_buttonId;
    TransferReporter& m_reporter;
    ItemJournal* m_journal = nullptr; // set before a worker starts, read by it
    KnownFolders m_folders; // worker only
    std::atomic<uint8_t> m_running{0};
    BOOL m_cancel = 0; // handed by address to every copy; accessed through std::atomic_ref
    std::atomic<bool> m_workerActive{false};
    EventHandle m_workerDone;             // set by the worker's last step
    HWND m_button = nullptr;              // taken on the window's thread before each worker starts
    std::unique_ptr<CWinThread> m_worker; // window's thread only
    bool m_startPending = false;          // window's thread only
    bool m_startDropped = false;          // window's thread only
    uint32_t m_starts = 0;                // window's thread only
};
