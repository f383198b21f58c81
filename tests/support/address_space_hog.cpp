#include "tests/support/address_space_hog.h"

#include "framework/win32.h"

namespace testing_support {

AddressSpaceHog::AddressSpaceHog(size_t leave) {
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
