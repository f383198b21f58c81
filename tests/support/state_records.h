// The records of a state file as the program left it: the header and the records its count
// covers, read from the file's bytes.
#pragma once

#include <string>
#include <vector>

#include "state/state_file.h"

namespace testing_support {

// Empty when the file is shorter than a header; never more records than the file holds.
std::vector<TransferItem> StateRecords(const std::string& path, StateHeader* header = nullptr);

} // namespace testing_support
