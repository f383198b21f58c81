/*
 * Start stores the body and its context in the object and passes the object itself to Entry, which
 * runs the body on the new thread. Join waits for the end and drops the handle, after which Start
 * can be used again.
 */
#include "framework/owned_thread.h"

#include "framework/test_hooks.h"

bool OwnedThread::Start(Body body, void* context, SIZE_T stackReserve, int priority) {
    if (Started()) {
        ::SetLastError(ERROR_BUSY);
        return false;
    }
    if (test_hooks::Reach(test_hooks::Place::kThreadStart)) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY); // a test's stand-in for a process out of room
        return false;
    }
    // Set before CreateThread, because Entry may read them before that call returns.
    m_body = body;
    m_context = context;
    m_escaped.store(false);
    m_thread.Reset(::CreateThread(nullptr, stackReserve, Entry, this,
                                  STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!m_thread.Valid()) {
        return false;
    }
    if (priority != THREAD_PRIORITY_NORMAL) {
        ::SetThreadPriority(m_thread.Get(), priority);
    }
    return true;
}

void OwnedThread::Join() {
    if (m_thread.Valid()) {
        ::WaitForSingleObject(m_thread.Get(), INFINITE);
        // Started() turns false here, so a second Join, such as the destructor's, returns at once.
        m_thread.Reset();
    }
}

DWORD WINAPI OwnedThread::Entry(LPVOID self) {
    auto* thread = static_cast<OwnedThread*>(self);
    try {
        thread->m_body(thread->m_context);
    } catch (...) {
        thread->m_escaped.store(true); // nothing leaves a thread
        return 1;
    }
    return 0;
}

void Handshake::Stop() {
    {
        Held held(*this);
        m_stopping.store(true);
    }
    WakeAll();
}
