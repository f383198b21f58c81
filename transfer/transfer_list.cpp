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
    CursorAfterRemoval(index);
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

TransferList::Entry TransferList::CursorToFirst() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_cursor.store(0);
    m_cursorEntryRemoved = false;
    return EntryAtCursor();
}

// If the cursor is at 3 and entry 3 is removed, the former entry 4 now stands at 3; stepping to 4
// would skip it. From -1 the step leads to index 0.
TransferList::Entry TransferList::CursorToNext() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_cursorEntryRemoved) {
        m_cursorEntryRemoved = false; // the entry that followed already stands at the cursor
    } else {
        m_cursor.store(m_cursor.load() + 1);
    }
    return EntryAtCursor();
}

void TransferList::SetCursor(int32_t value) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_cursor.store(value);
    // The mark belongs to the position left behind; kept, it would make the next step stay put
    // instead of moving on.
    m_cursorEntryRemoved = false;
}

// Every write of the cursor takes the lock, so a plain comparison and store suffice and no removal
// can shift the cursor between them.
bool TransferList::ExchangeCursor(int32_t expected, int32_t desired) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_cursor.load() != expected) {
        return false;
    }
    m_cursor.store(desired);
    m_cursorEntryRemoved = false;
    return true;
}

TransferList::Entry TransferList::EntryAtCursor() const {
    const int32_t cursor = m_cursor.load();
    if (cursor < 0 || static_cast<size_t>(cursor) >= m_entries.size()) {
        return nullptr;
    }
    return m_entries[static_cast<size_t>(cursor)];
}

// From cursor 5, removing index 2 gives 4, removing 5 sets the mark, and removing 7 changes
// nothing. A mark already set stays right when an earlier entry goes, since the cursor moves down
// with the entry that followed.
void TransferList::CursorAfterRemoval(int index) {
    const int32_t cursor = m_cursor.load();
    if (index < cursor) {
        m_cursor.store(cursor - 1);
    } else if (index == cursor) {
        m_cursorEntryRemoved = true;
    }
}
