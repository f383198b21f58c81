// The guard timer of a drop's quiet list: a scan must know its ticks, so that it drops them
// and only a modal loop inside a dispatched handler fires it.
#include <gtest/gtest.h>

#include "intake/quiet_list.h"
#include "tests/support/queue_list_host.h"

namespace {

// Waits for the next tick of a thread timer (one with no window) and takes it out; false when
// none comes within a bound far beyond the guard timer's period.
bool NextThreadTimerTick(MSG& message) {
    const DWORD start = GetTickCount();
    for (;;) {
        while (PeekMessageA(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            if (message.hwnd == nullptr) {
                return true;
            }
        }
        const DWORD waited = GetTickCount() - start;
        if (waited >= 10000) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000 - waited, QS_TIMER);
    }
}

} // namespace

TEST(QuietListTest, KnowsItsGuardTicksAndNoOtherMessages) {
    testing_support::QueueListHost host;
    UINT_PTR guard = 0;
    {
        QuietList quiet(host.list.m_hWnd);
        quiet.BeforeInsert(); // redraw off, guard timer started
        MSG tick{};
        ASSERT_TRUE(NextThreadTimerTick(tick));
        EXPECT_TRUE(QuietList::IsGuardTick(tick)) << "a real tick of the guard timer";
        guard = tick.wParam;

        // Messages that only look like it: a window's timer of the same id, another thread
        // timer, another message with the id.
        MSG windowTimer = tick;
        windowTimer.hwnd = host.list.m_hWnd;
        MSG otherTimer = tick;
        otherTimer.wParam = guard + 1;
        MSG otherMessage = tick;
        otherMessage.message = WM_PAINT;
        for (const MSG& message : {windowTimer, otherTimer, otherMessage}) {
            EXPECT_FALSE(QuietList::IsGuardTick(message));
        }
    }
    // Gone with its drop: a later tick of the same id is no guard's.
    MSG stale{};
    stale.message = WM_TIMER;
    stale.wParam = guard;
    EXPECT_FALSE(QuietList::IsGuardTick(stale));
}
