#include "state/background_flush.h"

#include <new>

namespace {

// The thread only waits and flushes; a 32-bit process keeps its address space.
constexpr SIZE_T kFlushStack = 64u << 10;

} // namespace

void BackgroundFlush::Written(size_t bytes) {
    if (m_startTried && !m_thread.Started()) {
        return; // no thread: the final flush does it all
    }
    bool stepReached = false;
    {
        Handshake::Held held(m_handshake);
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
        m_thread.Start(FlushAhead, this, kFlushStack); // without it the final flush does it all
        return;                                        // the thread finds the step gathered
    }
    m_handshake.Wake();
}

DWORD BackgroundFlush::Finish() {
    if (m_thread.Started()) {
        m_handshake.Stop();
        m_thread.Join();
        if (m_thread.Escaped()) {
            Handshake::Held held(m_handshake);
            if (m_error == ERROR_SUCCESS) {
                m_error = ERROR_WRITE_FAULT; // a flush asked for may not have been done
            }
        }
    }
    Handshake::Held held(m_handshake);
    return m_error;
}

void BackgroundFlush::FlushAhead(void* self) {
    static_cast<BackgroundFlush*>(self)->FlushLoop();
}

void BackgroundFlush::FlushLoop() {
    for (;;) {
        {
            Handshake::Held held(m_handshake);
            while (!m_handshake.Stopping() && m_unflushed < m_step) {
                held.Wait();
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
            Handshake::Held held(m_handshake);
            m_error = error;
            return;
        }
    }
}
