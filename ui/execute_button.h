// ExecuteButton: the main window's answer to a run's start and end, the Execute button's
// text: "中止" while a run goes on, "実行" once it is stopped or has ended.
#pragma once

#include "framework/win32.h"
#include "framework/wnd.h"
#include "transfer/run/run_observer.h"

class ExecuteButton : public RunObserver {
public:
    ExecuteButton(CWnd& window, int buttonId) : m_window(window), m_buttonId(buttonId) {}

    void RunStarted() override;
    void RunStopped() override;
    // Sent from the worker, so the window's thread sets the text while the worker waits.
    void RunEnded() override;

private:
    CWnd& m_window;
    int m_buttonId;
    // Taken on the window's thread at the start, before the worker runs: the worker never
    // looks at the window object itself.
    HWND m_button = nullptr;
};
