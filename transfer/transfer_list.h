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

    // The run's cursor: the index of the entry a run is at, kept right by Remove under the
    // list's lock, so a removal never makes the run skip, repeat or lose an entry. A removal
    // above the cursor moves it down with its entry; removing the cursor's own entry leaves
    // it on the entry that followed, which the next step then takes. A negative cursor is
    // not a position (the run gives it its meaning) and no removal touches it.
    // Moves the cursor to index 0; the entry there, null when the list is empty.
    Entry CursorToFirst();
    // Moves the cursor to the entry after the one it was on; that entry, or null at the end,
    // where the cursor then stands at count.
    Entry CursorToNext();
    int32_t Cursor() const { return m_cursor.load(); }
    void SetCursor(int32_t value);
    // Sets the cursor to `desired` if it holds `expected`; true if it did.
    bool ExchangeCursor(int32_t expected, int32_t desired);

private:
    Entry EntryAtCursor() const; // under the lock
    void CursorAfterRemoval(int index); // under the lock

    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
    std::atomic<int32_t> m_count{0};
    std::atomic<int32_t> m_cursor{-1}; // written under the lock, read without it
    bool m_cursorEntryRemoved = false; // under the lock
    std::atomic<uint32_t> m_removals{0};
};
