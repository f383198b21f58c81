#include "tests/support/state_records.h"

#include <algorithm>
#include <cstring>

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

} // namespace testing_support
