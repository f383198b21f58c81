#include "framework/memory_reserve.h"

#include <atomic>

#include "framework/win32.h"

namespace {

// Enough for a heap to grow by one more segment (4 MB under Wine) besides a message box.
constexpr SIZE_T kReserveBytes = 8 * 1024 * 1024;

std::atomic<void*> g_reserve{nullptr};

} // namespace

// Held from the start of the process, while there is room for it.
static const bool g_heldAtStart = (HoldMemoryReserve(), true);

void HoldMemoryReserve() {
    if (g_reserve.load() != nullptr) {
        return;
    }
    void* block = ::VirtualAlloc(nullptr, kReserveBytes, MEM_RESERVE, PAGE_NOACCESS);
    if (block == nullptr) {
        return;
    }
    void* expected = nullptr;
    if (!g_reserve.compare_exchange_strong(expected, block)) {
        ::VirtualFree(block, 0, MEM_RELEASE); // another thread took one meanwhile
    }
}

bool ReleaseMemoryReserve() {
    void* block = g_reserve.exchange(nullptr);
    if (block == nullptr) {
        return false;
    }
    ::VirtualFree(block, 0, MEM_RELEASE);
    return true;
}
