#include "tests/support/thread_starts.h"

#include <tlhelp32.h>

#include <atomic>

#include "framework/scoped_handles.h"

namespace {

// Counted by the module's TLS callback, which the loader calls in each new thread once the
// system has set it up, before its start routine, and again as it ends.
std::atomic<int> g_started{0};
std::atomic<int> g_ended{0};

void NTAPI CountThreads(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH) {
        g_started.fetch_add(1);
    } else if (reason == DLL_THREAD_DETACH) {
        g_ended.fetch_add(1);
    }
}

// The C runtime collects the callbacks placed between its own .CRT$XLA and .CRT$XLZ.
extern "C" const PIMAGE_TLS_CALLBACK g_countThreads __attribute__((section(".CRT$XLF"), used)) =
    CountThreads;

int ListedThreads() {
    const FileHandle snapshot{::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0)};
    if (!snapshot.Valid()) {
        return -1;
    }
    const DWORD process = ::GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot.Get(), &entry); more;
         more = ::Thread32Next(snapshot.Get(), &entry)) {
        count += entry.th32OwnerProcessID == process ? 1 : 0;
    }
    return count;
}

} // namespace

namespace testing_support {

int ThreadsNotStarted() {
    // Read the counts first: a thread that starts in between is then counted as not started
    // yet, never the other way round.
    const int ended = g_ended.load();
    const int running = g_started.load() - ended;
    const int listed = ListedThreads();
    if (listed < 0) {
        return 0; // no list to compare with
    }
    // The first thread of the process starts before any callback; one that was ended from
    // outside never announces its end, so the difference is a lower bound.
    const int waiting = listed - 1 - running;
    return waiting > 0 ? waiting : 0;
}

bool AwaitThreadStarts(DWORD timeoutMs) {
    const ULONGLONG until = ::GetTickCount64() + timeoutMs;
    while (ThreadsNotStarted() > 0) {
        if (::GetTickCount64() >= until) {
            return false;
        }
        ::Sleep(1);
    }
    return true;
}

} // namespace testing_support
