// BackgroundFlush: flushes a file while it is still being written, on a thread of its own and
// a step behind the writes, so the disk takes the first bytes while the later ones go into the
// cache and the final flush finds only the tail left. A file written in less than one step
// starts no thread; without a thread the final flush simply does it all.
#pragma once

#include <cstddef>

#include "framework/file.h"
#include "framework/owned_thread.h"
#include "framework/win32.h"

class BackgroundFlush {
public:
    static constexpr size_t kStep = 64u << 20;

    // `file` must stay open until Finish or the destructor.
    explicit BackgroundFlush(CFile& file, size_t step = kStep) : m_file(file), m_step(step) {}
    // Stops the thread and waits for it.
    ~BackgroundFlush() { Finish(); }
    BackgroundFlush(const BackgroundFlush&) = delete;
    BackgroundFlush& operator=(const BackgroundFlush&) = delete;

    // Counts bytes just written; once a step of them has gathered, the thread flushes.
    void Written(size_t bytes);

    // Waits for the thread to flush the steps gathered so far and stops it. Returns
    // ERROR_SUCCESS, or the error of the first flush that failed: the system may report a
    // failed write-back to one flush only, so the final flush's success does not make up for it.
    DWORD Finish();

private:
    static void FlushAhead(void* self);
    void FlushLoop();

    CFile& m_file;
    const size_t m_step;
    bool m_startTried = false; // the writer's alone

    // Shared with the thread, under the handshake's lock.
    Handshake m_handshake;
    size_t m_unflushed = 0; // written since the thread last began a flush
    DWORD m_error = ERROR_SUCCESS;
    OwnedThread m_thread; // last: joined before the rest goes
};
