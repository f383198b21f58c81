// "init.dat" read back as the program's own records (StateHeader, then TransferItems), for
// tests that look at what a save or the journal wrote.
#pragma once

#include <string>
#include <vector>

#include "state/state_file.h"
#include "transfer/transfer_item.h"

namespace testing_support {

struct StateRecords {
    bool hasHeader = false; // the file holds a whole header
    StateHeader header{};
    std::vector<TransferItem> items; // every whole record after it, counted or not
    size_t trailingBytes = 0;        // bytes after the last whole record
};

StateRecords ReadStateRecords(const std::string& path);

} // namespace testing_support
