#include "intake/quiet_list.h"

void QuietList::Release() {
    if (m_quiet) {
        RedrawOn(true, ::GetTickCount());
    }
}

void QuietList::BeforeInsert() {
    if (!m_quiet && m_list != nullptr) {
        ::SendMessageA(m_list, WM_SETREDRAW, FALSE, 0);
        m_quiet = true;
    }
}

void QuietList::Pace(DWORD now) {
    if (m_quiet && now - m_shownAt >= kShowEveryMs) {
        RedrawOn(true, now);
    }
}

void QuietList::BeforeDispatch(const MSG& message, DWORD now) {
    if (!m_quiet) {
        return;
    }
    switch (message.message) {
    case WM_NULL:
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
    case WM_MOUSEHOVER:
        return;
    case WM_PAINT:
        if (message.hwnd != m_list) {
            return;
        }
        break;
    default:
        break;
    }
    RedrawOn(false, now);
}

void QuietList::RedrawOn(bool paintNow, DWORD now) {
    m_quiet = false;
    m_shownAt = now;
    if (m_list == nullptr) {
        return;
    }
    ::SendMessageA(m_list, WM_SETREDRAW, TRUE, 0);
    // Some list views leave the invalidation to the caller.
    UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
    if (paintNow) {
        flags |= RDW_UPDATENOW;
    }
    ::RedrawWindow(m_list, nullptr, nullptr, flags);
}
