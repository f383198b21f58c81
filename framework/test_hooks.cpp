/*
 * Keeps one hook and its context per place in static atomics, which Install fills and Reach reads.
 */
#include "framework/test_hooks.h"

#include <atomic>

namespace test_hooks {

namespace {

struct Slot {
    std::atomic<Hook> hook{nullptr};
    std::atomic<void*> context{nullptr};
};

Slot g_slots[static_cast<int>(Place::kCount)];

} // namespace

bool Reach(Place place) {
    Slot& slot = g_slots[static_cast<int>(place)];
    const Hook hook = slot.hook.load(std::memory_order_acquire);
    return hook != nullptr && hook(slot.context.load(std::memory_order_relaxed));
}

void Install(Place place, Hook hook, void* context) {
    Slot& slot = g_slots[static_cast<int>(place)];
    // The hook is cleared first and published last, so a Reach that acquires the new hook also
    // sees its context.
    slot.hook.store(nullptr, std::memory_order_release);
    slot.context.store(context, std::memory_order_relaxed);
    slot.hook.store(hook, std::memory_order_release);
}

} // namespace test_hooks
