#include "intake/intake_session.h"

#include <cstring>

#include "framework/memory_reserve.h"
#include "intake/bounded_join.h"

IntakeSession::IntakeSession(IntakeWindow& window)
    : m_window(window), m_quiet(window.queue.list.GetSafeHwnd()), m_item{},
      m_learner(window.queue.items) {
    HoldMemoryReserve(); // taken again if an earlier shortage used it
}

IntakeSession::~IntakeSession() {
    ShowQueueRows(m_window.queue); // also when the walk ended early
}

void IntakeSession::Finish() {
    ShowQueueRows(m_window.queue);
    m_quiet.Release();
}

void IntakeSession::Pace(DWORD now) {
    if (m_quiet.Due(now)) {
        ShowQueueRows(m_window.queue);
        m_quiet.Show();
    }
}

void IntakeSession::AddItem(Parts source, Parts name, uint64_t length) {
    memset(&m_item, 0, sizeof m_item);
    const CString& destination = m_window.destination;
    const bool fits = JoinInto(m_item.source, sizeof m_item.source, source) &&
                      JoinInto(m_item.name, sizeof m_item.name, name) &&
                      JoinInto(m_item.destination, sizeof m_item.destination,
                               {std::string_view(destination.GetString(),
                                                 static_cast<size_t>(destination.GetLength()))});
    if (!fits) {
        LeaveOut();
        return;
    }
    m_item.size = static_cast<int32_t>(static_cast<uint32_t>(length));
    m_item.transferred = 0;
    m_item.mode = m_window.copyFlag;
    // Where the target lies is asked of the destination's file system aside; the window
    // answers meanwhile as between two entries.
    if (!m_window.queue.items.TargetsLearned(m_item)) {
        m_learner.Learn(m_item, [this] { BetweenEntries(); });
    }
    m_quiet.BeforeInsert();
    if (!AddQueueRow(m_window.queue, m_item, RowTexts::kTakenIn, RowCount::kLater, Twins::kRefuse,
                     static_cast<uint32_t>(length >> 32))) {
        ++m_leftOut.twins; // it would replace that file; its source stays as it is
        return;
    }
    ++m_takenIn;
    Pace(::GetTickCount());
}

void IntakeSession::Between(test_hooks::Place place) {
    const DWORD now = ::GetTickCount();
    Pace(now);
    // A test may ask for a look whatever the pacing, so that a message it posts is certain
    // to be handled in the middle of the walk.
    const bool lookNow = test_hooks::Reach(place);
    if (m_quitSeen || (!lookNow && m_looked && now - m_lastLook < kLookEveryMs)) {
        return;
    }
    m_looked = true;
    m_lastLook = now;
    MSG message;
    if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        return;
    }
    if (message.message == WM_QUIT) {
        // Meant for the modal loop outside: put it back and stop looking.
        ::PostQuitMessage(static_cast<int>(message.wParam));
        m_quitSeen = true;
        return;
    }
    if (m_quiet.IsGuardTick(message)) {
        return;
    }
    ShowQueueRows(m_window.queue); // the handler sees every row taken in so far
    m_quiet.EnterDispatch();
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    m_quiet.LeaveDispatch();
}
