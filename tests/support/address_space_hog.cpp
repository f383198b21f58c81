#include "tests/support/address_space_hog.h"

#include <mutex>

#include "framework/scoped_handles.h"
#include "framework/win32.h"
#include "tests/support/patience.h"

namespace testing_support {

namespace {

DWORD WINAPI EndAtOnce(LPVOID) {
    return 0;
}

// Wine ends a thread with the C library's pthread_exit, which loads libgcc_s.so.1 the first
// time a thread of the process ends; with the address space held that load fails and the
// process aborts ("libgcc_s.so.1 must be installed for pthread_exit to work"). Loaded once, it
// stays. A thread's handle is signalled as it leaves the Wine server, a moment before its end
// in the C library, and Wine has each ending thread wait for the whole end of the one before
// it: when the second of two threads has ended, the first one's end, and the load, are over.
void LoadWhatAThreadsEndNeeds() {
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        for (int i = 0; i < 2; ++i) {
            ThreadHandle thread(::CreateThread(nullptr, 0, EndAtOnce, nullptr, 0, nullptr));
            if (thread.Valid()) {
                ::WaitForSingleObject(thread.Get(), kPatientMs);
            }
        }
    });
}

} // namespace

AddressSpaceHog::AddressSpaceHog(size_t leave) {
    LoadWhatAThreadsEndNeeds();
    m_blocks.reserve(4096);
    // The range to leave is set aside first, so it stays one piece.
    void* left = leave > 0 ? VirtualAlloc(nullptr, leave, MEM_RESERVE, PAGE_NOACCESS) : nullptr;
    // Then everything the system still hands out, largest pieces first.
    for (size_t size = size_t{1} << 30; size >= 64 * 1024; size /= 2) {
        while (m_blocks.size() < m_blocks.capacity()) {
            void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
            if (block == nullptr) {
                break;
            }
            m_blocks.push_back(block);
            m_reserved += size;
        }
    }
    if (left != nullptr) {
        VirtualFree(left, 0, MEM_RELEASE);
    }
}

void AddressSpaceHog::Release() {
    for (void* block : m_blocks) {
        VirtualFree(block, 0, MEM_RELEASE);
    }
    m_blocks.clear();
    m_reserved = 0;
}

} // namespace testing_support
