// The guard timer of a drop's quiet list: a scan must know its ticks, so that it drops them
// and only a modal loop inside a dispatched handler fires it.
#include <gtest/gtest.h>

#include "intake/quiet_list.h"
#include "tests/support/queue_list_host.h"

namespace {

// Waits for the next WM_TIMER of this thread's queue and takes it out; false when none
// comes within the bound (the timers here fire every 200 ms at most).
bool NextTimerMessage(MSG& message) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (PeekMessageA(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            return true;
        }
        const DWORD waited = GetTickCount() - start;
        if (waited >= 10000) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000 - waited, QS_TIMER);
    }
}

void CALLBACK OtherTimerProc(HWND, UINT, UINT_PTR, DWORD) {}

}  // namespace

TEST(QuietListTest, KnowsItsGuardTicksAndNoOtherTimers) {
    testing_support::QueueListHost host;
    UINT_PTR guard = 0;
    {
        QuietList quiet(host.list.m_hWnd);
        quiet.BeforeInsert();  // redraw off, guard timer started
        MSG message{};
        ASSERT_TRUE(NextTimerMessage(message));
        EXPECT_TRUE(QuietList::IsGuardTick(message));
        guard = message.wParam;

        // A thread timer of someone else, and a window timer.
        const UINT_PTR other = SetTimer(nullptr, 0, 10, OtherTimerProc);
        const HWND window = host.list.m_hWnd;
        SetTimer(window, 5, 10, nullptr);
        bool sawOther = false;
        bool sawWindow = false;
        while (!(sawOther && sawWindow) && NextTimerMessage(message)) {
            if (message.hwnd == nullptr && message.wParam == other) {
                sawOther = true;
                EXPECT_FALSE(QuietList::IsGuardTick(message));
            } else if (message.hwnd == window) {
                sawWindow = true;
                EXPECT_FALSE(QuietList::IsGuardTick(message));
            }
        }
        EXPECT_TRUE(sawOther && sawWindow);
        KillTimer(nullptr, other);
        KillTimer(window, 5);
    }
    // Gone with its drop: a later tick of the same id is no guard's.
    MSG stale{};
    stale.message = WM_TIMER;
    stale.wParam = guard;
    EXPECT_FALSE(QuietList::IsGuardTick(stale));
}
