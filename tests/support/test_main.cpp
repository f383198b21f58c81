// The main of every test program: GoogleTest's own, and then, before the process ends, a
// wait for threads still being set up (see thread_starts.h).
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/patience.h"
#include "tests/support/thread_starts.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!testing_support::AwaitThreadStarts(testing_support::kPatientMs)) {
        std::fprintf(stderr, "test main: %d threads never started\n",
                     testing_support::ThreadsNotStarted());
    }
    return result;
}
