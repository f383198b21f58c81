#include "tests/support/state_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/scoped_handles.h"
#include "tests/support/window_test.h"

namespace testing_support {

std::vector<TransferItem> StateRecords(const std::string& path, StateHeader* header) {
    const std::string bytes = ReadFileBytes(path);
    std::vector<TransferItem> records;
    if (bytes.size() < sizeof(StateHeader)) {
        return records;
    }
    StateHeader read;
    memcpy(&read, bytes.data(), sizeof read);
    if (header != nullptr) {
        *header = read;
    }
    const size_t whole = (bytes.size() - sizeof read) / sizeof(TransferItem);
    const size_t count = std::min(whole, static_cast<size_t>(std::max(read.count, 0)));
    records.resize(count);
    if (count > 0) {
        memcpy(records.data(), bytes.data() + sizeof read, count * sizeof(TransferItem));
    }
    return records;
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
