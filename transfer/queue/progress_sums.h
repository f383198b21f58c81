// ProgressSums: a list's progress totals in units of 1000 bytes (each item's size and
// transferred count divided on its own, truncated toward zero; the sums wrap as 32-bit
// numbers do), kept up to date by every change instead of being added up again, so that
// reading them costs the same with a million items as with one. Items change them from any
// thread, under the sums' own lock.
#pragma once

#include <cstdint>
#include <mutex>

struct ThousandsSums {
    uint32_t total = 0; // size / 1000 summed
    uint32_t done = 0;  // transferred / 1000 summed
};

class ProgressSums {
public:
    ThousandsSums Read() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sums;
    }

private:
    friend class QueuedItem; // changes them under the lock as it joins, leaves or moves on

    static uint32_t Thousands(int32_t bytes) { return static_cast<uint32_t>(bytes / 1000); }

    mutable std::mutex m_lock;
    ThousandsSums m_sums;
};
