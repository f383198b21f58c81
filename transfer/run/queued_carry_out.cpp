#include "transfer/run/queued_carry_out.h"

#include <new>

#include "framework/wow64_redirection.h"
#include "transfer/queue/transfer_list.h"

namespace {

// The copy works on a record built for the queued item (the copy's paths). Each chunk's
// count goes on into the queued item, which the window's refresh reads, before the run's
// reporter hears of it; the journal, when there is one, hears of the item's steps too.
class QueuedProgress : public TransferReporter {
public:
    QueuedProgress(QueuedItem& queued, TransferReporter& next, ItemJournal* journal)
        : m_queued(queued), m_next(next), m_journal(journal) {}

    // A report may show a box, which loads system libraries: the redirection is on for it.
    void CopyFailed(const TransferItem& item) override {
        const Wow64RedirectionOn shown;
        m_next.CopyFailed(item);
    }
    void DiskSpaceShort(const TransferItem& item) override {
        const Wow64RedirectionOn shown;
        m_next.DiskSpaceShort(item);
    }
    void SourceKept(const TransferItem& item) override {
        const Wow64RedirectionOn shown;
        m_next.SourceKept(item);
    }
    void TooBigForVolume(const TransferItem& item) override {
        const Wow64RedirectionOn shown;
        m_next.TooBigForVolume(item);
    }
    void MemoryShort(const TransferItem& item) override {
        const Wow64RedirectionOn shown;
        m_next.MemoryShort(item);
    }
    void CopyProgressed(const TransferItem& item) override {
        m_queued.StoreTransferred(LoadTransferred(item));
        if (m_journal != nullptr && ProgressDue(item)) {
            m_journal->Progressed(m_queued);
        }
        m_next.CopyProgressed(item);
    }
    void RenameComing(const TransferItem& item) override {
        if (m_journal != nullptr) {
            m_journal->RenameComing(m_queued);
        }
        m_next.RenameComing(item);
    }
    void CarriedOut(const TransferItem& item) override {
        m_queued.StoreTransferred(LoadTransferred(item));
        m_queued.carriedOut.store(true);
        if (m_journal != nullptr) {
            m_journal->Settled(m_queued);
        }
        m_next.CarriedOut(item);
    }

private:
    // The first bytes of a copy at once, then at most twice a second: the record is never a
    // second behind, and small chunks cost no write each.
    bool ProgressDue(const TransferItem& item) {
        const DWORD now = ::GetTickCount();
        const int32_t transferred = LoadTransferred(item);
        // A whole file is recorded as carried out right after.
        if (transferred == 0 || transferred == item.size ||
            (m_recorded && now - m_lastRecord < kProgressEveryMs)) {
            return false;
        }
        m_recorded = true;
        m_lastRecord = now;
        return true;
    }
    static constexpr DWORD kProgressEveryMs = 500;

    QueuedItem& m_queued;
    TransferReporter& m_next;
    ItemJournal* m_journal;
    bool m_recorded = false;
    DWORD m_lastRecord = 0;
};

// A step that runs out of memory ends the run as a failed copy does: reported, with the item
// left unfinished even when every byte had gone out before.
TransferOutcome CarryOutWithinMemory(TransferItem& record, RunContext& context) {
    try {
        return CarryOutItem(record, context);
    } catch (const std::bad_alloc&) {
        if (LoadTransferred(record) == record.size) {
            StoreTransferred(record, 0);
        }
        context.reporter.MemoryShort(record);
        return TransferOutcome::kFailed;
    }
}

} // namespace

TransferOutcome CarryOutQueued(QueuedItem& entry, const RunContext& run, ItemJournal* journal) {
    if (journal != nullptr) {
        journal->TakingUp(entry);
    }
    TransferItem record = entry.Record(); // entry held by the caller meanwhile
    QueuedProgress progress(entry, run.reporter, journal);
    RunContext context{run.cancel, run.folders, progress, run.space, run.waiting, run.waitsOut};
    context.lengthHigh = static_cast<uint32_t>(entry.Length() >> 32);
    const TransferOutcome outcome = CarryOutWithinMemory(record, context);
    entry.StoreTransferred(LoadTransferred(record)); // a rename's count too
    if (outcome == TransferOutcome::kCarriedOut) {
        entry.carriedOut.store(true);
    } else {
        entry.carriedOut.store(false); // a move whose source stayed was carried out first
        if (journal != nullptr) {
            journal->Settled(entry); // a carried-out item was recorded on the way
        }
    }
    return outcome;
}
