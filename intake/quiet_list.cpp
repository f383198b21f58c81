/*
 * Inserts rows with redraw off until a show turns it on again, repaints and times itself to set
 * the next interval. The live objects of a thread form a stack through m_outer, so they must be
 * destroyed in the reverse order of their construction. The guard callback and the tick test both
 * walk that stack, since a tick may belong to an outer drop.
 */
#include "intake/quiet_list.h"

#include <algorithm>

thread_local QuietList* QuietList::t_innermost = nullptr;

QuietList::QuietList(HWND list) : m_list(list), m_outer(t_innermost), m_shownAt(::GetTickCount()) {
    t_innermost = this;
}

QuietList::~QuietList() {
    Release();
    if (m_guard != 0) {
        ::KillTimer(nullptr, m_guard);
    }
    t_innermost = m_outer;
}

void QuietList::Release() {
    if (m_unshown) {
        RedrawOn(true);
    }
}

void QuietList::BeforeInsert() {
    if (m_off || m_list == nullptr) {
        return;
    }
    ::SendMessageW(m_list, WM_SETREDRAW, FALSE, 0);
    m_off = true;
    m_unshown = true;
    if (m_guard == 0) {
        m_guard = ::SetTimer(nullptr, 0, kGuardEveryMs, OnGuardTimer);
    }
}

bool QuietList::Due(DWORD now) const {
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps to zero.
    return m_unshown && now - m_shownAt >= m_showEvery;
}

void QuietList::LeaveDispatch() {
    m_dispatching = false;
    m_off = false;
}

bool QuietList::IsGuardTick(const MSG& message) {
    if (message.message != WM_TIMER || message.hwnd != nullptr) {
        return false;
    }
    // Known by its id: Wine does not hand the timer's procedure back in lParam.
    for (const QuietList* quiet = t_innermost; quiet != nullptr; quiet = quiet->m_outer) {
        if (quiet->m_guard != 0 && message.wParam == quiet->m_guard) {
            return true;
        }
    }
    return false;
}

void QuietList::RedrawOn(bool paintNow) {
    const DWORD start = ::GetTickCount();
    m_off = false;
    m_unshown = false;
    ::SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
    // Some list views leave the invalidation to the caller.
    UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
    if (paintNow) {
        flags |= RDW_UPDATENOW;
    }
    ::RedrawWindow(m_list, nullptr, nullptr, flags);
    m_shownAt = ::GetTickCount();
    if (paintNow) {
        // A repaint of 40 ms makes the next interval 400 ms; one of 10 ms would give 100, raised
        // to 150.
        m_showEvery = std::max(kShowEveryMs, 10 * (m_shownAt - start));
    }
}

void CALLBACK QuietList::OnGuardTimer(HWND, UINT, UINT_PTR, DWORD) {
    // Only a loop inside a dispatched handler fires it: scans drop these ticks.
    for (QuietList* quiet = t_innermost; quiet != nullptr; quiet = quiet->m_outer) {
        if (quiet->m_dispatching && quiet->m_unshown) {
            // Only invalidates here, so nothing is timed and m_showEvery keeps its value.
            quiet->RedrawOn(false);
        }
    }
}
