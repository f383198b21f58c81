#include "transfer/run/ahead_copies.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "framework/system_path.h"
#include "framework/wow64_redirection.h"
#include "transfer/run/queued_carry_out.h"

namespace {

// Entries looked at past the worker's for each look-ahead: the window and a few finished ones.
constexpr int kLookedAt = 48;
// A helper's stack, reserved: a copy's buffers are on the heap.
constexpr SIZE_T kHelperStack = 1u << 20;

bool Small(const QueuedItem& item) {
    return item.Length() <= AheadCopies::kSmallFile;
}

char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folded byte for byte, as the file system may compare names: two paths taken for one when
// they are not can only keep an item from going ahead.
bool StartsWith(const char* path, const std::string& prefix) {
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (path[i] == '\0' || Folded(path[i]) != Folded(prefix[i])) {
            return false;
        }
    }
    return true;
}

// True when `path` is `folder` or lies below it.
bool Inside(const char* path, const std::string& folder) {
    if (folder.empty() || !StartsWith(path, folder)) {
        return false;
    }
    const char next = path[folder.size()];
    return next == '\0' || next == '\\' || folder.back() == '\\';
}

bool SamePath(const char* a, const char* b) {
    const std::string other(b);
    return StartsWith(a, other) && a[other.size()] == '\0';
}

// Whether two items can go at once without either one's outcome depending on the other's:
// neither writes over the other's source, and no move takes away a source the other reads.
bool Apart(const QueuedItem& a, const std::string& aFolder, const QueuedItem& b,
           const std::string& bFolder) {
    if (Inside(a.Source(), bFolder) || Inside(b.Source(), aFolder)) {
        return false;
    }
    return !((a.Mode() == kModeMove || b.Mode() == kModeMove) && SamePath(a.Source(), b.Source()));
}

// An outcome the worker must meet again with the item on its own: a helper's failure, or a
// held file it gave up at once.
bool MetAgainAlone(const CopyOutcome& outcome) {
    return outcome.end == CopyEnd::kFailed || outcome.end == CopyEnd::kHeld;
}

} // namespace

AheadCopies::AheadCopies(TransferList& items, BOOL& cancel, TransferReporter& reporter,
                         ItemJournal* journal, FreeSpaceBudget* space, int helpers)
    : m_items(items), m_cancel(cancel), m_reporter(reporter), m_journal(journal), m_space(space),
      m_helperCount(static_cast<size_t>(std::max(helpers, 0))), m_window(4 * m_helperCount) {}

AheadCopies::~AheadCopies() {
    try {
        Drain();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_quit = true;
        }
        m_work.notify_all();
    } catch (...) {
        // A lock that cannot be taken; the helpers are joined all the same.
    }
    for (size_t i = 0; m_helpers != nullptr && i < m_helperCount; ++i) {
        m_helpers[i].Join();
    }
}

template <typename Done>
void AheadCopies::WaitAsWorker(std::unique_lock<std::mutex>& lock, Done done) {
    m_workerWaits = true;
    m_settled.wait(lock, done);
    m_workerWaits = false;
}

void AheadCopies::LookAhead(const QueuedItem& current, int32_t cursor) {
    if (m_helperCount == 0 || cursor < 0 || !Small(current) ||
        !Resolve(current.Destination(), m_currentDestination)) {
        return;
    }
    if (m_ahead.size() >= m_window) {
        return; // the worker alone changes the window's length
    }
    std::vector<ItemRef> following;
    following.reserve(kLookedAt);
    m_items.ForEach(cursor + 1, cursor + kLookedAt, [&](int, const QueuedItem& item) {
        auto& counted = const_cast<QueuedItem&>(item);
        counted.AddRef(); // adopted below; the reserve keeps the push from throwing
        following.emplace_back(&counted);
    });
    int added = 0;
    for (const ItemRef& entry : following) {
        if (m_ahead.size() >= m_window) {
            break;
        }
        const bool ahead = std::any_of(m_ahead.begin(), m_ahead.end(),
                                       [&](const auto& slot) { return &*slot->entry == &*entry; });
        if (ahead || &*entry == &current || IsFinished(*entry)) {
            continue;
        }
        std::string destination;
        if (!Small(*entry) || m_items.TargetShared(*entry) ||
            !Resolve(entry->Destination(), destination) ||
            !Apart(*entry, destination, current, m_currentDestination)) {
            break;
        }
        const bool apart = std::all_of(m_ahead.begin(), m_ahead.end(), [&](const auto& slot) {
            return Apart(*entry, destination, *slot->entry, slot->destination);
        });
        if (!apart) {
            break;
        }
        auto slot = std::make_unique<Slot>();
        slot->entry = entry;
        slot->destination = std::move(destination);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_ahead.push_back(std::move(slot));
        }
        ++added;
    }
    if (added > 0) {
        StartHelpers();
        for (int i = 0; i < added; ++i) {
            m_work.notify_one();
        }
    }
}

bool AheadCopies::Resolve(const char* typed, std::string& resolved) {
    if (!m_lastKnown || m_lastTyped != typed) {
        m_lastKnown = false;
        if (!ResolveTypedPath(typed, m_lastResolved)) {
            return false;
        }
        m_lastTyped = typed;
        m_lastKnown = true;
    }
    resolved = m_lastResolved;
    return true;
}

bool AheadCopies::HasAhead(const QueuedItem& entry) {
    std::lock_guard<std::mutex> guard(m_lock);
    return std::any_of(m_ahead.begin(), m_ahead.end(),
                       [&](const auto& slot) { return &*slot->entry == &entry; });
}

AheadCopies::Result AheadCopies::Take(const QueuedItem& entry) {
    std::unique_lock<std::mutex> lock(m_lock);
    const bool ahead = std::any_of(m_ahead.begin(), m_ahead.end(),
                                   [&](const auto& slot) { return &*slot->entry == &entry; });
    if (!ahead) {
        return Result();
    }
    // The worker walks the queue in order, so items ahead of this one were removed from it.
    while (&*m_ahead.front()->entry != &entry) {
        Slot& removed = *m_ahead.front();
        WaitAsWorker(lock, [&] { return removed.state != State::kGoing; });
        m_ahead.pop_front();
    }
    Slot& slot = *m_ahead.front();
    Result result;
    if (slot.state != State::kWaiting) {
        HelpUntilSettled(lock, slot);
        result.taken = MetAgainAlone(slot.outcome) ? Taken::kFailedAhead : Taken::kSettled;
        result.outcome = slot.outcome;
    }
    m_ahead.pop_front();
    return result;
}

void AheadCopies::Drain() {
    std::unique_lock<std::mutex> lock(m_lock);
    // Not started: left as they are, as a Stop or an error leaves the items after the worker's.
    m_ahead.erase(std::remove_if(m_ahead.begin(), m_ahead.end(),
                                 [](const auto& slot) { return slot->state == State::kWaiting; }),
                  m_ahead.end());
    WaitAsWorker(lock, [&] {
        return std::none_of(m_ahead.begin(), m_ahead.end(),
                            [](const auto& slot) { return slot->state == State::kGoing; });
    });
    m_ahead.clear();
}

CopyOutcome AheadCopies::CarryOutBeside(QueuedItem& entry, OneCopyContext& context) {
    bool beside = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        beside = !m_ahead.empty();
    }
    if (beside) {
        // A held file is given up at once: waited out alone below, the wait is not done twice.
        OneCopyContext quick{context.cancel, context.folders, context.space, nullptr, false};
        const CopyOutcome outcome = CarryOutQueued(entry, quick, m_reporter, m_journal);
        if (!MetAgainAlone(outcome)) {
            return outcome;
        }
        Drain();
    }
    return CarryOutQueued(entry, context, m_reporter, m_journal);
}

AheadCopies::Slot* AheadCopies::FirstWaiting() {
    const auto waiting = std::find_if(m_ahead.begin(), m_ahead.end(), [](const auto& each) {
        return each->state == State::kWaiting;
    });
    return waiting == m_ahead.end() ? nullptr : waiting->get();
}

void AheadCopies::HelpUntilSettled(std::unique_lock<std::mutex>& lock, Slot& awaited) {
    // Rather than wait, the worker takes an item no helper has started, as a helper would.
    while (awaited.state != State::kSettled) {
        Slot* const waiting = FirstWaiting();
        if (waiting == nullptr || Stopped()) {
            WaitAsWorker(lock, [&] { return awaited.state == State::kSettled; });
            return;
        }
        waiting->state = State::kGoing;
        lock.unlock();
        CarryOut(*waiting, m_workerFolders);
        lock.lock();
        waiting->state = State::kSettled;
    }
}

bool AheadCopies::Stopped() const {
    return std::atomic_ref<BOOL>(m_cancel).load() != 0;
}

void AheadCopies::StartHelpers() {
    if (m_helpers != nullptr) {
        return;
    }
    // Fewer helpers, or none, when the system cannot make them: an item not started when the
    // worker reaches it is the worker's own.
    try {
        m_helpers = std::make_unique<OwnedThread[]>(m_helperCount);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (size_t i = 0; i < m_helperCount; ++i) {
        if (!m_helpers[i].Start(HelperEntry, this, kHelperStack)) {
            break;
        }
    }
}

void AheadCopies::HelperEntry(void* self) {
    static_cast<AheadCopies*>(self)->Help();
}

void AheadCopies::Help() {
    try {
        // As on the worker: the items' own paths, never SysWOW64 for System32.
        const Wow64RedirectionOff redirection;
        KnownFolders folders; // this thread's own
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            Slot* slot = nullptr;
            m_work.wait(lock, [&] {
                slot = FirstWaiting();
                // After a Stop nothing more is started: a rename would not stop.
                return m_quit || (slot != nullptr && !Stopped());
            });
            if (m_quit) {
                return;
            }
            slot->state = State::kGoing; // from now on only settling it removes it
            lock.unlock();
            CarryOut(*slot, folders);
            lock.lock();
            slot->state = State::kSettled;
            if (m_workerWaits) {
                m_settled.notify_one();
            }
        }
    } catch (...) {
        // Only a lock can throw here, and std::mutex throws only when it is misused.
    }
}

void AheadCopies::CarryOut(Slot& slot, KnownFolders& folders) {
    // Whatever goes wrong here, the worker's own attempt meets it again and shows it.
    slot.outcome = CopyOutcome{CopyEnd::kFailed, CopyFault::kCopyError};
    try {
        // A row deleted while it waited is not carried out; one that is still queued and could
        // not be looked up is left to the worker.
        if (!m_items.Queued(*slot.entry)) {
            return;
        }
        // The run's count of free space, which guards itself; a held file is left to the
        // worker, whose row shows the wait.
        OneCopyContext context{m_cancel, folders, m_space, nullptr, false};
        slot.outcome = CarryOutQueued(*slot.entry, context, m_reporter, m_journal);
    } catch (...) {
    }
}
