#include "transfer/chunk_reader.h"

#include <malloc.h>

#include <algorithm>

namespace {

// The kernel copies between a page-aligned buffer and the page cache several times faster
// than through a buffer at an odd offset within its page.
constexpr size_t kPageSize = 4096;
// A small file gets a small buffer; it still reads one byte past its expected end, so the end
// is found with a second read rather than a full chunk's allocation.
constexpr ULONGLONG kSmallBuffer = 64u << 10;

class HeldLock {
public:
    explicit HeldLock(SRWLOCK& lock) : m_lock(lock) { ::AcquireSRWLockExclusive(&m_lock); }
    ~HeldLock() { ::ReleaseSRWLockExclusive(&m_lock); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    SRWLOCK& m_lock;
};

} // namespace

ChunkReader::ChunkReader(HANDLE file, ULONGLONG expected)
    : m_file(file), m_bufferSize(static_cast<size_t>(
                        std::min<ULONGLONG>(kChunkSize, std::max(kSmallBuffer, expected + 1)))) {
    const bool ahead = expected > kChunkSize;
    const int buffers = ahead ? kDepth : 1;
    m_block = static_cast<char*>(_aligned_malloc(m_bufferSize * buffers, kPageSize));
    if (m_block != nullptr && ahead) {
        // Without a thread the copy still works, only without the overlap.
        m_thread.Reset(::CreateThread(nullptr, 0, ReadAhead, this, 0, nullptr));
    }
}

ChunkReader::~ChunkReader() {
    if (m_thread.Valid()) {
        {
            HeldLock lock(m_lock);
            m_stopping = true;
        }
        ::WakeAllConditionVariable(&m_changed);
        ::WaitForSingleObject(m_thread.Get(), INFINITE);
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

DWORD WINAPI ChunkReader::ReadAhead(LPVOID self) {
    static_cast<ChunkReader*>(self)->ReadAheadLoop();
    return 0;
}

void ChunkReader::ReadAheadLoop() {
    for (int tail = 0;; tail = (tail + 1) % kDepth) {
        {
            HeldLock lock(m_lock);
            while (m_filled == kDepth && !m_stopping) {
                ::SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
            }
            if (m_stopping) {
                return;
            }
        }
        // The slot at tail is free: the consumer never touches a slot it has given back.
        const Slot read = ReadInto(tail);
        {
            HeldLock lock(m_lock);
            m_slots[tail] = read;
            ++m_filled;
        }
        ::WakeAllConditionVariable(&m_changed);
        if (read.size == 0) {
            return; // the end or an error: the consumer asks for nothing after it
        }
    }
}

ChunkReader::Chunk ChunkReader::Next() {
    if (m_ended) {
        return m_last;
    }
    if (!m_thread.Valid()) {
        const Slot read = ReadInto(0);
        return Handed({Buffer(0), read.size, read.error});
    }
    Slot slot;
    {
        HeldLock lock(m_lock);
        if (m_inUse) {
            --m_filled;
            m_inUse = false;
        }
        while (m_filled == 0) {
            ::SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
        }
        slot = m_slots[m_head];
        m_inUse = true;
    }
    ::WakeAllConditionVariable(&m_changed);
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
