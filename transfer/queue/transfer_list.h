// transfer/queue owns the queue: the record of one file (TransferItem), the queued items that
// the window, the run and the state file share, the list and its lock, the progress sums and
// the index of targets already queued. It may call only the framework; it knows nothing of
// how a file is copied or of the run that walks it.
//
// TransferList: the window's queue. Each item lives in its own counted block (QueuedItem),
// shared with the worker, so an append or a removal never moves or frees the item being
// copied; the sequence holds one 4-byte reference per item. The lock guards the sequence, the
// index of targets and the recent destinations, and is held for the few instructions of each
// operation: never while the file system is asked, however slowly it answers (the window's
// thread waits for the lock to paint a row). A target's key rests on its folder's anchor,
// which each operation that needs one learns before it takes the lock.
#pragma once

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "transfer/queue/progress_sums.h"
#include "transfer/queue/queued_item.h"
#include "transfer/queue/target_index.h"
#include "transfer/queue/transfer_item.h"

// Whether an append may queue an item whose target (destination "\" name, as the file system
// compares names) another queued item with another source writes too.
enum class Twins { kAllow, kRefuse };

class TransferList {
public:
    using Entry = ItemRef;

    TransferList() = default;
    ~TransferList();
    TransferList(const TransferList&) = delete;
    TransferList& operator=(const TransferList&) = delete;

    // False, and nothing appended, when `twins` is kRefuse and another queued item with another
    // source has the item's target. `lengthHigh`: the bits of the file's length above the 32
    // its record keeps. Throws std::bad_alloc when memory runs out; the list is then as it was.
    bool Append(const TransferItem& item, Twins twins = Twins::kAllow, uint32_t lengthHigh = 0);
    // Appends records[0 .. count) under one lock, counting each in `appended` as it goes in,
    // each with the state slot of the same index when `slots` is given. Throws std::bad_alloc
    // when memory runs out, with the records before it appended.
    void AppendAll(const TransferItem* records, size_t count, size_t& appended,
                   const int32_t* slots = nullptr);
    void Remove(int index);    // later items move down by one; ignored when out of range
    Entry At(int index) const; // null when out of range
    int Count() const { return m_count.load(); }
    // Throws std::bad_alloc when memory runs out.
    void Reserve(int count);
    // The progress totals of every item in the list as they stand now, at no cost per item.
    ThousandsSums Sums() const { return m_sums.Read(); }
    // True when the item must not be carried out: the earliest queued item with its target
    // has another source. Twins that came in without the refusal (a state file's of an older
    // build) are so carried out by the first of them only.
    bool TargetHeldByOther(const QueuedItem& item);
    // True when another queued item has the item's target, whatever its source. Throws
    // std::bad_alloc (the index of a loaded queue is made first).
    bool TargetShared(const QueuedItem& item);
    // True while the item is in the list (not removed). Throws std::bad_alloc, as TargetShared.
    bool Queued(const QueuedItem& item);

    // Whether everything an append of the record that refuses twins rests on is known
    // already (its target folder, and those of a load not indexed yet), so that the append
    // asks the file system nothing. Asks nothing itself; throws std::bad_alloc.
    bool TargetsLearned(const TransferItem& record);
    // Asks the file system about all that, as the append would, on the calling thread and
    // under no lock of the list. Throws std::bad_alloc.
    void LearnTargets(const TransferItem& record);

    // Calls visit(index, item) for the items first .. last (inclusive, cut to the list) under
    // the lock, without taking a reference to each: for walks over every row. `visit` must not
    // use the list.
    template <typename Visit> void ForEach(int first, int last, Visit&& visit) const {
        std::lock_guard<std::mutex> guard(m_lock);
        const int end = std::min(last + 1, static_cast<int>(m_entries.size()));
        for (int i = std::max(first, 0); i < end; ++i) {
            visit(i, *m_entries[static_cast<size_t>(i)]);
        }
    }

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
    // The destination of the latest appends, most recent first: a drop gives all its items
    // the same destination, and a drop inside another drop's scan a second one.
    static constexpr size_t kRecentDestinations = 4;
    SharedDestination& DestinationFor(const TransferItem& item);
    // Outside the lock: the record's target folder is learned. Throws std::bad_alloc.
    void LearnTarget(const TransferItem& record) const;
    // The lock, with the entries of a load learned (outside it) and indexed first. Throws
    // std::bad_alloc.
    std::unique_lock<std::mutex> LockIndexed();
    // Under the lock: the record's target becomes the index's current key.
    void SetKeyOf(const TransferItem& record);
    // Under the lock; the index's current key is the record's when keySet.
    void AppendLocked(const TransferItem& record, bool keySet, uint32_t lengthHigh);
    // Outside the lock: the target folders of the entries a load appended, not indexed yet, are
    // learned, so that IndexLoaded asks the file system nothing. Throws std::bad_alloc.
    void LearnLoaded();
    // Under the lock: the entries a load appended go into the index. Throws std::bad_alloc.
    void IndexLoaded();
    Entry EntryAtCursor() const;        // under the lock
    void CursorAfterRemoval(int index); // under the lock

    mutable std::mutex m_lock;
    // Its own lock, taken inside m_lock or alone; learned outside both.
    mutable TargetAnchors m_anchors;
    ProgressSums m_sums; // its own lock, taken inside m_lock or alone
    ItemArena m_arena;
    std::vector<Entry> m_entries;
    TargetIndex m_targets{m_anchors}; // every entry but the first m_unindexed, by target
    size_t m_unindexed = 0;           // under the lock
    std::atomic<int32_t> m_count{0};
    SharedDestination* m_recent[kRecentDestinations] = {};
    std::atomic<int32_t> m_cursor{-1}; // written under the lock, read without it
    bool m_cursorEntryRemoved = false; // under the lock
};
