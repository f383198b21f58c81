// The one way tests build a TransferItem record: each string followed by zeros to the end of
// its field, as intake and the queue build records. A text that does not fit fails the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transfer/queue/transfer_item.h"

namespace testing_support {

TransferItem MakeItem(const std::string& source, const std::string& name,
                      const std::string& destination, int32_t size, int32_t transferred,
                      int32_t mode);

// An item for the existing file `source`, its size as intake reads it (the low 32 bits of
// its length), nothing transferred yet.
TransferItem MakeFileItem(const std::string& source, const std::string& name,
                          const std::string& destination, int32_t mode);

// `count` unfinished copy items whose source and name are near the longest their fields take,
// all for one destination: a few megabytes of memory hold only a few thousand of them.
std::vector<TransferItem> MakeLongItems(int count, const std::string& destination);

} // namespace testing_support
