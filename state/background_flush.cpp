#include "state/background_flush.h"

#include <new>

#include "framework/held_lock.h"

namespace {

// The thread only waits and flushes; a 32-bit process keeps its address space.
constexpr SIZE_T kFlushStack = 64u << 10;

} // namespace

void BackgroundFlush::Written(size_t bytes) {
    if (m_startTried && !m_thread.Valid()) {
        return; // no thread: the final flush does it all
    }
    bool stepReached = false;
    {
        HeldLock lock(m_lock);
        if (m_error != ERROR_SUCCESS) {
            return; // the thread has stopped; Finish reports why
        }
        const bool below = m_unflushed < m_step;
        m_unflushed += bytes;
        stepReached = below && m_unflushed >= m_step;
    }
    if (!stepReached) {
        return;
    }
    if (!m_startTried) {
        m_startTried = true;
        m_thread.Reset(::CreateThread(nullptr, kFlushStack, FlushAhead, this,
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
        return; // the thread finds the step gathered
    }
    ::WakeConditionVariable(&m_changed);
}

DWORD BackgroundFlush::Finish() {
    if (m_thread.Valid()) {
        {
            HeldLock lock(m_lock);
            m_stopping = true;
        }
        ::WakeConditionVariable(&m_changed);
        ::WaitForSingleObject(m_thread.Get(), INFINITE);
        m_thread.Reset();
    }
    HeldLock lock(m_lock);
    return m_error;
}

DWORD WINAPI BackgroundFlush::FlushAhead(LPVOID self) {
    static_cast<BackgroundFlush*>(self)->FlushLoop();
    return 0;
}

void BackgroundFlush::FlushLoop() {
    for (;;) {
        {
            HeldLock lock(m_lock);
            while (!m_stopping && m_unflushed < m_step) {
                ::SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
            }
            // A gathered step is flushed even when asked to stop: the final flush would have
            // to take those bytes anyway, and so every flush asked for is done and answered.
            if (m_unflushed < m_step) {
                return;
            }
            m_unflushed = 0;
        }
        // Nothing may leave the thread: a failure is kept for Finish.
        DWORD error = ERROR_SUCCESS;
        try {
            m_file.Flush();
        } catch (const CFileException& failed) {
            error = failed.m_lOsError != ERROR_SUCCESS ? failed.m_lOsError : ERROR_WRITE_FAULT;
        } catch (const std::bad_alloc&) {
            error = ERROR_NOT_ENOUGH_MEMORY; // the exception's own text could not be had
        }
        if (error != ERROR_SUCCESS) {
            HeldLock lock(m_lock);
            m_error = error;
            return;
        }
    }
}
