// ChunkReader: hands out a file's bytes in order, one chunk of up to 1 MiB per page-aligned
// buffer. A file of more than one chunk is read ahead on a thread of its own, so the read of the
// next chunks overlaps the caller's write of this one; a smaller file is read on the caller's
// thread, which spares it a thread start.
#pragma once

#include <atomic>
#include <cstddef>

#include "framework/owned_thread.h"
#include "framework/win32.h"

class ChunkReader {
public:
    static constexpr DWORD kChunkSize = 1u << 20;

    // Reads `file` from its current position; `expected` is how many bytes are left there as
    // far as the caller knows (the file may still grow or shrink; reading goes on to its end).
    ChunkReader(HANDLE file, ULONGLONG expected);
    // Stops the reader thread and waits for it, whatever state the copy ended in.
    ~ChunkReader();
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // False when the buffers could not be had.
    bool Ready() const { return m_block != nullptr; }

    struct Chunk {
        const char* data;
        DWORD size;  // 0 at the end of the file
        DWORD error; // ERROR_SUCCESS, or the failed read's error
    };
    // The next chunk; the buffer of the one before goes back to the reader. After the end or
    // an error, the same answer again.
    Chunk Next();

private:
    // Buffers in flight while reading ahead. Waking a sleeping thread is dear (on a virtual
    // machine an idle processor must be woken first, which can take longer than writing a
    // chunk), so a side that finds nothing to do polls for a moment before it sleeps, each side
    // wakes the other only when it sleeps, and a reader that slept because every buffer was
    // full is woken once half of them are free again.
    static constexpr int kDepth = 4;
    static constexpr int kRefillAt = kDepth / 2;

    struct Slot {
        DWORD size = 0;
        DWORD error = ERROR_SUCCESS;
    };

    static void ReadAhead(void* self);
    void ReadAheadLoop();
    char* Buffer(int slot) const { return m_block + static_cast<size_t>(slot) * m_bufferSize; }
    Slot ReadInto(int slot);
    Chunk Handed(const Chunk& chunk);
    // Polls m_filled until `ready` holds for it, for a moment at most; the caller checks again
    // under the lock either way.
    template <class Condition> void PollFilled(Condition ready) const;

    HANDLE m_file;
    size_t m_bufferSize;
    LONGLONG m_pollTicks = 0; // how long a side polls before it sleeps; 0: it never polls
    char* m_block = nullptr;

    // Shared with the reader thread, under the handshake's lock; its stop says the consumer
    // is gone, and the reader ends at its next step.
    Handshake m_handshake;
    Slot m_slots[kDepth];
    // Chunks read and not yet given back, the one in use included. Changed under the lock
    // only; read without it while polling.
    std::atomic<int> m_filled{0};
    bool m_readerWaits = false;
    bool m_consumerWaits = false;

    // The consumer's own.
    int m_head = 0;       // the slot Next hands out next
    bool m_inUse = false; // the slot before m_head is still the caller's
    bool m_ended = false;
    Chunk m_last{nullptr, 0, ERROR_SUCCESS};

    OwnedThread m_thread; // last: joined before the rest goes
};
