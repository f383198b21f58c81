#include "transfer/transfer_list.h"

const char* TypeLabel(int32_t mode) {
    static const char* const labels[] = {"mv", "cp"};
    return mode == 0 || mode == 1 ? labels[mode] : "??";
}

int32_t LoadTransferred(const TransferItem& item) {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(item.transferred)).load(std::memory_order_relaxed);
}

void StoreTransferred(TransferItem& item, int32_t value) {
    std::atomic_ref<int32_t>(item.transferred).store(value, std::memory_order_relaxed);
}

bool IsFinished(const QueuedItem& queued) {
    if (queued.item.size != LoadTransferred(queued.item)) {
        return false;
    }
    return queued.item.size != 0 || queued.carriedOut.load();
}

void TransferList::Append(const TransferItem& item) {
    auto entry = std::make_shared<QueuedItem>(item);
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.push_back(std::move(entry));
    m_count.store(static_cast<int32_t>(m_entries.size()));
}

void TransferList::Remove(int index) {
    Entry removed;  // released after the lock, outside the guarded section
    std::lock_guard<std::mutex> guard(m_lock);
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) {
        return;
    }
    removed = std::move(m_entries[static_cast<size_t>(index)]);
    m_entries.erase(m_entries.begin() + index);
    m_count.store(static_cast<int32_t>(m_entries.size()));
    m_removals.fetch_add(1);
}

TransferList::Entry TransferList::At(int index) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) {
        return nullptr;
    }
    return m_entries[static_cast<size_t>(index)];
}

void TransferList::Reserve(int count) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (count > 0) {
        m_entries.reserve(static_cast<size_t>(count));
    }
}
