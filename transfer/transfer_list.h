// TransferList: the window's queue. Each item lives in its own block shared with the worker,
// so an append or a removal never moves or frees the item being copied. The lock guards the
// sequence only and is held for the few instructions of each operation.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "transfer/transfer_item.h"

struct QueuedItem {
    explicit QueuedItem(const TransferItem& record) : item(record) {}

    TransferItem item;  // `transferred` is shared: access it through LoadTransferred/StoreTransferred
    // Set when a run has carried out the item; a size-0 item is unfinished until then.
    std::atomic<bool> carriedOut{false};
    // What the list view shows in columns 1 and 2 (window's thread only).
    int32_t shownSize = 0;
    int32_t shownTransferred = 0;
    // The transferred count the refresh's running totals hold for it (window's thread only).
    int32_t countedTransferred = 0;
};

int32_t LoadTransferred(const TransferItem& item);
void StoreTransferred(TransferItem& item, int32_t value);

// Finished when size equals transferred; a size-0 item only once a run has carried it out.
bool IsFinished(const QueuedItem& queued);

class TransferList {
public:
    using Entry = std::shared_ptr<QueuedItem>;

    void Append(const TransferItem& item);
    void Remove(int index);        // later items move down by one; ignored when out of range
    Entry At(int index) const;     // null when out of range
    int Count() const { return m_count.load(); }
    void Reserve(int count);
    // How many removals there have been: rows moved when it changed.
    uint32_t Removals() const { return m_removals.load(); }

private:
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
    std::atomic<int32_t> m_count{0};
    std::atomic<uint32_t> m_removals{0};
};
