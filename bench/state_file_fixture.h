// The state file the scale benchmarks load and save: a header and N unfinished records in
// the layout "init.dat" holds, generated a chunk at a time so that even 2.3 GB need no more
// than a chunk of memory, with the plain read and write-and-flush that the load and save are
// measured against.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "framework/scoped_handles.h"
#include "state/state_file.h"

namespace bench {

inline constexpr char kDestination[] = "E:\\backup";
inline constexpr DWORD kChunkBytes = 1 << 20;

// Record i of the fixture: unfinished, with texts as long as a real tree's; the bytes after
// each terminator are zero, as a save writes them.
inline TransferItem Record(int i) {
    TransferItem record{};
    snprintf(record.source, sizeof record.source, "C:\\Users\\me\\Pictures\\d%04d\\IMG_%06d.jpg",
             i / 100, i);
    snprintf(record.name, sizeof record.name, "Pictures\\d%04d\\IMG_%06d.jpg", i / 100, i);
    snprintf(record.destination, sizeof record.destination, "%s", kDestination);
    record.size = 1000000 + i % 1000;
    record.transferred = i % 3 == 0 ? 500000 : 0;
    record.mode = i % 2;
    return record;
}

inline StateHeader Header(int count) {
    StateHeader header{};
    memcpy(header.name, "no_name", sizeof header.name);
    header.value = 100;
    for (size_t i = 0; i < sizeof header.reserved; ++i) {
        header.reserved[i] = static_cast<char>(i * 7 + 1); // must come back as they were
    }
    snprintf(header.destination, sizeof header.destination, "%s", kDestination);
    header.count = count;
    return header;
}

// The file's bytes, generated a chunk at a time: the header, then records 0..count-1.
class FixtureBytes {
public:
    explicit FixtureBytes(int count) : m_count(count) {}
    // The next chunk (empty at the end).
    const std::vector<char>& Next() {
        m_chunk.clear();
        if (!m_headerDone) {
            const StateHeader header = Header(m_count);
            Append(&header, sizeof header);
            m_headerDone = true;
        }
        while (m_next < m_count && m_chunk.size() + sizeof(TransferItem) <= kChunkBytes) {
            const TransferItem record = Record(m_next++);
            Append(&record, sizeof record);
        }
        return m_chunk;
    }
    int RecordsDone() const { return m_next; }

private:
    void Append(const void* bytes, size_t size) {
        const char* begin = static_cast<const char*>(bytes);
        m_chunk.insert(m_chunk.end(), begin, begin + size);
    }
    int m_count;
    int m_next = 0;
    bool m_headerDone = false;
    std::vector<char> m_chunk;
};

inline uint64_t FileBytes(int count) {
    return sizeof(StateHeader) + static_cast<uint64_t>(count) * sizeof(TransferItem);
}

inline bool WriteAll(HANDLE file, const char* bytes, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, bytes, size, &written, nullptr) && written == size;
}

inline bool WriteFixture(const char* path, int count) {
    FileHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file.Valid()) {
        return false;
    }
    FixtureBytes bytes(count);
    for (;;) {
        const std::vector<char>& chunk = bytes.Next();
        if (chunk.empty()) {
            break;
        }
        if (!WriteAll(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size()))) {
            return false;
        }
    }
    // On the disk before anything is timed, so no write-back of it runs under the figures.
    return FlushFileBuffers(file.Get()) && file.Close();
}

// A plain sequential read of the whole file; the bytes read.
inline uint64_t PlainRead(const char* path) {
    FileHandle file(CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    std::vector<char> buffer(kChunkBytes);
    uint64_t total = 0;
    DWORD read = 0;
    while (file.Valid() && ReadFile(file.Get(), buffer.data(), kChunkBytes, &read, nullptr) &&
           read > 0) {
        total += read;
    }
    return total;
}

// A plain write of the fixture's bytes, flushed and closed: the baseline of the save. Each
// chunk is made before its write, outside the time taken. The file is removed unless kept.
inline double PlainWriteMs(const char* path, int count, bool keep = false) {
    FixtureBytes bytes(count);
    double ms = 0;
    bool ok = true;
    FileHandle file;
    ms += TimeMs([&] {
        file.Reset(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    });
    ok = file.Valid();
    for (;;) {
        const std::vector<char>& chunk = bytes.Next();
        if (!ok || chunk.empty()) {
            break;
        }
        ms += TimeMs(
            [&] { ok = WriteAll(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size())); });
    }
    ms += TimeMs([&] { ok = ok && FlushFileBuffers(file.Get()) && file.Close(); });
    if (!keep) {
        DeleteFileA(path);
    }
    return ok ? ms : -1;
}

} // namespace bench
