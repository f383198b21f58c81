#include "transfer/queue/transfer_list.h"

#include <algorithm>
#include <cstring>

#include "framework/mbcs_path.h"

const char* TypeLabel(int32_t mode) {
    static const char* const labels[] = {"mv", "cp"};
    return mode == 0 || mode == 1 ? labels[mode] : "??";
}

TransferList::~TransferList() {
    // An item still referenced beyond the list must not reach its sums any more.
    for (const Entry& entry : m_entries) {
        entry->LeaveSums();
    }
    for (SharedDestination* destination : m_recent) {
        if (destination != nullptr) {
            destination->Release();
        }
    }
}

SharedDestination& TransferList::DestinationFor(const TransferItem& item) {
    const size_t length = mbcs::FieldTextLength(item.destination, sizeof item.destination);
    size_t found = 0;
    while (found < kRecentDestinations &&
           !(m_recent[found] != nullptr && m_recent[found]->Equals(item.destination, length))) {
        ++found;
    }
    if (found == kRecentDestinations) {
        SharedDestination* created = SharedDestination::Create(item.destination, length);
        found = kRecentDestinations - 1;
        if (m_recent[found] != nullptr) {
            m_recent[found]->Release(); // the items that have it keep it
        }
        m_recent[found] = created;
    }
    std::rotate(m_recent, m_recent + found, m_recent + found + 1);
    return *m_recent[0];
}

bool TransferList::TargetsLearned(const TransferItem& record) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_unindexed > 0) {
        return false;
    }
    SetKeyOf(record);
    return m_targets.KeyLearned();
}

void TransferList::LearnTargets(const TransferItem& record) {
    LearnTarget(record);
    LearnLoaded();
}

void TransferList::LearnTarget(const TransferItem& record) const {
    TargetKeys keys(m_anchors);
    std::string folder;
    if (keys.FolderOf({record.destination,
                       mbcs::FieldTextLength(record.destination, sizeof record.destination)},
                      {record.name, mbcs::FieldTextLength(record.name, sizeof record.name)},
                      folder)) {
        m_anchors.Learn(folder);
    }
}

std::unique_lock<std::mutex> TransferList::LockIndexed() {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_unindexed > 0) {
        lock.unlock();
        LearnLoaded();
        lock.lock();
    }
    IndexLoaded();
    return lock;
}

void TransferList::LearnLoaded() {
    std::vector<Entry> loaded;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_unindexed == 0) {
            return;
        }
        loaded.assign(m_entries.begin(), m_entries.begin() + static_cast<ptrdiff_t>(m_unindexed));
    }
    TargetKeys keys(m_anchors);
    std::string folder;
    std::string learned; // the folder learned last: a queue's items come folder by folder
    for (const Entry& entry : loaded) {
        if (keys.FolderOf({entry->Destination(), entry->DestinationLength()},
                          {entry->Name(), entry->NameLength()}, folder) &&
            folder != learned) {
            m_anchors.Learn(folder);
            learned = folder;
        }
    }
}

bool TransferList::Append(const TransferItem& item, Twins twins, uint32_t lengthHigh) {
    // Most items find their folder learned (a drop's come folder by folder): the key is made
    // under the lock, and only one that rests on a folder not learned yet leaves the lock to
    // learn it and comes back.
    for (bool learned = false;; learned = true) {
        if (learned) {
            LearnTarget(item);
        }
        std::unique_lock<std::mutex> lock =
            twins == Twins::kRefuse ? LockIndexed() : std::unique_lock<std::mutex>(m_lock);
        SetKeyOf(item);
        if (!learned && !m_targets.KeyLearned()) {
            continue;
        }
        if (twins == Twins::kRefuse) {
            const size_t sourceLength = mbcs::FieldTextLength(item.source, sizeof item.source);
            bool otherSource = false;
            m_targets.ForEachWithKey([&](const QueuedItem& queued) {
                otherSource = otherSource || queued.SourceLength() != sourceLength ||
                              memcmp(queued.Source(), item.source, sourceLength) != 0;
            });
            if (otherSource) {
                return false;
            }
        }
        AppendLocked(item, true, lengthHigh);
        return true;
    }
}

void TransferList::AppendAll(const TransferItem* records, size_t count, size_t& appended,
                             const int32_t* slots) {
    // Records of a load into an empty list wait for the first question to the index: a load
    // of a million records would take half as long again. Only appends after it are indexed at
    // once, their folders learned first.
    bool later = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        later = m_unindexed == m_entries.size();
    }
    for (size_t i = 0; !later && i < count; ++i) {
        LearnTarget(records[i]);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    later = later && m_unindexed == m_entries.size();
    for (size_t i = 0; i < count; ++i) {
        if (later) {
            Entry entry(QueuedItem::Create(records[i], DestinationFor(records[i]), m_arena));
            m_entries.push_back(std::move(entry));
            m_entries.back()->JoinSums(m_sums);
            m_unindexed = m_entries.size();
            m_count.store(static_cast<int32_t>(m_entries.size()));
        } else {
            AppendLocked(records[i], false, 0);
        }
        if (slots != nullptr) {
            m_entries.back()->stateSlot = slots[i];
        }
        ++appended;
    }
}

void TransferList::IndexLoaded() {
    m_targets.Reserve(m_entries.size());
    // From the last: should memory run out, those left are still the first ones.
    for (; m_unindexed > 0; --m_unindexed) {
        QueuedItem* const item = &*m_entries[m_unindexed - 1];
        m_targets.SetKeyOf(*item);
        m_targets.Add(item);
    }
}

void TransferList::SetKeyOf(const TransferItem& record) {
    // The lengths the queued item holds.
    m_targets.SetKey(record.destination,
                     mbcs::FieldTextLength(record.destination, sizeof record.destination),
                     record.name, mbcs::FieldTextLength(record.name, sizeof record.name));
}

void TransferList::AppendLocked(const TransferItem& record, bool keySet, uint32_t lengthHigh) {
    // Everything that may run out of memory comes before the list changes.
    if (!keySet) {
        SetKeyOf(record);
    }
    m_targets.Reserve(m_entries.size() + 1);
    Entry entry(QueuedItem::Create(record, DestinationFor(record), m_arena, lengthHigh));
    QueuedItem* const item = &*entry;
    m_entries.push_back(std::move(entry));
    item->JoinSums(m_sums);
    m_targets.Add(item);
    m_count.store(static_cast<int32_t>(m_entries.size()));
}

bool TransferList::TargetHeldByOther(const QueuedItem& item) {
    const auto sameSource = [&item](const QueuedItem& other) {
        return other.SourceLength() == item.SourceLength() &&
               memcmp(other.Source(), item.Source(), item.SourceLength()) == 0;
    };
    const std::unique_lock<std::mutex> lock = LockIndexed();
    m_targets.SetKeyOf(item);
    std::vector<const QueuedItem*> sharing; // the items with its target, itself too if queued
    bool othersSources = false;
    m_targets.ForEachWithKey([&](const QueuedItem& queued) {
        sharing.push_back(&queued);
        othersSources = othersSources || !sameSource(queued);
    });
    if (!othersSources) {
        return false;
    }
    // Twins: the earliest of them holds the target. Only twins pay for this walk.
    for (const Entry& entry : m_entries) {
        if (std::find(sharing.begin(), sharing.end(), &*entry) != sharing.end()) {
            return !sameSource(*entry);
        }
    }
    return true;
}

bool TransferList::TargetShared(const QueuedItem& item) {
    const std::unique_lock<std::mutex> lock = LockIndexed();
    m_targets.SetKeyOf(item);
    bool shared = false;
    m_targets.ForEachWithKey(
        [&](const QueuedItem& queued) { shared = shared || &queued != &item; });
    return shared;
}

bool TransferList::Queued(const QueuedItem& item) {
    const std::unique_lock<std::mutex> lock = LockIndexed();
    m_targets.SetKeyOf(item);
    bool queued = false;
    m_targets.ForEachWithKey([&](const QueuedItem& other) { queued = queued || &other == &item; });
    return queued;
}

void TransferList::Remove(int index) {
    Entry removed; // released after the lock, outside the guarded section
    std::lock_guard<std::mutex> guard(m_lock);
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) {
        return;
    }
    removed = std::move(m_entries[static_cast<size_t>(index)]);
    if (static_cast<size_t>(index) < m_unindexed) {
        --m_unindexed;
    } else {
        m_targets.Remove(&*removed);
    }
    m_entries.erase(m_entries.begin() + index);
    removed->LeaveSums();
    m_count.store(static_cast<int32_t>(m_entries.size()));
    CursorAfterRemoval(index);
}

TransferList::Entry TransferList::At(int index) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) {
        return Entry();
    }
    return m_entries[static_cast<size_t>(index)];
}

void TransferList::Reserve(int count) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (count > 0) {
        m_entries.reserve(static_cast<size_t>(count));
        m_targets.Reserve(static_cast<size_t>(count));
    }
}

TransferList::Entry TransferList::CursorToFirst() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_cursor.store(0);
    m_cursorEntryRemoved = false;
    return EntryAtCursor();
}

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
    m_cursorEntryRemoved = false;
}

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
        return Entry();
    }
    return m_entries[static_cast<size_t>(cursor)];
}

void TransferList::CursorAfterRemoval(int index) {
    const int32_t cursor = m_cursor.load();
    if (index < cursor) {
        m_cursor.store(cursor - 1);
    } else if (index == cursor) {
        m_cursorEntryRemoved = true;
    }
}
