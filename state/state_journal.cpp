#include "state/state_journal.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "framework/scoped_handles.h"
#include "framework/test_hooks.h"
#include "framework/wide_file.h"
#include "transfer/copy/target_path.h"

namespace {

constexpr size_t kBatchRecords = 256;
// The file is flushed, and the records appended by then counted, at most this far apart
// while anything is written, a huge drop's appends too: a kill loses no row shown for about a
// second, a power cut about a second's changes.
constexpr DWORD kFlushEveryMs = 1000;
// How long the thread sleeps while work waits that asks no one's wait (counts, marks), and
// while there is none: it looks for items taken in meanwhile too.
constexpr DWORD kStepMs = 100;
constexpr DWORD kIdleMs = 500;
// Appends that have caught up are counted once the last flush is this old.
constexpr DWORD kCountCaughtUpMs = 250;
// A finished copy's target is flushed, and the copy marked, once it is this old, with the
// others of that age in one batch: the marks stay about a second behind the run.
constexpr DWORD kCopyAgeMs = 300;
// Targets flushed between two looks at the requests: a Delete or a rename waits for one
// target's flush at the most, even when the targets lie on a slow share.
constexpr size_t kCopiesBetweenLooks = 1;
constexpr SIZE_T kThreadStack = 64u << 10;
// Moves marked in flight ahead of the run, so that one flush covers the renames of many.
constexpr int kMarkAhead = 256;

// A target's bytes to the disk. One that cannot be opened for it (gone, held, read-only) is
// left as it is: nothing more can be done for it than the system does by itself.
void FlushTarget(const std::string& destination, const std::string& name) {
    std::string target;
    if (!ResolveTargetPath(destination.c_str(), name.c_str(), target)) {
        return;
    }
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    FileHandle file(wide_file::Open(target.c_str(), GENERIC_WRITE, kShareAll, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL));
    if (!file.Valid()) {
        file.Reset(wide_file::Open(target.c_str(), GENERIC_READ, kShareAll, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL));
    }
    if (file.Valid()) {
        ::FlushFileBuffers(file.Get());
    }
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
    m_writtenDestination = FieldCString(header.destination);
    StartThread();
    if (!Active() || found.settled.empty()) {
        return;
    }
    // Before anything else: a later load must never judge these again by what the folders
    // hold by then.
    uint64_t last = 0;
    {
        Handshake::Held held(m_handshake);
        for (const SettledRecord& settled : found.settled) {
            last = Ask({Kind::kMark, settled.slot, settled.mark, 0, nullptr, {}, {}});
        }
        m_flushWanted = true;
    }
    m_handshake.WakeAll();
    WaitFor([&] { return m_flushedSeq >= last; });
}

int32_t StateJournal::Records() {
    Handshake::Held held(m_handshake);
    return m_counted;
}

int StateJournal::MarksPending() {
    Handshake::Held held(m_handshake);
    return m_marksPending;
}

bool StateJournal::MarksDone() {
    Handshake::Held held(m_handshake);
    return m_marksPending == 0 || !m_running;
}

bool StateJournal::AllWritten() {
    Handshake::Held held(m_handshake);
    return m_served == m_asked || !m_running;
}

void StateJournal::StartThread() {
    m_handshake.Rearm();
    m_active.store(true);
    {
        Handshake::Held held(m_handshake);
        m_running = true;
        m_markNowAsked = false;
    }
    m_lastFlush = ::GetTickCount();
    // Its appends may take a processor for seconds after a huge drop: the window goes first.
    if (!m_thread.Start(JournalThread, this, kThreadStack, THREAD_PRIORITY_BELOW_NORMAL)) {
        // Nothing would write: the program works on without the journal, as a second program
        // in the folder does, and the close's save writes the file.
        m_active.store(false);
        Handshake::Held held(m_handshake);
        m_running = false;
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
        const bool same = m_hasHeader ? length >= RecordOffset(m_records) &&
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

void StateJournal::Close() {
    if (m_thread.Started()) {
        m_handshake.Stop();
        m_thread.Join();
    }
    {
        Handshake::Held held(m_handshake);
        m_running = false;
        // The save that follows writes the file anew: what was not written is no loss.
        m_requests.clear();
        m_markedAhead.clear();
        m_marksPending = 0;
    }
    m_serving.clear();
    m_copies.clear();
    m_moved.clear();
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
}

uint64_t StateJournal::Ask(Request&& request) {
    request.seq = m_asked + 1;
    const bool mark = request.kind == Kind::kCopied || request.kind == Kind::kMoved;
    m_requests.push_back(std::move(request)); // a shortage leaves the request unasked
    if (mark) {
        ++m_marksPending;
    }
    return ++m_asked;
}

void StateJournal::WaitFor(const std::function<bool()>& done) {
    Handshake::Held held(m_handshake);
    while (m_running && !done()) {
        held.Wait();
    }
}

void StateJournal::JournalThread(void* self) {
    auto* journal = static_cast<StateJournal*>(self);
    try {
        journal->JournalLoop();
    } catch (...) {
        journal->Fail(); // the file no longer follows: the close's save writes it
    }
    {
        Handshake::Held held(journal->m_handshake);
        journal->m_running = false;
    }
    journal->m_handshake.WakeAll(); // whoever waits goes on without the journal
}

bool StateJournal::WorkWaiting() const {
    return m_wakeAsked || m_flushWanted || m_roundsAsked != m_roundsDone ||
           (m_markNowAsked && m_marksPending > 0);
}

void StateJournal::JournalLoop() {
    for (;;) {
        {
            Handshake::Held held(m_handshake);
            while (!m_handshake.Stopping() && !WorkWaiting()) {
                const bool busy =
                    !m_requests.empty() || !m_copies.empty() || !m_moved.empty() || m_dirty;
                if (!held.Wait(busy ? kStepMs : kIdleMs)) {
                    break; // time to look at what gathered
                }
            }
            if (m_handshake.Stopping()) {
                return; // Close appends nothing more: the save that follows writes every item
            }
            m_wakeAsked = false;
        }
        if (!Step()) {
            return;
        }
    }
}

bool StateJournal::Step() {
    ServeRequests();
    AppendPending();
    MakeRoundsDurable();
    MarkCopiesIfDue();
    FlushIfDue();
    return Active() && !m_handshake.Stopping();
}

void StateJournal::ServeRequests() {
    uint64_t last = 0;
    {
        Handshake::Held held(m_handshake);
        if (m_requests.empty()) {
            return;
        }
        m_serving.swap(m_requests);
        last = m_serving.back().seq;
    }
    bool marksWritten = false;
    for (Request& request : m_serving) {
        marksWritten = marksWritten || request.kind == Kind::kMoveInFlight;
        Serve(request);
    }
    m_serving.clear();
    {
        Handshake::Held held(m_handshake);
        m_served = last;
    }
    m_handshake.WakeAll();
    if (marksWritten) {
        test_hooks::Reach(test_hooks::Place::kMarksWritten);
    }
}

void StateJournal::Serve(Request& request) {
    switch (request.kind) {
    case Kind::kMark:
        DropPendingMarks(request.slot); // a move whose source stayed is unfinished after all
        WriteMark(request.slot, request.mark);
        break;
    case Kind::kCount:
        WriteAt(RecordOffset(request.slot) + kTransferredOffset, &request.mark.transferred,
                sizeof request.mark.transferred);
        break;
    case Kind::kMoveInFlight: {
        Handshake::Held held(m_handshake); // the slots of the moves ahead
        WriteAt(RecordOffset(request.slot) + kTransferredOffset, &kInFlight, sizeof kInFlight);
        MarkAhead(*request.item, request.seq);
        break;
    }
    case Kind::kRemoved: {
        // The source first: either write alone already keeps the record out of every load.
        const char emptied = '\0';
        WriteAt(RecordOffset(request.slot) + kSourceOffset, &emptied, 1);
        WriteMark(request.slot, request.mark);
        break;
    }
    case Kind::kDestination: {
        Handshake::Held held(m_handshake); // the header the first append writes
        CopyIntoField(m_header.destination, request.destination.c_str());
        if (m_hasHeader) {
            WriteAt(offsetof(StateHeader, destination), m_header.destination,
                    sizeof m_header.destination);
        }
        break;
    }
    case Kind::kCopied:
    case Kind::kMoved:
        try {
            (request.kind == Kind::kCopied ? m_copies : m_moved)
                .push_back({request.slot, request.mark, request.seq, ::GetTickCount(),
                            std::move(request.destination), std::move(request.name)});
        } catch (const std::bad_alloc&) {
            // Left unmarked: the next start carries it out again.
            Handshake::Held held(m_handshake);
            --m_marksPending;
        }
        break;
    }
}

void StateJournal::DropPendingMarks(int32_t slot) {
    const auto ofSlot = [&](const PendingMark& pending) { return pending.slot == slot; };
    size_t dropped = 0;
    for (std::vector<PendingMark>* pending : {&m_copies, &m_moved}) {
        const auto kept = std::remove_if(pending->begin(), pending->end(), ofSlot);
        dropped += static_cast<size_t>(pending->end() - kept);
        pending->erase(kept, pending->end());
    }
    if (dropped > 0) {
        Handshake::Held held(m_handshake);
        m_marksPending -= static_cast<int>(dropped);
    }
}

void StateJournal::ServeUrgent() {
    ServeRequests();
    FlushIfDue();
}

void StateJournal::WriteAt(ULONGLONG offset, const void* bytes, UINT count) {
    if (!m_active.load()) {
        return;
    }
    try {
        // Only this thread writes, so the file position is its own; a seek and a write cost
        // less than one positioned write here.
        m_file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
        m_file.Write(bytes, count);
        m_dirty = true;
    } catch (const CFileException&) {
        Fail();
    } catch (const std::bad_alloc&) {
        Fail();
    }
}

void StateJournal::WriteMark(int32_t slot, const SizeAndTransferred& mark) {
    WriteAt(RecordOffset(slot) + kMarkOffset, &mark, sizeof mark);
}

bool StateJournal::FlushNow() {
    uint64_t served = 0;
    int32_t records = 0;
    int32_t counted = 0;
    {
        Handshake::Held held(m_handshake);
        served = m_served;
        records = m_records;
        counted = m_counted;
        m_flushWanted = false;
    }
    m_dirty = false;
    try {
        m_file.Flush(); // the handle stays open until the journal's thread has ended
    } catch (const CFileException&) {
        Fail();
        return false;
    } catch (const std::bad_alloc&) {
        Fail(); // the exception's own text could not be had
        return false;
    }
    m_lastFlush = ::GetTickCount();
    {
        Handshake::Held held(m_handshake);
        m_flushedSeq = std::max(m_flushedSeq, served);
        m_durable = std::max(m_durable, counted);
    }
    m_handshake.WakeAll(); // the renames waiting for it go on first
    // The renames before the requests served by now are durable with it: their moves are
    // finished, to be on the disk at the next flush.
    size_t marked = 0;
    for (const PendingMark& moved : m_moved) {
        if (moved.seq > served) {
            break;
        }
        WriteMark(moved.slot, moved.mark);
        ++marked;
    }
    m_moved.erase(m_moved.begin(), m_moved.begin() + static_cast<ptrdiff_t>(marked));
    // Written back in any order, the count could reach the disk before the records it covers:
    // it follows the flush of its records.
    if (records > counted) {
        WriteAt(offsetof(StateHeader, count), &records, sizeof records);
    }
    {
        Handshake::Held held(m_handshake);
        m_counted = std::max(m_counted, records);
        m_marksPending -= static_cast<int>(marked);
    }
    m_handshake.WakeAll();
    return Active();
}

void StateJournal::FlushIfDue() {
    bool wanted = false;
    {
        Handshake::Held held(m_handshake);
        wanted = m_flushWanted || (m_markNowAsked && !m_moved.empty());
    }
    if (wanted ||
        ((m_dirty || !m_moved.empty()) && ::GetTickCount() - m_lastFlush >= kFlushEveryMs)) {
        FlushNow();
    }
}

void StateJournal::MakeRoundsDurable() {
    uint64_t round = 0;
    {
        Handshake::Held held(m_handshake);
        if (m_roundsAsked == m_roundsDone) {
            return;
        }
        round = m_roundsAsked;
    }
    // Every item asked for was in the list when asked, so the appends from here take it in.
    AppendPending();
    for (;;) {
        {
            Handshake::Held held(m_handshake);
            if (m_durable >= m_records) {
                m_roundsDone = round;
                break;
            }
        }
        if (!FlushNow()) {
            return;
        }
    }
    m_handshake.WakeAll();
}

void StateJournal::MarkCopiesIfDue() {
    bool now = false;
    {
        Handshake::Held held(m_handshake);
        now = m_markNowAsked;
    }
    // The copies finished by then, in the order they finished.
    const DWORD tick = ::GetTickCount();
    const auto young =
        now ? m_copies.end()
            : std::find_if(m_copies.begin(), m_copies.end(),
                           [&](const PendingMark& copy) { return tick - copy.since < kCopyAgeMs; });
    if (young == m_copies.begin()) {
        return;
    }
    test_hooks::Reach(test_hooks::Place::kMarksFinishing);
    std::vector<PendingMark> batch;
    try {
        batch.assign(std::make_move_iterator(m_copies.begin()), std::make_move_iterator(young));
    } catch (const std::bad_alloc&) {
        return; // the next step tries again
    }
    m_copies.erase(m_copies.begin(), young);
    for (size_t i = 0; i < batch.size(); ++i) {
        FlushTarget(batch[i].destination, batch[i].name);
        if (i % kCopiesBetweenLooks == kCopiesBetweenLooks - 1) {
            ServeUrgent();
        }
    }
    for (const PendingMark& copy : batch) {
        WriteMark(copy.slot, copy.mark);
    }
    {
        Handshake::Held held(m_handshake);
        m_marksPending -= static_cast<int>(batch.size());
    }
    m_handshake.WakeAll();
}

void StateJournal::Follow(const StateHeader&, const CString& destination) {
    if (!Active()) {
        return;
    }
    if (destination != m_writtenDestination) {
        try {
            Handshake::Held held(m_handshake);
            Ask({Kind::kDestination, 0, {}, 0, nullptr, destination.GetString(), {}});
            m_writtenDestination = destination;
        } catch (const std::bad_alloc&) {
            // Asked again at the next call: the text is the same.
        }
    }
    if (m_items->Count() > 0) {
        {
            Handshake::Held held(m_handshake);
            m_wakeAsked = true;
        }
        m_handshake.WakeAll();
    }
}

void StateJournal::AppendNow() {
    if (!Active()) {
        return;
    }
    uint64_t round = 0;
    {
        Handshake::Held held(m_handshake);
        round = ++m_roundsAsked;
    }
    m_handshake.WakeAll();
    WaitFor([&] { return m_roundsDone >= round; });
}

void StateJournal::AppendPending() {
    std::vector<TransferItem> batch;
    std::vector<QueuedItem*> owners;
    for (;;) {
        test_hooks::Reach(test_hooks::Place::kJournalBatch);
        if (m_handshake.Stopping()) {
            return; // Close waits: the batch in hand was the last
        }
        // A long drop has its records counted about once a second while the appends go on,
        // and a Delete or a rename never waits behind them.
        ServeUrgent();
        Handshake::Held held(m_handshake);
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
            FillHeaderName(first);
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
            batch[i].transferred = UnfinishedCount(batch[i].size, batch[i].transferred);
            if (std::find(m_inFlight.begin(), m_inFlight.end(), owners[i]) != m_inFlight.end()) {
                batch[i].transferred = kInFlight;
            }
        }
        if (!owners.empty()) {
            WriteAt(RecordOffset(m_records), batch.data(),
                    static_cast<UINT>(owners.size() * sizeof(TransferItem)));
            for (QueuedItem* owner : owners) {
                owner->stateSlot = m_records++;
            }
        }
        m_journaled += looked;
    }
    // The last of a drop's records counted soon after the appends have caught up.
    bool uncounted = false;
    {
        Handshake::Held held(m_handshake);
        uncounted = m_records > m_counted;
    }
    if (uncounted && ::GetTickCount() - m_lastFlush >= kCountCaughtUpMs) {
        FlushNow();
    }
}

void StateJournal::Remove(int index, const std::function<void()>& remove) {
    uint64_t asked = 0;
    {
        Handshake::Held held(m_handshake);
        if (m_items != nullptr) {
            if (const TransferList::Entry entry = m_items->At(index)) {
                // No build takes a finished record for work to do; the worker, still on it
                // perhaps, writes nothing more for it.
                if (entry->stateSlot >= 0 && Active()) {
                    try {
                        asked = Ask({Kind::kRemoved,
                                     entry->stateSlot,
                                     FinishedMark(entry->Size()),
                                     0,
                                     nullptr,
                                     {},
                                     {}});
                    } catch (const std::bad_alloc&) {
                        // Left in the file: the next close's save leaves it out.
                    }
                }
                ForgetMarkedAhead(*entry);
                entry->stateSlot = -1;
                m_wakeAsked = true;
                if (index < m_journaled) {
                    --m_journaled;
                }
            }
        }
        remove();
    }
    if (asked != 0) {
        // A kill right after the key must not bring the row back.
        m_handshake.WakeAll();
        WaitFor([&] { return m_served >= asked; });
    }
}

void StateJournal::PrepareSave() {
    {
        Handshake::Held held(m_handshake);
        m_markNowAsked = true;
        m_saveRound = ++m_roundsAsked;
    }
    m_handshake.WakeAll();
}

bool StateJournal::ReadyForSave() {
    Handshake::Held held(m_handshake);
    return !m_running || (m_marksPending == 0 && m_roundsDone >= m_saveRound);
}

void StateJournal::TakingUp(QueuedItem& item) {
    uint64_t round = 0;
    {
        Handshake::Held held(m_handshake);
        if ((item.stateSlot >= 0 && item.stateSlot < m_durable) || !m_running) {
            return;
        }
        round = ++m_roundsAsked;
    }
    // The journal's thread appends soon after a drop, but a run may start before it has.
    // Before a power cut can leave a file copied or moved, the record that says so must be on
    // the disk.
    m_handshake.WakeAll();
    WaitFor([&] { return m_roundsDone >= round; });
}

void StateJournal::RenameComing(QueuedItem& item) {
    uint64_t needed = 0; // the marks that must be on the disk before this rename
    {
        Handshake::Held held(m_handshake);
        m_inFlight.push_back(&item); // a shortage fails the item before its rename
        const auto ahead =
            std::find_if(m_markedAhead.begin(), m_markedAhead.end(),
                         [&](const MarkedAhead& marked) { return marked.item == &item; });
        if (ahead != m_markedAhead.end()) {
            needed = ahead->seq; // written with the marks of an earlier rename
            m_markedAhead.erase(ahead);
        } else if (item.stateSlot >= 0 && m_running) {
            needed = Ask({Kind::kMoveInFlight, item.stateSlot, {}, 0, &item, {}, {}});
        }
        if (needed <= m_flushedSeq) {
            needed = 0;
        } else {
            m_flushWanted = true;
        }
    }
    // A rename reaches the disk at once: without the mark there before it, a power cut could
    // leave a moved file that the next start takes for a missing source.
    if (needed != 0) {
        m_handshake.WakeAll();
        WaitFor([&] { return m_flushedSeq >= needed; });
    }
}

void StateJournal::MarkAhead(const QueuedItem& current, uint64_t seq) {
    // A move marked in flight that the run never reaches is settled at the next start as one
    // that did not rename: its source is still there.
    m_markedAhead.clear();
    try {
        m_markedAhead.reserve(kMarkAhead);
    } catch (const std::bad_alloc&) {
        return;
    }
    const int from = std::max(m_items->Cursor(), 0) + 1;
    m_items->ForEach(from, from + kMarkAhead - 1, [&](int, const QueuedItem& item) {
        if (&item != &current && item.Mode() == kModeMove && item.stateSlot >= 0 &&
            item.Transferred() == 0 && !IsFinished(item) &&
            std::find(m_inFlight.begin(), m_inFlight.end(), &item) == m_inFlight.end()) {
            WriteAt(RecordOffset(item.stateSlot) + kTransferredOffset, &kInFlight,
                    sizeof kInFlight);
            m_markedAhead.push_back({&item, seq});
        }
    });
}

void StateJournal::ForgetMarkedAhead(const QueuedItem& item) {
    const auto ahead =
        std::find_if(m_markedAhead.begin(), m_markedAhead.end(),
                     [&](const MarkedAhead& marked) { return marked.item == &item; });
    if (ahead != m_markedAhead.end()) {
        m_markedAhead.erase(ahead);
    }
}

void StateJournal::Progressed(QueuedItem& item) {
    {
        Handshake::Held held(m_handshake);
        if (item.stateSlot < 0 || !m_running) {
            return;
        }
        const int32_t count = UnfinishedCount(item.Size(), item.Transferred());
        try {
            Ask({Kind::kCount, item.stateSlot, {item.Size(), count}, 0, nullptr, {}, {}});
            m_wakeAsked = true; // at most twice a second an item: the record keeps up
        } catch (const std::bad_alloc&) {
            return; // the count is written again at the next one
        }
    }
    m_handshake.WakeAll();
}

void StateJournal::Settled(QueuedItem& item) {
    Handshake::Held held(m_handshake);
    ForgetMarkedAhead(item);
    const auto inFlight = std::find(m_inFlight.begin(), m_inFlight.end(), &item);
    if (inFlight != m_inFlight.end()) {
        m_inFlight.erase(inFlight);
    }
    if (item.stateSlot < 0 || !m_running) {
        return;
    }
    try {
        // Carried out, not a count equal to the size: a big file's count passes its size's
        // low bits before its end. Marked finished only once its work is on the disk.
        if (item.carriedOut.load()) {
            if (item.Mode() == kModeMove) {
                Ask({Kind::kMoved, item.stateSlot, FinishedMark(item.Size()), 0, nullptr, {}, {}});
            } else {
                Ask({Kind::kCopied, item.stateSlot, FinishedMark(item.Size()), 0, nullptr,
                     item.Destination(), item.Name()});
            }
        } else {
            // The size too: a move whose source stayed was marked finished first, which
            // gives a size of 0 the mark's 1.
            Ask({Kind::kMark,
                 item.stateSlot,
                 {item.Size(), UnfinishedCount(item.Size(), item.Transferred())},
                 0,
                 nullptr,
                 {},
                 {}});
        }
    } catch (const std::bad_alloc&) {
        // Left as the file says: the next start takes it up again.
    }
}
