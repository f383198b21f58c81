// The `transferred` field of a TransferItem record that a test's copy writes on its own thread
// while the test reads it: read and written atomically.
#pragma once

#include <atomic>
#include <cstdint>

#include "transfer/queue/transfer_item.h"

inline int32_t LoadTransferred(const TransferItem& item) {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(item.transferred))
        .load(std::memory_order_relaxed);
}

inline void StoreTransferred(TransferItem& item, int32_t value) {
    std::atomic_ref<int32_t>(item.transferred).store(value, std::memory_order_relaxed);
}
