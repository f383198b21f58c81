#include "transfer/queue/target_index.h"

#include <algorithm>
#include <new>

namespace {

constexpr size_t kFewestSlots = 16;

} // namespace

void TargetIndex::Reserve(size_t count) {
    if (count <= m_slots.size() / 2) {
        return;
    }
    size_t slots = kFewestSlots;
    while (slots / 2 < count) {
        slots *= 2;
    }
    std::vector<Slot> grown(slots, Slot{0, nullptr}); // may throw: nothing changed yet
    const size_t mask = slots - 1;
    for (const Slot& slot : m_slots) {
        if (slot.item == nullptr) {
            continue;
        }
        size_t i = slot.hash & mask;
        while (grown[i].item != nullptr) {
            i = (i + 1) & mask;
        }
        grown[i] = slot;
    }
    m_slots.swap(grown);
}

void TargetIndex::SetKey(const char* destination, size_t destinationLength, const char* name,
                         size_t nameLength) {
    m_hash = m_keys.HashOf({destination, destinationLength}, {name, nameLength}, m_key);
    m_keyLearned = m_keys.Learned();
}

void TargetIndex::SetKeyOf(const QueuedItem& item) {
    SetKey(item.Destination(), item.DestinationLength(), item.Name(), item.NameLength());
}

bool TargetIndex::HasKey(const QueuedItem& item) {
    m_keys.KeyOf({item.Destination(), item.DestinationLength()}, {item.Name(), item.NameLength()},
                 m_other);
    return m_other == m_key;
}

void TargetIndex::Add(QueuedItem* item) {
    size_t i = m_hash & Mask();
    while (m_slots[i].item != nullptr) {
        i = (i + 1) & Mask();
    }
    m_slots[i] = Slot{m_hash, item};
}

size_t TargetIndex::SlotOf(const QueuedItem* item) {
    try {
        SetKeyOf(*item);
        for (size_t i = m_hash & Mask(); m_slots[i].item != nullptr; i = (i + 1) & Mask()) {
            if (m_slots[i].item == item) {
                return i;
            }
        }
    } catch (const std::bad_alloc&) {
        // No room to fold its key: the whole table is searched instead, which needs none.
    }
    // Also for a key that changed since the item went in (its folder was learned only after,
    // which a load that ran out of memory can leave): no slot may outlive its item.
    const auto found = std::find_if(m_slots.begin(), m_slots.end(),
                                    [item](const Slot& slot) { return slot.item == item; });
    return found == m_slots.end() ? m_slots.size() : static_cast<size_t>(found - m_slots.begin());
}

void TargetIndex::Remove(const QueuedItem* item) {
    if (m_slots.empty()) {
        return;
    }
    size_t hole = SlotOf(item);
    if (hole == m_slots.size()) {
        return;
    }
    // Later slots of the run move up into the hole unless their own place lies after it.
    for (size_t i = (hole + 1) & Mask(); m_slots[i].item != nullptr; i = (i + 1) & Mask()) {
        const size_t home = m_slots[i].hash & Mask();
        const bool stays = hole < i ? hole < home && home <= i : hole < home || home <= i;
        if (!stays) {
            m_slots[hole] = m_slots[i];
            hole = i;
        }
    }
    m_slots[hole] = Slot{0, nullptr};
}
