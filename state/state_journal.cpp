#include "state/state_journal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "state/field_text.h"
#include "state/record_marks.h"

namespace {

constexpr size_t kBatchRecords = 256;
constexpr DWORD kFlushEveryMs = 1000;
constexpr SIZE_T kFlushStack = 64u << 10;

ULONGLONG RecordAt(int32_t slot) {
    return sizeof(StateHeader) + static_cast<ULONGLONG>(slot) * sizeof(TransferItem);
}

} // namespace

StateJournal::~StateJournal() {
    Close();
}

void StateJournal::Start(const LoadedFile& found, const TransferList& items) {
    if (!found.writable || !m_file.IsOpen()) {
        return;
    }
    m_records = found.records;
    m_hasHeader = found.hasHeader;
    m_journaledInList = items.Count();
    m_stop.Reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    m_flusher.Reset(::CreateThread(nullptr, kFlushStack, FlushThread, this,
                                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    m_active.store(true);
}

void StateJournal::Reopen(const TransferList& items) {
    if (m_file.IsOpen() || !m_file.Open(kStateFileName, CFile::modeReadWrite)) {
        return;
    }
    // Only the file this journal left: another program may have written one meanwhile.
    StateHeader header;
    try {
        const ULONGLONG length = m_file.GetLength();
        const bool same = m_hasHeader ? length >= RecordAt(m_records) &&
                                            m_file.Read(&header, sizeof header) == sizeof header &&
                                            header.count == m_records
                                      : length < sizeof(StateHeader);
        if (!same) {
            m_file.Close();
            return;
        }
    } catch (const CFileException&) {
        return;
    }
    LoadedFile found{true, m_hasHeader, m_records};
    const int journaled = m_journaledInList;
    Start(found, items);
    m_journaledInList = journaled;
}

void StateJournal::Close() {
    if (m_flusher.Valid()) {
        ::SetEvent(m_stop.Get());
        ::WaitForSingleObject(m_flusher.Get(), INFINITE);
        m_flusher.Reset();
    }
    m_active.store(false);
    if (!m_file.IsOpen()) {
        return;
    }
    try {
        if (m_dirty.exchange(false)) {
            m_file.Flush();
        }
        m_file.Close();
    } catch (const CFileException&) {
        // The close's save writes the whole file anew and reports its own failure.
    }
}

DWORD WINAPI StateJournal::FlushThread(LPVOID self) {
    static_cast<StateJournal*>(self)->FlushLoop();
    return 0;
}

void StateJournal::FlushLoop() {
    while (::WaitForSingleObject(m_stop.Get(), kFlushEveryMs) == WAIT_TIMEOUT) {
        if (!m_dirty.exchange(false)) {
            continue;
        }
        try {
            m_file.Flush(); // the handle stays open until this thread has ended
        } catch (const CFileException&) {
            m_active.store(false);
            return;
        } catch (const std::bad_alloc&) {
            m_active.store(false); // the exception's own text could not be had
            return;
        }
    }
}

void StateJournal::WriteAt(ULONGLONG offset, const void* bytes, UINT count) {
    if (!m_active.load()) {
        return;
    }
    try {
        m_file.WriteAt(offset, bytes, count);
        m_dirty.store(true);
    } catch (const CFileException&) {
        m_active.store(false);
    } catch (const std::bad_alloc&) {
        m_active.store(false);
    }
}

void StateJournal::WriteTransferred(const QueuedItem& item, int32_t value) {
    if (item.stateSlot >= 0) {
        WriteAt(RecordAt(item.stateSlot) + offsetof(TransferItem, transferred), &value,
                sizeof value);
    }
}

void StateJournal::WriteFinished(const QueuedItem& item) {
    if (item.stateSlot >= 0) {
        const SizeAndTransferred mark = FinishedMark(item.Size());
        WriteAt(RecordAt(item.stateSlot) + offsetof(TransferItem, size), &mark, sizeof mark);
    }
}

void StateJournal::WriteHeader(const StateHeader& header, const CString& destination) {
    StateHeader written = header;
    CopyIntoField(written.destination, destination);
    memcpy(written.name, "no_name", sizeof written.name);
    written.value = 100;
    written.count = m_records;
    WriteAt(0, &written, sizeof written);
    m_hasHeader = true;
}

void StateJournal::AppendNew(const TransferList& items, const StateHeader& header,
                             const CString& destination) {
    const int count = items.Count();
    const bool newItems = m_journaledInList < count;
    const bool newDestination = destination != m_writtenDestination;
    if (!Active() || (!newItems && !newDestination)) {
        return;
    }
    std::vector<TransferItem> batch;
    std::vector<QueuedItem*> owners;
    try {
        batch.resize(std::min<size_t>(kBatchRecords, static_cast<size_t>(count - m_journaledInList)));
        owners.reserve(batch.size());
    } catch (const std::bad_alloc&) {
        return; // the next call tries again
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_hasHeader) {
        WriteHeader(header, destination);
    } else if (newDestination) {
        StateHeader written = header;
        CopyIntoField(written.destination, destination);
        WriteAt(offsetof(StateHeader, destination), written.destination,
                sizeof written.destination);
    }
    m_writtenDestination = destination;
    if (!newItems) {
        return;
    }
    while (m_journaledInList < count && Active()) {
        owners.clear();
        int looked = 0;
        items.ForEach(m_journaledInList, m_journaledInList + static_cast<int>(batch.size()) - 1,
                      [&](int, const QueuedItem& item) {
                          ++looked;
                          if (IsFinished(item)) {
                              return; // carried out before it was ever recorded
                          }
                          TransferItem& record = batch[owners.size()];
                          item.ToRecord(record);
                          if (&item == m_inFlight) {
                              record.transferred = kInFlight;
                          }
                          owners.push_back(const_cast<QueuedItem*>(&item));
                      });
        if (looked == 0) {
            break;
        }
        if (!owners.empty()) {
            WriteAt(RecordAt(m_records), batch.data(),
                    static_cast<UINT>(owners.size() * sizeof(TransferItem)));
            for (QueuedItem* owner : owners) {
                owner->stateSlot = m_records++;
            }
        }
        m_journaledInList += looked;
    }
    // Last: the records it counts are whole by now.
    WriteAt(offsetof(StateHeader, count), &m_records, sizeof m_records);
}

void StateJournal::Removing(QueuedItem& item, int index) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (index < m_journaledInList) {
        --m_journaledInList;
    }
    if (!Active()) {
        return;
    }
    // No build takes a finished record for work to do; the worker, still on it perhaps,
    // writes nothing more for it.
    WriteFinished(item);
    item.stateSlot = -1;
}

void StateJournal::RenameComing(QueuedItem& item) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_inFlight = &item;
    WriteTransferred(item, kInFlight);
}

void StateJournal::Progressed(QueuedItem& item) {
    std::lock_guard<std::mutex> guard(m_lock);
    WriteTransferred(item, item.Transferred());
}

void StateJournal::Settled(QueuedItem& item) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_inFlight == &item) {
        m_inFlight = nullptr;
    }
    if (IsFinished(item)) {
        WriteFinished(item);
    } else {
        WriteTransferred(item, item.Transferred());
    }
}
