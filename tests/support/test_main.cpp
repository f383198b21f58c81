// The main of every test program: GoogleTest's own, and then, before the process ends, a
// wait for threads still being set up (see thread_starts.h).
#include <gtest/gtest.h>

#include <cstdio>

#include "framework/win32.h"
#include "tests/support/patience.h"
#include "tests/support/thread_starts.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!testing_support::AwaitThreadStarts(testing_support::kPatientMs)) {
        std::fprintf(stderr, "test main: %d threads never started\n",
                     testing_support::ThreadsNotStarted());
    }
    // Ended here rather than by returning: under Wine the usual end (the runtime's exit, then
    // every module told the process is detaching) now and then never completes after tests of
    // windows, the shell's browser or killed children, long after they passed, and ctest would
    // report a timeout. Nothing a test program owns needs that end: its tests have cleaned up.
    std::fflush(stdout);
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
