// QueuedItem: one queued file as the queue keeps it in memory. One piece of the list's arena
// holds a small header and the source and name texts inline; the destination text is shared
// by every item that has the same one. The 2316-byte TransferItem record is built from it only
// where a record is needed (the state file, a copy's paths). Items are counted: the list holds
// one reference, the worker another for the whole of a copy, so a removal never frees the
// item being copied.
#pragma once

#include <atomic>
#include <cstdint>

#include "transfer/queue/item_arena.h"
#include "transfer/queue/progress_sums.h"
#include "transfer/queue/transfer_item.h"

// A destination folder's text, shared and counted; freed with its last holder.
class SharedDestination {
public:
    // Throws std::bad_alloc when memory runs out.
    static SharedDestination* Create(const char* text, size_t length);
    void AddRef() { m_references.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
    size_t Length() const { return m_length; }
    bool Equals(const char* text, size_t length) const;

private:
    explicit SharedDestination(size_t length) : m_length(static_cast<uint16_t>(length)) {}

    std::atomic<int32_t> m_references{1};
    uint16_t m_length;
    // The text and its terminator follow.
};

// The lengths of the strings a record holds, for QueuedItem::OverwriteRecord.
struct RecordLengths {
    uint16_t source = 0;
    uint16_t name = 0;
    uint16_t destination = 0;
};

class QueuedItem {
public:
    // One item for the record in `arena`, holding a reference to `destination`, which must
    // hold the record's destination text; `lengthHigh` is the bits of the file's length above
    // the 32 the record keeps. Throws std::bad_alloc when memory runs out.
    static QueuedItem* Create(const TransferItem& record, SharedDestination& destination,
                              ItemArena& arena, uint32_t lengthHigh = 0);
    void AddRef() { m_references.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    const char* Source() const { return Texts(); }
    const char* Name() const { return Texts() + m_sourceLength + 1; }
    const char* Destination() const { return m_destination->Text(); }
    size_t SourceLength() const { return m_sourceLength; }
    size_t NameLength() const { return m_nameLength; }
    size_t DestinationLength() const { return m_destination->Length(); }
    int32_t Size() const { return m_size; }
    // The file's whole length as taken in (the record's size holds its low 32 bits): what
    // every decision on a size looks at. A loaded item knows only the record's 32 bits.
    uint64_t Length() const {
        return static_cast<uint64_t>(m_lengthHigh) << 32 | static_cast<uint32_t>(m_size);
    }
    int32_t Mode() const { return m_mode; }

    // Shared with the worker, which writes it during a copy: read and written atomically. A
    // store moves the sums of the list that holds the item with it.
    int32_t Transferred() const;
    void StoreTransferred(int32_t value);
    // The item counts in `sums` from now on, until LeaveSums (the list's append and removal).
    void JoinSums(ProgressSums& sums);
    void LeaveSums();

    // The whole record: each string followed by zeros to the end of its field.
    void ToRecord(TransferItem& record) const;
    // The same bytes, written over a record that holds zeros after strings as long as
    // `lengths` says (a zeroed record and zeros, or a record this wrote before with what it
    // left in `lengths`): only what those strings took past the new ones is cleared, not whole
    // fields. For a batch of records filled again and again.
    void OverwriteRecord(TransferItem& record, RecordLengths& lengths) const;
    TransferItem Record() const;

    // Set when a run has carried out the item; a size-0 item is unfinished until then.
    std::atomic<bool> carriedOut{false};
    // What the list view shows in column 2 (column 1, the size, never changes), and the
    // refresh's count of when it was taken (window's thread only).
    int32_t shownTransferred;
    uint32_t shownGeneration = 0;
    // Which record of the state file stands for it, -1 for none (guarded by the state
    // journal's lock once the journal runs).
    int32_t stateSlot = -1;

private:
    QueuedItem(const TransferItem& record, SharedDestination& destination, size_t sourceLength,
               size_t nameLength, uint32_t lengthHigh);
    ~QueuedItem();
    const char* Texts() const { return reinterpret_cast<const char*>(this + 1); }

    std::atomic<int32_t> m_references{1};
    SharedDestination* m_destination;
    std::atomic<ProgressSums*> m_sums{nullptr}; // changed under that sums' lock
    int32_t m_size;
    uint32_t m_lengthHigh; // the length's bits above the record's 32
    int32_t m_transferred;
    int32_t m_mode;
    uint16_t m_sourceLength;
    uint16_t m_nameLength;
    // The source, its terminator, the name and its terminator follow.
};

static_assert(sizeof(TransferItem::source) <= UINT16_MAX);
static_assert(sizeof(TransferItem::destination) <= UINT16_MAX);

// Finished when size equals transferred; a size-0 item only once a run has carried it out.
bool IsFinished(const QueuedItem& queued);

// A counted reference to a queued item: copies share the item, the last one frees it.
class ItemRef {
public:
    ItemRef() = default;
    // Adopts the reference the item was created with.
    explicit ItemRef(QueuedItem* adopted) : m_item(adopted) {}
    ItemRef(const ItemRef& other) : m_item(other.m_item) {
        if (m_item != nullptr) {
            m_item->AddRef();
        }
    }
    ItemRef(ItemRef&& other) noexcept : m_item(other.m_item) { other.m_item = nullptr; }
    ItemRef& operator=(ItemRef other) noexcept {
        std::swap(m_item, other.m_item);
        return *this;
    }
    ~ItemRef() {
        if (m_item != nullptr) {
            m_item->Release();
        }
    }

    QueuedItem* operator->() const { return m_item; }
    QueuedItem& operator*() const { return *m_item; }
    explicit operator bool() const { return m_item != nullptr; }
    bool operator!() const { return m_item == nullptr; }

private:
    QueuedItem* m_item = nullptr;
};
