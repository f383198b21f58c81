// CopyGate: holds a run's worker in the middle of one item's copy until the test lets it go,
// so the test can act (Delete, Stop) while that copy is certainly under way. A reporter's
// CopyProgressed hands every progress call to Pass.
#pragma once

#include <atomic>
#include <string>

#include "framework/scoped_handles.h"
#include "tests/support/patience.h"
#include "transfer/queue/transfer_item.h"

namespace testing_support {

class CopyGate {
public:
    CopyGate();
    ~CopyGate(); // lets a held worker go
    CopyGate(const CopyGate&) = delete;
    CopyGate& operator=(const CopyGate&) = delete;

    // Before a run: holds the copy of the item named `name` (its name field) once, after its
    // first chunk, when some bytes are copied and more are to come, so its source must be
    // over one chunk.
    void Arm(const std::string& name);

    // On the worker thread.
    void Pass(const TransferItem& item);
    // Waits until the worker is held; false when it does not come within the bound.
    bool WaitHeld(DWORD timeoutMs = kPatientMs);
    void Release();

private:
    std::string m_name; // set while no worker runs
    std::atomic<bool> m_used{true};
    EventHandle m_held;
    EventHandle m_released;
};

} // namespace testing_support
