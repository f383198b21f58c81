// Fixtures of the engine tests: items built from real files, a transfer run on a thread of
// its own with every message box it shows answered, and file lengths and changes.
#pragma once

#include <string>
#include <vector>

#include "framework/win32.h"
#include "transfer/transfer_item.h"
#include "transfer/transfer_list.h"

namespace engine_testing {

// An item for `source` whose size is the file's length as intake reads it (low 32 bits).
TransferItem MakeItem(const std::string& source, const std::string& destination,
                      const std::string& name, int32_t mode);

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

// The file's whole length; -1 when it cannot be asked.
LONGLONG FileLength(const std::string& path);

// Writes `bytes` at `offset` of an existing file (past its end makes it longer), then puts its
// last-write and last-access times back: its bytes change, a copy's stamp on it does not.
void OverwriteKeepingTimes(const std::string& path, LONGLONG offset, const std::string& bytes);

} // namespace engine_testing
