// ItemArena: the memory queued items live in. Items are laid out one after another in blocks
// of 64 KB of address space; a block goes back to the system when the last item in it is
// freed, from whichever thread frees it. A million items cost a few thousand allocations
// instead of a million, and no heap header each.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class ItemArena {
public:
    static constexpr size_t kBlockBytes = 64 * 1024; // the system's allocation granularity
    // The largest item a block takes.
    static constexpr size_t kMaxBytes = kBlockBytes / 4;

    ItemArena() = default;
    ~ItemArena();
    ItemArena(const ItemArena&) = delete;
    ItemArena& operator=(const ItemArena&) = delete;

    // Room for one item of `bytes` (at most kMaxBytes), 4-byte aligned. Not thread-safe: the
    // list's lock guards it. Throws std::bad_alloc when no block can be had.
    void* Allocate(size_t bytes);
    // Gives back an item's room; any thread.
    static void Free(void* item);

private:
    struct Block {
        std::atomic<int32_t> live; // items in the block, plus one while it is the current one
    };
    static void Release(Block* block);

    Block* m_current = nullptr;
    size_t m_used = 0; // bytes of the current block taken, its header included
};
