// TargetIndex: the queued items by the key of their target (TargetKeys), so that an item about
// to be queued, or about to be carried out, finds at once the other items that write the same
// file. An open-addressed table of each item's key hash and address: 8 bytes a slot, at most
// half of them used. Not thread-safe: the list's lock guards it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transfer/queue/queued_item.h"
#include "transfer/queue/target_key.h"

class TargetIndex {
public:
    // Keys are made of the anchors learned in `anchors`.
    explicit TargetIndex(const TargetAnchors& anchors) : m_keys(anchors) {}

    // Room for `count` items in all. Throws std::bad_alloc; the index is then as it was.
    void Reserve(size_t count);

    // The key of destination "\" name becomes the current one, for the lookups and Add below.
    void SetKey(const char* destination, size_t destinationLength, const char* name,
                size_t nameLength);
    void SetKeyOf(const QueuedItem& item);
    // Whether the current key rests on a learned folder (TargetKeys::Learned).
    bool KeyLearned() const { return m_keyLearned; }
    // Calls visit(item) for each indexed item whose target has the current key.
    template <typename Visit> void ForEachWithKey(Visit&& visit) {
        if (m_slots.empty()) {
            return;
        }
        for (size_t i = m_hash & Mask(); m_slots[i].item != nullptr; i = (i + 1) & Mask()) {
            if (m_slots[i].hash == m_hash && HasKey(*m_slots[i].item)) {
                visit(*m_slots[i].item);
            }
        }
    }
    // Indexes the item under the current key, which must be its own; room was reserved.
    void Add(QueuedItem* item);
    // Takes the item out again (its key becomes the current one); nothing when it is not
    // indexed. Throws nothing.
    void Remove(const QueuedItem* item);

private:
    struct Slot {
        uint32_t hash;
        QueuedItem* item; // null: free
    };
    size_t Mask() const { return m_slots.size() - 1; }
    // The item's slot; the table's size when it is not indexed.
    size_t SlotOf(const QueuedItem* item);
    bool HasKey(const QueuedItem& item);

    std::vector<Slot> m_slots; // a power of two in size, or empty
    TargetKeys m_keys;
    // The current key, its hash, and whether it rests on a learned folder.
    uint32_t m_hash = 0;
    bool m_keyLearned = true;
    std::wstring m_key;
    std::wstring m_other; // room for a stored item's key
};
