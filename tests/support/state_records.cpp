#include "tests/support/state_records.h"

#include <cstring>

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
    for (; bytes.size() - at >= sizeof(TransferItem); at += sizeof(TransferItem)) {
        TransferItem item;
        memcpy(&item, bytes.data() + at, sizeof item);
        records.items.push_back(item);
    }
    records.trailingBytes = bytes.size() - at;
    return records;
}

} // namespace testing_support
