// TransferRun: the run state of the main window and the one worker thread that walks the
// queue. See transfer_run.cpp for the threading model.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/win32.h"
#include "framework/wnd.h"
#include "transfer/transfer_list.h"

class TransferRun {
public:
    static constexpr int32_t kNoRun = -1;
    static constexpr int32_t kEnded = -2; // ended, end not yet announced

    // `window` holds the Execute button `executeButtonId`, whose text the run switches.
    TransferRun(TransferList& items, CWnd& window, int executeButtonId);
    ~TransferRun(); // waits for a worker still running
    TransferRun(const TransferRun&) = delete;
    TransferRun& operator=(const TransferRun&) = delete;

    // Button 1007 pressed: Stop when running, otherwise start a worker (steps 2 and 3 of
    // the Execute handler; the caller does the data exchange around it).
    void ExecutePressed();

    // True from the moment a worker is started until its last step is done. Execute pressed
    // while a stopped worker is still finishing waits for it before starting the next one.
    bool WorkerActive() const { return m_workerActive.load(); }
    // Waits for the worker while still handling this thread's messages (the worker's last
    // step is a change to the button, which this thread must handle). A start that an
    // Execute press is still waiting to make is dropped: the caller is going away.
    void WaitForWorker();

    // How many runs have been started (window's thread only).
    uint32_t Starts() const { return m_starts; }

    std::atomic<uint8_t> running{0};
    std::atomic<int32_t> currentIndex{kNoRun};
    // Handed by address to every copy of the run; access through Cancel()/SetCancel().
    BOOL cancel = 0;
    BOOL Cancel() const;
    void SetCancel(BOOL value);

    static UINT __cdecl TransferWorker(LPVOID run);

private:
    struct WakeEvent;

    void Start();
    void Work();
    // Returns false when WM_QUIT came meanwhile (it is posted again for the outer loop).
    bool WaitHandlingMessages();

    TransferList& m_items;
    CWnd& m_window;
    int m_buttonId;
    std::atomic<bool> m_workerActive{false};
    // Signalled by the worker's last step; shared so the worker may signal after the run
    // object is gone.
    std::shared_ptr<WakeEvent> m_wake;
    bool m_startPending = false; // window's thread only
    bool m_startDropped = false; // window's thread only
    uint32_t m_starts = 0;       // window's thread only
};
