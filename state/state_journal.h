// StateJournal: keeps "init.dat" in step with the queue while the program runs, so a crash or
// a kill loses no queued item and never has a finished one carried out again, and a power cut
// only what the last second changed (after a huge drop, the last half minute).
// The file is held open from the load to the close (others may only read it); every change
// is made in place, within the file's layout, in an order that leaves a file every build
// loads whatever the instant the process ends:
// - new items: their records appended past the last one, then, once they are flushed, the
//   header's count (a run takes up an item only once its counted record is on the disk);
// - the item in flight: its `transferred` at the record's offset (record_marks.h), and a
//   move's in-flight mark flushed before its rename (with the marks of the next moves, so one
//   flush serves many renames);
// - an item finished: its record marked finished in place; one removed: marked removed.
// The close's whole save then writes the file anew, compacted. Writes reach the system at once
// (a process that ends keeps them); the journal's own thread appends the records of new items
// (a drop of a million files is 2.3 GB of them) and flushes to the disk at most once a second,
// a burst of appends only after the system has had time to write most of it back itself.
// A write or flush that fails, or a thread that cannot be started, stops the journal: the
// window hears of it once (TakeFailure) and the close's save still follows.
// Threads: the window's thread asks for appends, removes, writes the destination and closes;
// the run's threads (its worker and helpers) record their items' steps (ItemJournal), several
// renames in flight at once; the journal's thread appends and flushes. One lock guards the
// file's writes, every item's state slot and the count of list entries already looked at, and
// a removal from the list happens under it. The thread sleeps on a handshake of its own, which
// the window's thread wakes and stops.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "framework/cstring.h"
#include "framework/file.h"
#include "framework/owned_thread.h"
#include "state/state_file.h"
#include "transfer/run/item_journal.h"
#include "transfer/queue/transfer_list.h"

class StateJournal : public ItemJournal {
public:
    StateJournal() = default;
    ~StateJournal() override; // closes
    StateJournal(const StateJournal&) = delete;
    StateJournal& operator=(const StateJournal&) = delete;

    // The file the load opens and reads; the journal goes on writing it.
    CFile& File() { return m_file; }
    // After the load, whatever it ended with: `found` says what the file holds, the loaded
    // items carry their records' slots, and every item of `items` is in the file. Starts only
    // when the file is open for writing, and first writes what the load settled.
    void Start(const LoadedFile& found, const StateHeader& header, const TransferList& items);
    bool Active() const { return m_active.load(); }
    // True from the moment Close asks the thread to stop until the thread starts again.
    bool Closing() const { return m_handshake.Stopping(); }
    // True once after the journal has stopped by a failure, so the window can say so once.
    bool TakeFailure() { return m_unreported.exchange(false); }
    // Records the file holds by now, counted in its header.
    int32_t Records();

    // Window's thread. Has the records of the items taken in since the last time appended
    // soon (the list only grows at its end), and writes the destination when it changed.
    void Follow(const StateHeader& header, const CString& destination);
    // The same appends at once, before the session may end.
    void AppendNow();
    // Removes list entry `index` through `remove`, with its record marked removed first.
    void Remove(int index, const std::function<void()>& remove);
    // Closes the file, for the close's save, which replaces it. The thread stops after the
    // batch of appends in hand: the save writes every item anyway.
    void Close();
    // After a save that failed, the file as it was: the journal goes on with it.
    void Reopen();

    // ItemJournal, on the threads of a run.
    void TakingUp(QueuedItem& item) override;
    void RenameComing(QueuedItem& item) override;
    void Progressed(QueuedItem& item) override;
    void Settled(QueuedItem& item) override;

private:
    static void JournalThread(void* self);
    void JournalLoop();
    // Appends every pending item; on the journal's thread (`ownThread`) only until Close asks
    // it to stop.
    void AppendPending(bool ownThread = false);
    // Writes the header's count of the records appended by now, once they are flushed.
    void CountRecords();
    // The same, and the count flushed too.
    void MakeCountDurable();
    // False (the journal stopped) when the flush failed.
    bool FlushFile();
    void StartThread();
    // Stops the journal for good and leaves the window one report of it.
    void Fail();
    // Under m_lock. A failure stops the journal; the close's save still writes the file.
    void WriteAt(ULONGLONG offset, const void* bytes, UINT count);
    void WriteTransferred(const QueuedItem& item, int32_t value);
    void WriteFinished(const QueuedItem& item);
    void WriteRemoved(const QueuedItem& item);
    // Under m_lock: marks the moves that follow the run's item in flight, unflushed.
    void MarkAhead(const QueuedItem& current);
    // Until the marks written by now are on the disk: several threads may rename at once, so
    // a mark another thread wrote may still wait for its flush.
    void MakeMarksDurable(uint64_t needed);
    void ForgetMarkedAhead(const QueuedItem& item);

    CFile m_file;
    const TransferList* m_items = nullptr;
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_unreported{false}; // a failure the window has not heard of
    std::mutex m_lock;
    int32_t m_records = 0;                     // records in the file (under m_lock)
    int32_t m_counted = 0;                     // records the header's count covers (m_lock)
    int32_t m_durable = 0;                     // records a flushed count covers (m_lock)
    std::atomic<DWORD> m_lastCount{0};         // when the count was last written
    std::mutex m_countLock;                    // one count written at a time
    bool m_hasHeader = false;                  // under m_lock
    StateHeader m_header{};                    // written when the file has none (under m_lock)
    std::vector<const QueuedItem*> m_inFlight; // moves about to rename, one a thread (m_lock)
    uint64_t m_marksWritten = 0;  // in-flight marks written so far, as a count (m_lock)
    uint64_t m_marksDurable = 0;  // the marks a finished flush covers (m_lock)
    uint64_t m_markedAheadAt = 0; // the count when m_markedAhead was written (m_lock)
    std::vector<const QueuedItem*> m_markedAhead; // moves in flight on the disk (m_lock)
    int m_journaled = 0;                          // list entries looked at by the appends (m_lock)
    CString m_writtenDestination;                 // window's thread

    std::atomic<size_t> m_unflushed{0}; // bytes written since the last flush
    Handshake m_handshake;
    bool m_wakeAsked = false; // under the handshake's lock
    OwnedThread m_thread;     // last: joined before the rest goes
};
