#include <gtest/gtest.h>

#include <atomic>

#include "framework/scoped_handles.h"
#include "framework/win_thread.h"
#include "tests/support/patience.h"

namespace {

UINT __cdecl SignalAndReturnSeven(LPVOID parameter) {
    SetEvent(static_cast<HANDLE>(parameter));
    return 7;
}

// Started at once and deleted by itself: the caller sees it run through the event only.
TEST(WinThread, StartsAtOnceAndDeletesItself) {
    EventHandle ran(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_NE(AfxBeginThread(SignalAndReturnSeven, ran.Get()), nullptr);
    EXPECT_EQ(WaitForSingleObject(ran.Get(), testing_support::kPatientMs), WAIT_OBJECT_0);
}

// An owner that clears the auto-delete switch before resuming may wait on the thread and
// read its exit code, then deletes the object itself.
TEST(WinThread, WithoutAutoDeleteTheOwnerWaitsForIt) {
    EventHandle ran(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    CWinThread* thread = AfxBeginThread(SignalAndReturnSeven, ran.Get(), THREAD_PRIORITY_NORMAL, 0,
                                        CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(ran.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "a suspended thread ran";
    thread->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(thread->m_hThread, testing_support::kPatientMs), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(code, 7u);
    delete thread;
}

} // namespace
