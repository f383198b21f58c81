// Fixtures of the engine tests: items built from real files, a transfer run on a thread of
// its own with every message box it shows answered, and a small size-limited volume.
#pragma once

#include <string>
#include <vector>

#include "framework/win32.h"
#include "tests/support/item_builder.h"
#include "transfer/transfer_item.h"
#include "transfer/transfer_list.h"

namespace engine_testing {

struct ShownBox {
    std::string caption;
    std::string text;
};

struct TransferResult {
    bool result = false;
    std::vector<ShownBox> boxes; // every box shown, each answered with OK
};

// Runs TransferOne on a worker thread, as a run does, pressing OK on each box it shows.
TransferResult TransferOnThread(TransferItem& item, BOOL& cancel);

} // namespace engine_testing
