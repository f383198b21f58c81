// StateJournal: keeps "init.dat" in step with the queue while the program runs, so a crash or
// a kill loses no queued item it showed for a second and never has a finished one carried out
// again (but for copies finished in about the last second), and a power cut only what the
// last second or so changed.
// The file is held open from the load to the close (others may only read it); every change
// is made in place, within the file's layout (state_layout.h), in an order that leaves a file
// every build loads whatever the instant the process ends:
// - new items: their records appended past the last one, then, once they are flushed, the
//   header's count (a run takes up an item only once its counted record is on the disk);
// - the item in flight: its `transferred`, and a move's in-flight mark flushed before its
//   rename (with the marks of the next moves, so one flush serves many renames);
// - an item carried out: marked finished once what it did is on the disk: a copy's target
//   flushed (in batches, on this thread, so no copy waits for it), a move's rename followed by
//   a flush of this file (on the file systems of today a flush of any file makes the renames
//   before it durable); an item removed: marked removed at once.
// The close's whole save then writes the file anew, compacted, once every finished copy is
// marked. Writes reach the system at once (a process that ends keeps them); the file is
// flushed about once a second, and the header's count follows at once.
// One writer: only the journal's own thread writes and flushes the file. The window's thread
// and the run's threads (ItemJournal; several items at once) hand it requests and wait only
// where a promise needs it: a Delete until its mark is written, a rename until its in-flight
// mark is on the disk, a run's first step on an item until its counted record is. One lock
// (the handshake's) guards the requests, the counters, every item's state slot and the count
// of list entries already looked at; a removal from the list happens under it.
// A write or flush that fails, or a thread that cannot be started, stops the journal: the
// window hears of it once (TakeFailure) and the close's save still follows.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/cstring.h"
#include "framework/file.h"
#include "framework/owned_thread.h"
#include "state/state_file.h"
#include "transfer/queue/transfer_list.h"
#include "transfer/run/item_journal.h"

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
    // when the file is open for writing, and first has what the load settled written and
    // flushed.
    void Start(const LoadedFile& found, const StateHeader& header, const TransferList& items);
    bool Active() const { return m_active.load(); }
    // True once after the journal has stopped by a failure, so the window can say so once.
    bool TakeFailure() { return m_unreported.exchange(false); }

    // Window's thread. Has the records of the items taken in since the last time appended
    // soon (the list only grows at its end), and writes the destination when it changed.
    void Follow(const StateHeader& header, const CString& destination);
    // The same appends at once and their count on the disk, before the session may end.
    void AppendNow();
    // Removes list entry `index` through `remove`, and returns once its record is marked
    // removed.
    void Remove(int index, const std::function<void()>& remove);
    // Before the close's save: has every item appended and counted on the disk (a kill in the
    // middle of the save leaves this file), and, since the save leaves finished items out,
    // every pending finished mark made at once (copies' targets flushed). ReadyForSave()
    // answers once that is done; the window handles its messages meanwhile.
    void PrepareSave();
    bool ReadyForSave();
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
    // Tests and benchmarks watch the journal's progress through it.
    friend struct StateJournalProbe;

    // True from the moment Close asks the thread to stop until the thread starts again.
    bool Closing() const { return m_handshake.Stopping(); }
    // Records the file holds by now, counted in its header.
    int32_t Records();
    // Items carried out whose finished marks are not written yet (nor their work flushed).
    int MarksPending();
    // True once none is pending, or the journal has stopped.
    bool MarksDone();
    // True once every request handed to the thread is written, or the journal has stopped.
    bool AllWritten();
    enum class Kind : uint8_t {
        kMark,         // size and transferred
        kCount,        // transferred only
        kMoveInFlight, // a move's in-flight mark, and those of the moves after it
        kRemoved,      // source emptied, then finished
        kDestination,  // the header's destination
        kCopied,       // a copy carried out: finished once its target is flushed
        kMoved,        // a move carried out: finished after the next flush of the file
    };
    struct Request {
        Kind kind;
        int32_t slot;
        SizeAndTransferred mark;
        uint64_t seq;
        const QueuedItem* item;  // kInFlight: the move about to rename
        std::string destination; // kCopied: where its target is; kDestination: the text
        std::string name;        // kCopied
    };
    // A finished mark waiting for its work to reach the disk (the journal's thread's own).
    struct PendingMark {
        int32_t slot;
        SizeAndTransferred mark;
        uint64_t seq;
        DWORD since;
        std::string destination;
        std::string name;
    };
    struct MarkedAhead {
        const QueuedItem* item;
        uint64_t seq; // of the request whose marks it was written with
    };

    static void JournalThread(void* self);
    void JournalLoop();
    void StartThread();
    // Stops the journal for good and leaves the window one report of it.
    void Fail();

    // Under the lock: queues a request and answers its number.
    uint64_t Ask(Request&& request);
    // Waits until `done` (asked under the lock) or the thread is gone.
    void WaitFor(const std::function<bool()>& done);
    bool WorkWaiting() const; // under the lock

    // The journal's thread.
    bool Step();
    void ServeRequests();
    void Serve(Request& request);
    void DropPendingMarks(int32_t slot);
    // Requests served, and the file flushed when someone waits for it: between long steps.
    void ServeUrgent();
    // Appends every pending item; stops early only when Close asks the thread to stop.
    void AppendPending();
    void MarkCopiesIfDue();
    void FlushIfDue();
    // Flushes, then writes the count of the records the flush covered and the moves' marks
    // it made durable. False (the journal stopped) when the flush failed.
    bool FlushNow();
    void MakeRoundsDurable();
    void WriteAt(ULONGLONG offset, const void* bytes, UINT count);
    void WriteMark(int32_t slot, const SizeAndTransferred& mark);
    // Under the lock: marks the moves that follow the run's item in flight.
    void MarkAhead(const QueuedItem& current, uint64_t seq);
    void ForgetMarkedAhead(const QueuedItem& item); // under the lock

    CFile m_file;
    const TransferList* m_items = nullptr;
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_unreported{false}; // a failure the window has not heard of
    CString m_writtenDestination;          // window's thread

    // Under the handshake's lock.
    Handshake m_handshake;
    bool m_running = false; // the thread serves requests
    bool m_wakeAsked = false;
    bool m_flushWanted = false;                // someone waits for a flush
    bool m_markNowAsked = false;               // the close waits for the pending marks
    uint64_t m_asked = 0;                      // requests asked, by number
    uint64_t m_served = 0;                     // requests written (or taken in hand)
    uint64_t m_flushedSeq = 0;                 // requests a finished flush covers
    uint64_t m_roundsAsked = 0;                // asks for the queue's count on the disk
    uint64_t m_roundsDone = 0;                 // the asks answered
    uint64_t m_saveRound = 0;                  // the close's ask
    int m_marksPending = 0;                    // kCopied and kMoved not yet written
    std::vector<Request> m_requests;           // in order
    std::vector<const QueuedItem*> m_inFlight; // moves about to rename, one a thread
    std::vector<MarkedAhead> m_markedAhead;    // moves in flight in the file
    int32_t m_records = 0;                     // records in the file
    int32_t m_counted = 0;                     // records the header's count covers
    int32_t m_durable = 0;                     // records a flushed count covers
    int m_journaled = 0;                       // list entries looked at by the appends
    bool m_hasHeader = false;                  // the file has a header
    StateHeader m_header{};                    // written when the file has none

    // The journal's thread's own.
    std::vector<Request> m_serving;
    std::vector<PendingMark> m_copies; // targets to flush before their marks
    std::vector<PendingMark> m_moved;  // marks to write after the next flush
    bool m_dirty = false;              // written since the last flush
    DWORD m_lastFlush = 0;

    OwnedThread m_thread; // last: joined before the rest goes
};
