/*
 * Tracks the registered shutdown reason by address, null meaning none.
 */
#include "ui/session_block.h"

void SessionBlock::Block(const wchar_t* reason) {
    if (reason == m_reason || m_window == nullptr) {
        return;
    }
    if (::ShutdownBlockReasonCreate(m_window, reason)) {
        // Set only on success, so a later Block tries again.
        m_reason = reason;
    }
}

void SessionBlock::Unblock() {
    if (m_reason != nullptr) {
        ::ShutdownBlockReasonDestroy(m_window);
        m_reason = nullptr;
    }
}
