#include "transfer/copy/chunk_reader.h"

#include <malloc.h>

#include <algorithm>

#include "framework/brief_poll.h"

namespace {

// The kernel copies between a page-aligned buffer and the page cache several times faster
// than through a buffer at an odd offset within its page.
constexpr size_t kPageSize = 4096;
// A small file gets a buffer of its own size and one byte more, at least 64 KiB: one read
// takes it all, a grown file shows in that read, and the next one finds the end.
constexpr ULONGLONG kSmallBuffer = 64u << 10;
// The reader needs little stack; a 32-bit process keeps its address space for the buffers.
constexpr SIZE_T kReaderStack = 64u << 10;
// About as long as a chunk takes to go into the cache: long enough that a copy between fast
// disks seldom sleeps, short enough that a slow one costs little processor time.
constexpr LONGLONG kPollMicroseconds = 300;

} // namespace

ChunkReader::ChunkReader(HANDLE file, ULONGLONG expected)
    : m_file(file), m_bufferSize(static_cast<size_t>(
                        std::min<ULONGLONG>(kChunkSize, std::max(kSmallBuffer, expected + 1)))) {
    // Without the buffers or the thread for reading ahead the copy still works, only without
    // the overlap.
    if (expected > kChunkSize) {
        m_block = static_cast<char*>(_aligned_malloc(m_bufferSize * kDepth, kPageSize));
        if (m_block != nullptr) {
            m_pollTicks = BriefPollTicks(kPollMicroseconds);
            m_thread.Start(ReadAhead, this, kReaderStack);
        }
    }
    if (m_block == nullptr) {
        m_block = static_cast<char*>(_aligned_malloc(m_bufferSize, kPageSize));
    }
}

ChunkReader::~ChunkReader() {
    if (m_thread.Started()) {
        m_handshake.Stop();
        m_thread.Join();
    }
    _aligned_free(m_block);
}

ChunkReader::Slot ChunkReader::ReadInto(int slot) {
    Slot result;
    if (!::ReadFile(m_file, Buffer(slot), static_cast<DWORD>(m_bufferSize), &result.size,
                    nullptr)) {
        result.size = 0;
        result.error = ::GetLastError();
    }
    return result;
}

template <class Condition> void ChunkReader::PollFilled(Condition ready) const {
    BriefPoll(m_pollTicks, [&] { return ready(m_filled.load()); });
}

void ChunkReader::ReadAhead(void* self) {
    static_cast<ChunkReader*>(self)->ReadAheadLoop();
}

void ChunkReader::ReadAheadLoop() {
    for (int tail = 0;; tail = (tail + 1) % kDepth) {
        PollFilled([](int filled) { return filled < kDepth; });
        {
            Handshake::Held held(m_handshake);
            if (m_filled == kDepth) {
                while (m_filled > kRefillAt && !m_handshake.Stopping()) {
                    m_readerWaits = true;
                    held.Wait();
                }
                m_readerWaits = false;
            }
            if (m_handshake.Stopping()) {
                return;
            }
        }
        // The slot at tail is free: the consumer never touches a slot it has given back.
        const Slot read = ReadInto(tail);
        bool wake;
        {
            Handshake::Held held(m_handshake);
            m_slots[tail] = read;
            ++m_filled;
            wake = m_consumerWaits;
        }
        if (wake) {
            m_handshake.WakeAll();
        }
        if (read.size == 0) {
            return; // the end or an error: the consumer asks for nothing after it
        }
    }
}

ChunkReader::Chunk ChunkReader::Next() {
    if (m_ended) {
        return m_last;
    }
    if (!m_thread.Started()) {
        const Slot read = ReadInto(0);
        return Handed({Buffer(0), read.size, read.error});
    }
    if (m_inUse) {
        bool wake;
        {
            Handshake::Held held(m_handshake);
            --m_filled;
            wake = m_readerWaits && m_filled <= kRefillAt;
        }
        m_inUse = false;
        if (wake) {
            m_handshake.WakeAll();
        }
    }
    PollFilled([](int filled) { return filled > 0; });
    Slot slot;
    {
        Handshake::Held held(m_handshake);
        while (m_filled == 0) {
            m_consumerWaits = true;
            held.Wait();
        }
        m_consumerWaits = false;
        slot = m_slots[m_head];
        m_inUse = true;
    }
    const int current = m_head;
    m_head = (m_head + 1) % kDepth;
    return Handed({Buffer(current), slot.size, slot.error});
}

ChunkReader::Chunk ChunkReader::Handed(const Chunk& chunk) {
    if (chunk.size == 0) {
        m_ended = true; // the reader has stopped: asking again must not wait for it
        m_last = chunk;
    }
    return chunk;
}
