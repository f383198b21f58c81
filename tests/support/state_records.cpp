/*
 * Reads a state file back into a header and whole records, and writes such files for tests. Both
 * directions copy the structures' bytes as they lie in memory, so the file layout is that of
 * StateHeader and TransferItem in this build. ReadStateRecords ignores the header's count and
 * reports what the file holds; CountedRecords then applies that count.
 */
#include "tests/support/state_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/scoped_handles.h"
#include "tests/support/window_test.h"

namespace testing_support {

StateRecords ReadStateRecords(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    StateRecords records;
    if (bytes.size() < sizeof(StateHeader)) {
        records.trailingBytes = bytes.size();
        return records;
    }
    records.hasHeader = true;
    memcpy(&records.header, bytes.data(), sizeof(StateHeader));
    size_t at = sizeof(StateHeader);
    // `at` does not pass the size, so the unsigned difference cannot wrap. If a record took 100
    // bytes, 250 bytes after the header would give two records and 50 trailing bytes.
    for (; bytes.size() - at >= sizeof(TransferItem); at += sizeof(TransferItem)) {
        TransferItem item;
        memcpy(&item, bytes.data() + at, sizeof item);
        records.items.push_back(item);
    }
    records.trailingBytes = bytes.size() - at;
    return records;
}

std::vector<TransferItem> CountedRecords(const std::string& path) {
    StateRecords read = ReadStateRecords(path);
    // A negative count becomes 0 before the cast, which would otherwise make it huge. Five records
    // with a count of 3 give three; with a count of 9 they give five.
    const size_t count =
        std::min(read.items.size(), static_cast<size_t>(std::max(read.header.count, 0)));
    read.items.resize(count);
    return read.items;
}

bool WriteStateFile(const std::string& path, const std::string& destination, int count,
                    const std::function<TransferItem(int)>& record) {
    FileHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file.Valid()) {
        return false;
    }
    StateHeader header{};
    memcpy(header.name, "no_name", sizeof header.name);
    header.value = 100;
    snprintf(header.destination, sizeof header.destination, "%s", destination.c_str());
    header.count = count;
    std::vector<TransferItem> batch;
    batch.reserve(256);
    DWORD written = 0;
    if (!WriteFile(file.Get(), &header, sizeof header, &written, nullptr)) {
        return false;
    }
    for (int i = 0; i < count;) {
        // clear() keeps the reserved capacity, which is what ends the inner loop, so one buffer
        // serves the whole file.
        batch.clear();
        for (; i < count && batch.size() < batch.capacity(); ++i) {
            batch.push_back(record(i));
        }
        const DWORD bytes = static_cast<DWORD>(batch.size() * sizeof(TransferItem));
        if (!WriteFile(file.Get(), batch.data(), bytes, &written, nullptr) || written != bytes) {
            return false;
        }
    }
    return file.Close();
}

} // namespace testing_support
