// The wait every test program makes before it ends (tests/support/test_main.cpp): a thread
// the system has made but not yet run keeps it waiting, until the thread starts.
#include <gtest/gtest.h>

#include "framework/scoped_handles.h"
#include "tests/support/patience.h"
#include "tests/support/thread_starts.h"

using namespace testing_support;

namespace {

DWORD WINAPI Signal(LPVOID parameter) {
    SetEvent(static_cast<HANDLE>(parameter));
    return 0;
}

TEST(ThreadStarts, AThreadHeldBeforeItsStartIsWaitedFor) {
    ASSERT_TRUE(AwaitThreadStarts(kPatientMs)) << "threads of the test program itself";
    EventHandle ran(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ThreadHandle thread(CreateThread(nullptr, 0, Signal, ran.Get(), CREATE_SUSPENDED, nullptr));
    ASSERT_TRUE(thread.Valid());

    EXPECT_EQ(ThreadsNotStarted(), 1);
    EXPECT_FALSE(AwaitThreadStarts(0));

    ResumeThread(thread.Get());
    EXPECT_TRUE(AwaitThreadStarts(kPatientMs));
    EXPECT_EQ(WaitForSingleObject(ran.Get(), kPatientMs), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread.Get(), kPatientMs), WAIT_OBJECT_0);
    EXPECT_EQ(ThreadsNotStarted(), 0) << "an ended thread is no longer waited for";
}

} // namespace
