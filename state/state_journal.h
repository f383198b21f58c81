// StateJournal: keeps "init.dat" in step with the queue while the program runs, so a crash, a
// kill or a power cut loses no queued item and never has a finished one carried out again.
// The file is held open (without sharing) from the load to the close; every change is made in
// place, within the file's layout, in an order that leaves a file every build loads whatever
// the instant the process ends:
// - new items: their records appended past the last one, then the header's count;
// - the item in flight: its `transferred` at the record's offset (RecordMarks for the marks);
// - an item finished or removed: its record marked finished in place.
// The close's whole save then writes the file anew, compacted. Writes reach the system at once
// (a process that ends keeps them); a thread of the journal's own flushes them to the disk at
// most once a second. A write that fails stops the journal; the close's save still follows.
// Threads: the window's thread appends, removes and closes; the worker records its item's
// steps (ItemJournal). One lock guards the file's writes and every item's state slot.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include "framework/cstring.h"
#include "framework/file.h"
#include "framework/scoped_handles.h"
#include "state/state_file.h"
#include "transfer/item_journal.h"
#include "transfer/transfer_list.h"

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
    // when the file is open for writing.
    void Start(const LoadedFile& found, const TransferList& items);
    bool Active() const { return m_active.load(); }

    // Window's thread. Appends the records of the items taken in since the last call (the
    // list only grows at its end) and then the count; writes the destination when it changed.
    void AppendNew(const TransferList& items, const StateHeader& header,
                   const CString& destination);
    // The item at list index `index` is about to be removed: its record is marked finished.
    void Removing(QueuedItem& item, int index);
    // Flushes and closes the file, for the close's save, which replaces it.
    void Close();
    // After a save that failed, the file as it was: the journal goes on with it.
    void Reopen(const TransferList& items);

    // ItemJournal, on the worker thread.
    void RenameComing(QueuedItem& item) override;
    void Progressed(QueuedItem& item) override;
    void Settled(QueuedItem& item) override;

private:
    static DWORD WINAPI FlushThread(LPVOID self);
    void FlushLoop();
    // Under m_lock. A failure stops the journal; the close's save still writes the file.
    void WriteAt(ULONGLONG offset, const void* bytes, UINT count);
    void WriteTransferred(const QueuedItem& item, int32_t value);
    void WriteFinished(const QueuedItem& item);
    void WriteHeader(const StateHeader& header, const CString& destination);

    CFile m_file;
    std::atomic<bool> m_active{false};
    std::mutex m_lock;
    int32_t m_records = 0;            // records in the file (under m_lock)
    bool m_hasHeader = false;         // under m_lock
    const QueuedItem* m_inFlight = nullptr; // the move about to rename (under m_lock)
    int m_journaledInList = 0;        // list entries looked at by AppendNew (window's thread)
    CString m_writtenDestination;     // window's thread

    std::atomic<bool> m_dirty{false}; // written since the last flush
    EventHandle m_stop;
    ThreadHandle m_flusher;
};
