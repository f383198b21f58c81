/*
 * Holds a worker through two manual-reset events: Pass signals the first and blocks on the second
 * until Release sets it.
 */
#include "tests/support/copy_gate.h"
#include "tests/support/record_count.h"

#include "transfer/queue/transfer_list.h"

namespace testing_support {

CopyGate::CopyGate()
    : m_held(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_released(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

CopyGate::~CopyGate() {
    Release();
}

void CopyGate::Arm(const std::string& name) {
    m_name = name;
    ResetEvent(m_held.Get());
    ResetEvent(m_released.Get());
    // Until the first Arm clears this, Pass lets every call through.
    m_used.store(false);
}

void CopyGate::Pass(const TransferItem& item) {
    const int32_t transferred = LoadTransferred(item);
    // For a size of 10, counts 0 and 10 go through and 4 holds. The exchange comes last, so a call
    // that fails the other tests does not use up the single hold.
    if (m_name != item.name || transferred <= 0 || transferred >= item.size ||
        m_used.exchange(true)) {
        return;
    }
    SetEvent(m_held.Get());
    // Bounded: a worker held past it goes on, and the test fails on what it then finds.
    WaitForSingleObject(m_released.Get(), kPatientMs);
}

bool CopyGate::WaitHeld(DWORD timeoutMs) {
    return WaitForSingleObject(m_held.Get(), timeoutMs) == WAIT_OBJECT_0;
}

void CopyGate::Release() {
    // Stays set until the next Arm, so a worker reaching Pass after this is not held.
    SetEvent(m_released.Get());
}

} // namespace testing_support
