// The main of every test program: GoogleTest's own, and then, before the process ends, a
// wait for threads still being set up (see thread_starts.h).
#include <gtest/gtest.h>

#include <cstdio>

#include "framework/win32.h"
#include "tests/support/patience.h"
#include "tests/support/thread_starts.h"

namespace {

// Under Wine the end of a test program now and then never comes, its tests long passed (seen
// under load, in both prefixes, after tests of the window, the browser and killed children):
// ctest would then report a timeout for a test that passed. Once the tests have run, this
// watch ends the process with their result if it is still there after the wait for thread
// starts could have taken, and says so.
struct ExitWatch {
    HANDLE testsDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    volatile LONG result = 1;

    static DWORD WINAPI Watch(void* self) {
        auto* watch = static_cast<ExitWatch*>(self);
        ::WaitForSingleObject(watch->testsDone, INFINITE);
        constexpr DWORD kGraceMs = testing_support::kPatientMs + 10000;
        ::Sleep(kGraceMs);
        std::fprintf(stderr, "test main: the process had not ended %lu s after its tests\n",
                     kGraceMs / 1000);
        std::fflush(stderr);
        ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(watch->result));
        return 0;
    }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    static ExitWatch watch;
    const HANDLE watcher = ::CreateThread(nullptr, 0, ExitWatch::Watch, &watch, 0, nullptr);
    const int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    if (watcher != nullptr && watch.testsDone != nullptr) {
        ::InterlockedExchange(&watch.result, result);
        ::SetEvent(watch.testsDone);
    }
    if (!testing_support::AwaitThreadStarts(testing_support::kPatientMs)) {
        std::fprintf(stderr, "test main: %d threads never started\n",
                     testing_support::ThreadsNotStarted());
    }
    return result;
}
