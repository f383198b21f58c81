// The records of a state file as the program left it: the header and the records its count
// covers, read from the file's bytes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "state/state_file.h"

namespace testing_support {

// Empty when the file is shorter than a header; never more records than the file holds.
std::vector<TransferItem> StateRecords(const std::string& path, StateHeader* header = nullptr);

// Writes a state file of `count` records, record(i) each, a batch at a time, so even a
// million records take little memory; false when a write failed.
bool WriteStateFile(const std::string& path, const std::string& destination, int count,
                    const std::function<TransferItem(int)>& record);

} // namespace testing_support
