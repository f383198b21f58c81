#include "transfer/queue/item_arena.h"

#include <new>

#include "framework/win32.h"

namespace {

constexpr size_t kAlignment = 4;

} // namespace

ItemArena::~ItemArena() {
    if (m_current != nullptr) {
        Release(m_current);
    }
}

void* ItemArena::Allocate(size_t bytes) {
    const size_t start = (m_used + kAlignment - 1) / kAlignment * kAlignment;
    if (m_current == nullptr || start + bytes > kBlockBytes) {
        // Blocks come straight from the system, so their start is aligned to their size and an
        // item finds its block from its own address.
        void* fresh =
            ::VirtualAlloc(nullptr, kBlockBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (fresh == nullptr || reinterpret_cast<uintptr_t>(fresh) % kBlockBytes != 0) {
            if (fresh != nullptr) {
                ::VirtualFree(fresh, 0, MEM_RELEASE);
            }
            throw std::bad_alloc();
        }
        if (m_current != nullptr) {
            Release(m_current);
        }
        m_current = new (fresh) Block{};
        m_current->live.store(1, std::memory_order_relaxed);
        m_used = sizeof(Block);
        return Allocate(bytes);
    }
    m_current->live.fetch_add(1, std::memory_order_relaxed);
    m_used = start + bytes;
    return reinterpret_cast<char*>(m_current) + start;
}

void ItemArena::Free(void* item) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(item);
    Release(reinterpret_cast<Block*>(address - address % kBlockBytes));
}

void ItemArena::Release(Block* block) {
    if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        ::VirtualFree(block, 0, MEM_RELEASE);
    }
}
