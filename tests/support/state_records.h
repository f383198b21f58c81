// "init.dat" read back as the program's own records (StateHeader, then TransferItems), for
// tests that look at what a save or the journal wrote.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "state/state_file.h"
#include "transfer/queue/transfer_item.h"

namespace testing_support {

struct StateRecords {
    bool hasHeader = false; // the file holds a whole header
    StateHeader header{};
    std::vector<TransferItem> items; // every whole record after it, counted or not
    size_t trailingBytes = 0;        // bytes after the last whole record
};

StateRecords ReadStateRecords(const std::string& path);

// The records the header's count covers (never more than the file holds); empty when the file
// is shorter than a header.
std::vector<TransferItem> CountedRecords(const std::string& path);

// Writes a state file of `count` records, record(i) each, a batch at a time, so even a
// million records take little memory; false when a write failed.
bool WriteStateFile(const std::string& path, const std::string& destination, int count,
                    const std::function<TransferItem(int)>& record);

} // namespace testing_support
