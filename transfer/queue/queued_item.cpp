#include "transfer/queue/queued_item.h"

#include <cstring>
#include <new>

#include "framework/mbcs_path.h"

namespace {

// The record's strings end within their fields; a damaged one is cut between characters.
template <size_t N> size_t TextLength(const char (&field)[N]) {
    return mbcs::FieldTextLength(field, N);
}

// The text and its terminator over a field that holds zeros after the `previous` bytes of its
// previous text: only what that text took past the new one is cleared.
template <size_t N>
void OverwriteField(char (&field)[N], const char* text, size_t length, uint16_t& previous) {
    memcpy(field, text, length);
    if (previous > length) {
        memset(field + length, 0, previous - length);
    } else {
        field[length] = '\0';
    }
    previous = static_cast<uint16_t>(length);
}

} // namespace

SharedDestination* SharedDestination::Create(const char* text, size_t length) {
    void* block = ::operator new(sizeof(SharedDestination) + length + 1);
    auto* destination = new (block) SharedDestination(length);
    char* stored = reinterpret_cast<char*>(destination + 1);
    memcpy(stored, text, length);
    stored[length] = '\0';
    return destination;
}

void SharedDestination::Release() {
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        this->~SharedDestination();
        ::operator delete(this);
    }
}

bool SharedDestination::Equals(const char* text, size_t length) const {
    return length == m_length && memcmp(Text(), text, length) == 0;
}

QueuedItem* QueuedItem::Create(const TransferItem& record, SharedDestination& destination,
                               ItemArena& arena, uint32_t lengthHigh) {
    static_assert(sizeof(QueuedItem) + sizeof record.source + sizeof record.name <=
                  ItemArena::kMaxBytes);
    const size_t sourceLength = TextLength(record.source);
    const size_t nameLength = TextLength(record.name);
    void* room = arena.Allocate(sizeof(QueuedItem) + sourceLength + 1 + nameLength + 1);
    return new (room) QueuedItem(record, destination, sourceLength, nameLength, lengthHigh);
}

QueuedItem::QueuedItem(const TransferItem& record, SharedDestination& destination,
                       size_t sourceLength, size_t nameLength, uint32_t lengthHigh)
    : shownTransferred(record.transferred), m_destination(&destination), m_size(record.size),
      m_lengthHigh(lengthHigh), m_transferred(record.transferred), m_mode(record.mode),
      m_sourceLength(static_cast<uint16_t>(sourceLength)),
      m_nameLength(static_cast<uint16_t>(nameLength)) {
    destination.AddRef();
    char* texts = reinterpret_cast<char*>(this + 1);
    memcpy(texts, record.source, sourceLength);
    texts[sourceLength] = '\0';
    memcpy(texts + sourceLength + 1, record.name, nameLength);
    texts[sourceLength + 1 + nameLength] = '\0';
}

QueuedItem::~QueuedItem() {
    m_destination->Release();
}

void QueuedItem::Release() {
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        this->~QueuedItem();
        ItemArena::Free(this);
    }
}

int32_t QueuedItem::Transferred() const {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(m_transferred))
        .load(std::memory_order_relaxed);
}

void QueuedItem::StoreTransferred(int32_t value) {
    ProgressSums* const sums = m_sums.load(std::memory_order_acquire);
    if (sums == nullptr) {
        std::atomic_ref<int32_t>(m_transferred).store(value, std::memory_order_relaxed);
        return;
    }
    std::lock_guard<std::mutex> guard(sums->m_lock);
    // Left its list meanwhile: the sums no longer hold it.
    if (m_sums.load(std::memory_order_relaxed) == sums) {
        sums->m_sums.done +=
            ProgressSums::Thousands(value) - ProgressSums::Thousands(Transferred());
    }
    std::atomic_ref<int32_t>(m_transferred).store(value, std::memory_order_relaxed);
}

void QueuedItem::JoinSums(ProgressSums& sums) {
    std::lock_guard<std::mutex> guard(sums.m_lock);
    sums.m_sums.total += ProgressSums::Thousands(m_size);
    sums.m_sums.done += ProgressSums::Thousands(Transferred());
    m_sums.store(&sums, std::memory_order_release);
}

void QueuedItem::LeaveSums() {
    ProgressSums* const sums = m_sums.load(std::memory_order_acquire);
    if (sums == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(sums->m_lock);
    sums->m_sums.total -= ProgressSums::Thousands(m_size);
    sums->m_sums.done -= ProgressSums::Thousands(Transferred());
    m_sums.store(nullptr, std::memory_order_relaxed);
}

void QueuedItem::ToRecord(TransferItem& record) const {
    // As if each field had a text as long as itself: all of it past the new text is cleared.
    RecordLengths whole{sizeof record.source, sizeof record.name, sizeof record.destination};
    OverwriteRecord(record, whole);
}

void QueuedItem::OverwriteRecord(TransferItem& record, RecordLengths& lengths) const {
    OverwriteField(record.source, Source(), m_sourceLength, lengths.source);
    OverwriteField(record.name, Name(), m_nameLength, lengths.name);
    OverwriteField(record.destination, Destination(), m_destination->Length(), lengths.destination);
    record.size = m_size;
    record.transferred = Transferred();
    record.mode = m_mode;
}

TransferItem QueuedItem::Record() const {
    TransferItem record;
    ToRecord(record);
    return record;
}

bool IsFinished(const QueuedItem& queued) {
    if (queued.Size() != queued.Transferred()) {
        return false;
    }
    return queued.Size() != 0 || queued.carriedOut.load();
}
