// The hog the shortage tests use takes the whole address space; a thread that ends while it
// is held must still end normally (Wine loads what a thread's end needs at the first one).
#include <gtest/gtest.h>

#include "framework/scoped_handles.h"
#include "tests/support/address_space_hog.h"
#include "tests/support/patience.h"

using namespace testing_support;

namespace {

DWORD WINAPI WaitForGo(LPVOID parameter) {
    WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
    return 7;
}

// Two threads end while the hog holds everything. Wine has the second one's end wait for the
// whole of the first one's (see address_space_hog.cpp), so the hog is still held when the
// first one's end runs on in the C library.
TEST(AddressSpaceHog, ThreadsEndWhileItHoldsEverything) {
    struct Waiting {
        EventHandle go;
        ThreadHandle thread;
    };
    Waiting threads[2];
    for (Waiting& waiting : threads) {
        // Made before the hog, so their stacks are there.
        waiting.go.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        waiting.thread.Reset(CreateThread(nullptr, 0, WaitForGo, waiting.go.Get(), 0, nullptr));
        ASSERT_TRUE(waiting.thread.Valid());
    }

    DWORD ended[2] = {WAIT_FAILED, WAIT_FAILED};
    DWORD codes[2] = {};
    {
        AddressSpaceHog hog(0);
        for (int i = 0; i < 2; ++i) {
            SetEvent(threads[i].go.Get());
            ended[i] = WaitForSingleObject(threads[i].thread.Get(), kPatientMs);
            GetExitCodeThread(threads[i].thread.Get(), &codes[i]);
        }
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ended[i], WAIT_OBJECT_0) << i;
        EXPECT_EQ(codes[i], 7u) << i;
    }
}

} // namespace
