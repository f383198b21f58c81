#include "transfer/run/queued_carry_out.h"

#include "transfer/queue/transfer_item.h"

namespace {

// The steps of the copy as the queued item and its record take them.
class ItemSteps : public CopyWatch {
public:
    ItemSteps(QueuedItem& entry, TransferReporter& reporter, ItemJournal* journal)
        : m_entry(entry), m_reporter(reporter), m_journal(journal) {}

    void Progressed(int32_t transferred) override {
        m_entry.StoreTransferred(transferred);
        if (m_journal != nullptr && ProgressDue(transferred)) {
            m_journal->Progressed(m_entry);
        }
        m_reporter.CopyProgressed(m_entry);
    }
    void Recounted(int32_t transferred) override { m_entry.StoreTransferred(transferred); }
    void RenameComing() override {
        if (m_journal != nullptr) {
            m_journal->RenameComing(m_entry);
        }
    }
    void CarriedOut() override {
        m_entry.carriedOut.store(true);
        if (m_journal != nullptr) {
            m_journal->Settled(m_entry);
        }
        m_reporter.CarriedOut(m_entry);
    }

private:
    // The first bytes of a copy at once, then at most twice a second: the record is never a
    // second behind, and small chunks cost no write each.
    bool ProgressDue(int32_t transferred) {
        const DWORD now = ::GetTickCount();
        // A whole file is recorded as carried out right after.
        if (transferred == 0 || transferred == m_entry.Size() ||
            (m_recorded && now - m_lastRecord < kProgressEveryMs)) {
            return false;
        }
        m_recorded = true;
        m_lastRecord = now;
        return true;
    }
    static constexpr DWORD kProgressEveryMs = 500;

    QueuedItem& m_entry;
    TransferReporter& m_reporter;
    ItemJournal* m_journal;
    bool m_recorded = false;
    DWORD m_lastRecord = 0;
};

} // namespace

CopyOutcome CarryOutQueued(QueuedItem& entry, OneCopyContext& context, TransferReporter& reporter,
                           ItemJournal* journal) {
    if (journal != nullptr) {
        journal->TakingUp(entry);
    }
    const OneCopy copy{entry.Source(),
                       entry.Destination(),
                       entry.Name(),
                       entry.Size(),
                       entry.Transferred(),
                       entry.Mode() == kModeMove,
                       static_cast<uint32_t>(entry.Length() >> 32)};
    ItemSteps steps(entry, reporter, journal);
    // The caller keeps a reference to the entry meanwhile, so its texts last.
    const CopyOutcome outcome = TransferOne(copy, context, steps);
    if (outcome.end != CopyEnd::kDone) {
        entry.carriedOut.store(false); // a move whose source stayed was carried out first
        if (journal != nullptr) {
            journal->Settled(entry); // a carried-out item was recorded on the way
        }
    }
    return outcome;
}
