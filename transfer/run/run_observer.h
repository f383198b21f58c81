// RunObserver: where a run tells of its start and its end, so that the run itself knows no
// window. The program's switches the Execute button's text; tests record the calls.
#pragma once

class RunObserver {
public:
    virtual ~RunObserver() = default;

    // On the window's thread, when a worker has been made and before it runs.
    virtual void RunStarted() = 0;
    // On the window's thread, when Stop was pressed; the worker may still finish its item.
    virtual void RunStopped() = 0;
    // The worker's last step, on the worker thread. It hands the end to the window's thread
    // and returns once that thread has taken it in, so whoever waits there for the worker
    // must go on handling messages.
    virtual void RunEnded() = 0;
};
