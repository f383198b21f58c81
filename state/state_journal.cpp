#include "state/state_journal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "framework/test_hooks.h"
#include "state/field_text.h"
#include "state/record_marks.h"

namespace {

constexpr size_t kBatchRecords = 256;
constexpr DWORD kFlushEveryMs = 1000;
// A burst of appends (a huge drop writes 160 MB a second) is left to the system's own
// write-back for a while: flushing it at once would keep the disk, and every thread waiting
// on the system for it, busy for as long as the drop lasts.
constexpr size_t kBurstBytes = 4u << 20;
constexpr DWORD kBurstFlushAfterMs = 30000;
constexpr SIZE_T kThreadStack = 64u << 10;
// Moves marked in flight ahead of the run, so that one flush covers the renames of many.
constexpr int kMarkAhead = 128;

ULONGLONG RecordAt(int32_t slot) {
    return sizeof(StateHeader) + static_cast<ULONGLONG>(slot) * sizeof(TransferItem);
}

} // namespace

StateJournal::~StateJournal() {
    Close();
}

void StateJournal::Start(const LoadedFile& found, const StateHeader& header,
                         const TransferList& items) {
    if (!found.writable || !m_file.IsOpen()) {
        return;
    }
    m_items = &items;
    m_records = found.records;
    m_counted = found.records;
    m_durable = found.records;
    m_hasHeader = found.hasHeader;
    m_header = header;
    m_journaled = items.Count();
    m_writtenDestination =
        CString(header.destination, static_cast<int>(FieldTextLength(header.destination)));
    m_active.store(true);
    if (!found.settled.empty()) {
        // Before anything else: a later load must never judge these again by what the folders
        // hold by then.
        std::lock_guard<std::mutex> guard(m_lock);
        for (const SettledRecord& settled : found.settled) {
            WriteAt(RecordAt(settled.slot) + offsetof(TransferItem, size), &settled.mark,
                    sizeof settled.mark);
        }
        try {
            if (Active()) {
                m_file.Flush();
            }
        } catch (const CFileException&) {
            Fail();
        } catch (const std::bad_alloc&) {
            Fail();
        }
    }
    if (Active()) {
        StartThread();
    }
}

int32_t StateJournal::Records() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_counted;
}

void StateJournal::StartThread() {
    m_handshake.Rearm();
    m_active.store(true);
    // Its appends may take a processor for seconds after a huge drop: the window goes first.
    if (!m_thread.Start(JournalThread, this, kThreadStack, THREAD_PRIORITY_BELOW_NORMAL)) {
        // Nothing would append or flush: the program works on without the journal, as a
        // second program in the folder does, and the close's save writes the file.
        m_active.store(false);
    }
}

void StateJournal::Fail() {
    if (m_active.exchange(false)) {
        m_unreported.store(true);
    }
}

void StateJournal::Reopen() {
    if (m_items == nullptr || m_file.IsOpen() ||
        !m_file.Open(kStateFileName, CFile::modeReadWrite | CFile::shareDenyWrite)) {
        return;
    }
    // Only the file this journal left: another program may have written one meanwhile.
    try {
        StateHeader header;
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
    StartThread();
}

void StateJournal::ForgetMarkedAhead(const QueuedItem& item) {
    const auto ahead = std::find(m_markedAhead.begin(), m_markedAhead.end(), &item);
    if (ahead != m_markedAhead.end()) {
        m_markedAhead.erase(ahead);
    }
}

void StateJournal::Close() {
    if (m_thread.Started()) {
        m_handshake.Stop();
        m_thread.Join();
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_markedAhead.clear(); // the save that follows writes the file anew
    }
    m_active.store(false);
    if (!m_file.IsOpen()) {
        return;
    }
    // No flush: the save that follows replaces the file, and the system writes back what a
    // process that ends leaves in its cache.
    try {
        m_file.Close();
    } catch (const CFileException&) {
        // The close's save writes the whole file anew and reports its own failure.
    }
    m_unflushed.store(0);
}

void StateJournal::JournalThread(void* self) {
    auto* journal = static_cast<StateJournal*>(self);
    try {
        journal->JournalLoop();
    } catch (...) {
        journal->Fail(); // the file no longer follows: the close's save writes it
    }
}

void StateJournal::JournalLoop() {
    DWORD lastFlush = ::GetTickCount();
    for (;;) {
        {
            Handshake::Held held(m_handshake);
            if (!m_handshake.Stopping() && !m_wakeAsked) {
                held.Wait(kFlushEveryMs);
            }
            if (m_handshake.Stopping()) {
                return; // Close appends nothing more: the save that follows writes every item
            }
            m_wakeAsked = false;
        }
        AppendPending(true);
        const DWORD now = ::GetTickCount();
        const size_t unflushed = m_unflushed.load();
        if (unflushed == 0 || now - lastFlush < kFlushEveryMs ||
            (unflushed > kBurstBytes && now - lastFlush < kBurstFlushAfterMs)) {
            continue;
        }
        lastFlush = now;
        if (!FlushFile()) {
            return;
        }
    }
}

bool StateJournal::FlushFile() {
    int32_t counted = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        counted = m_counted;
    }
    // Taken before the flush, and at once: two flushes at the same time must not both count
    // the same bytes off.
    m_unflushed.store(0);
    try {
        m_file.Flush(); // the handle stays open until the journal's thread has ended
    } catch (const CFileException&) {
        Fail();
        return false;
    } catch (const std::bad_alloc&) {
        Fail(); // the exception's own text could not be had
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_durable = std::max(m_durable, counted);
    return true;
}

void StateJournal::CountRecords() {
    std::lock_guard<std::mutex> order(m_countLock);
    int32_t records = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        records = m_records;
        if (records == m_counted || !Active()) {
            return;
        }
    }
    // Written back in any order, the count could reach the disk before the records it covers:
    // a power cut would then leave it counting records that hold nothing.
    if (!FlushFile()) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (records > m_counted) {
        WriteAt(offsetof(StateHeader, count), &records, sizeof records);
        m_counted = records;
        m_lastCount.store(::GetTickCount());
    }
}

void StateJournal::MakeCountDurable() {
    CountRecords();
    FlushFile();
}

void StateJournal::WriteAt(ULONGLONG offset, const void* bytes, UINT count) {
    if (!m_active.load()) {
        return;
    }
    try {
        // Every write holds the lock, so the file position is ours; a seek and a write cost
        // less than one positioned write here.
        m_file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
        m_file.Write(bytes, count);
        m_unflushed.fetch_add(count);
    } catch (const CFileException&) {
        Fail();
    } catch (const std::bad_alloc&) {
        Fail();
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

void StateJournal::WriteRemoved(const QueuedItem& item) {
    if (item.stateSlot >= 0) {
        // The source first: either write alone already keeps the record out of every load.
        const char emptied = '\0';
        WriteAt(RecordAt(item.stateSlot) + offsetof(TransferItem, source), &emptied, 1);
        WriteFinished(item);
    }
}

void StateJournal::Follow(const StateHeader& header, const CString& destination) {
    if (!Active()) {
        return;
    }
    if (destination != m_writtenDestination) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_header = header;
        CopyIntoField(m_header.destination, destination);
        if (m_hasHeader) {
            WriteAt(offsetof(StateHeader, destination), m_header.destination,
                    sizeof m_header.destination);
        }
        try {
            m_writtenDestination = destination;
        } catch (const std::bad_alloc&) {
            // Written again at the next call: the text is the same.
        }
    }
    if (m_items->Count() > 0) {
        {
            Handshake::Held held(m_handshake);
            m_wakeAsked = true;
        }
        m_handshake.Wake();
    }
}

void StateJournal::AppendNow() {
    if (Active()) {
        AppendPending();
    }
}

void StateJournal::AppendPending(bool ownThread) {
    std::vector<TransferItem> batch;
    std::vector<QueuedItem*> owners;
    for (;;) {
        if (ownThread) {
            test_hooks::Reach(test_hooks::Place::kJournalBatch);
            if (m_handshake.Stopping()) {
                return; // Close waits: the batch in hand was the last
            }
        }
        // A long drop has its records counted once a second (a burst's less often) while the
        // appends go on, and the last of them once they have caught up.
        const DWORD sinceCount = ::GetTickCount() - m_lastCount.load();
        if (sinceCount >= kBurstFlushAfterMs ||
            (sinceCount >= kFlushEveryMs && m_unflushed.load() <= kBurstBytes)) {
            CountRecords();
        }
        std::lock_guard<std::mutex> guard(m_lock);
        const int count = m_items->Count();
        if (m_journaled >= count || !Active()) {
            break;
        }
        try {
            batch.resize(std::min<size_t>(kBatchRecords, static_cast<size_t>(count - m_journaled)));
            owners.reserve(batch.size());
        } catch (const std::bad_alloc&) {
            break; // the next wake tries again
        }
        if (!m_hasHeader) {
            StateHeader first = m_header;
            memcpy(first.name, "no_name", sizeof first.name);
            first.value = 100;
            first.count = m_records;
            WriteAt(0, &first, sizeof first);
            m_hasHeader = true;
        }
        // Only the items are taken under the list's lock, so intake is never kept waiting
        // while the records are built; removals wait for ours, so the items stay alive.
        owners.clear();
        int looked = 0;
        m_items->ForEach(m_journaled, m_journaled + static_cast<int>(batch.size()) - 1,
                         [&](int, const QueuedItem& item) {
                             ++looked;
                             if (!IsFinished(item)) { // else carried out before it was recorded
                                 owners.push_back(const_cast<QueuedItem*>(&item));
                             }
                         });
        for (size_t i = 0; i < owners.size(); ++i) {
            owners[i]->ToRecord(batch[i]);
            if (std::find(m_inFlight.begin(), m_inFlight.end(), owners[i]) != m_inFlight.end()) {
                batch[i].transferred = kInFlight;
            }
        }
        if (!owners.empty()) {
            WriteAt(RecordAt(m_records), batch.data(),
                    static_cast<UINT>(owners.size() * sizeof(TransferItem)));
            for (QueuedItem* owner : owners) {
                owner->stateSlot = m_records++;
            }
        }
        m_journaled += looked;
    }
    CountRecords();
}

void StateJournal::Remove(int index, const std::function<void()>& remove) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_items != nullptr) {
        if (const TransferList::Entry entry = m_items->At(index)) {
            // No build takes a finished record for work to do; the worker, still on it
            // perhaps, writes nothing more for it.
            WriteRemoved(*entry);
            ForgetMarkedAhead(*entry);
            entry->stateSlot = -1;
            if (index < m_journaled) {
                --m_journaled;
            }
        }
    }
    remove();
}

void StateJournal::TakingUp(QueuedItem& item) {
    bool recorded = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        recorded = item.stateSlot >= 0;
    }
    // The journal's thread appends soon after a drop, but a run may start before it has: the
    // worker then appends the queue itself before it changes anything. Before a power cut
    // can leave a file copied or moved, the record that says so must be on the disk.
    if (!recorded) {
        AppendNow();
    }
    bool durable = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        durable = item.stateSlot >= 0 && item.stateSlot < m_durable;
    }
    if (!durable && Active()) {
        MakeCountDurable();
    }
}

void StateJournal::RenameComing(QueuedItem& item) {
    uint64_t needed = 0; // the marks that must be on the disk before this rename
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_inFlight.push_back(&item); // a shortage fails the item before its rename
        const auto ahead = std::find(m_markedAhead.begin(), m_markedAhead.end(), &item);
        if (ahead != m_markedAhead.end()) {
            m_markedAhead.erase(ahead); // written with the marks of an earlier rename
            needed = m_markedAheadAt;
        } else if (item.stateSlot >= 0) {
            needed = ++m_marksWritten;
            WriteTransferred(item, kInFlight);
            MarkAhead(item);
        }
        if (needed <= m_marksDurable) {
            needed = 0;
        }
    }
    // A rename reaches the disk at once: without the mark there before it, a power cut could
    // leave a moved file that the next start takes for a missing source.
    test_hooks::Reach(test_hooks::Place::kMarksWritten);
    if (needed != 0 && Active()) {
        MakeMarksDurable(needed);
    }
}

void StateJournal::MakeMarksDurable(uint64_t needed) {
    uint64_t written = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (needed <= m_marksDurable) {
            return; // another thread's flush has covered them meanwhile
        }
        written = m_marksWritten; // every mark written by now is before the flush below
    }
    if (FlushFile()) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_marksDurable = std::max(m_marksDurable, written);
    }
}

void StateJournal::MarkAhead(const QueuedItem& current) {
    // A move marked in flight that the run never reaches is settled at the next start as one
    // that did not rename: its source is still there.
    m_markedAhead.clear();
    m_markedAheadAt = m_marksWritten;
    try {
        m_markedAhead.reserve(kMarkAhead);
    } catch (const std::bad_alloc&) {
        return;
    }
    const int from = std::max(m_items->Cursor(), 0) + 1;
    m_items->ForEach(from, from + kMarkAhead - 1, [&](int, const QueuedItem& item) {
        if (&item != &current && item.Mode() == kModeMove && item.stateSlot >= 0 &&
            item.Transferred() == 0 && !IsFinished(item)) {
            WriteTransferred(item, kInFlight);
            m_markedAhead.push_back(&item);
        }
    });
}

void StateJournal::Progressed(QueuedItem& item) {
    std::lock_guard<std::mutex> guard(m_lock);
    WriteTransferred(item, UnfinishedCount(item.Size(), item.Transferred()));
}

void StateJournal::Settled(QueuedItem& item) {
    std::lock_guard<std::mutex> guard(m_lock);
    ForgetMarkedAhead(item);
    const auto inFlight = std::find(m_inFlight.begin(), m_inFlight.end(), &item);
    if (inFlight != m_inFlight.end()) {
        m_inFlight.erase(inFlight);
    }
    // Carried out, not a count equal to the size: a big file's count passes its size's low
    // bits before its end.
    if (item.carriedOut.load()) {
        WriteFinished(item);
    } else if (item.stateSlot >= 0) {
        // The size too: a move whose source stayed was marked finished first, which gives a
        // size of 0 the mark's 1.
        const SizeAndTransferred record{item.Size(),
                                        UnfinishedCount(item.Size(), item.Transferred())};
        WriteAt(RecordAt(item.stateSlot) + offsetof(TransferItem, size), &record, sizeof record);
    }
}
