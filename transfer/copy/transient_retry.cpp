#include "transfer/copy/transient_retry.h"

#include <iterator>

#include "framework/test_hooks.h"

namespace {

// The growing waits, in ms: 29.75 s in all.
constexpr DWORD kWaitsMs[] = {250, 500, 1000, 2000, 4000, 8000, 14000};

// How often a wait looks at the stop flag, which has no event of its own.
constexpr DWORD kStopLookMs = 10;

constexpr DWORD kTransientErrors[] = {
    ERROR_SHARING_VIOLATION,   // opened by another program without sharing
    ERROR_LOCK_VIOLATION,      // a range of it locked
    ERROR_USER_MAPPED_FILE,    // mapped by another program: cannot be cut or deleted yet
    ERROR_NETWORK_BUSY,        // the share is busy
    ERROR_UNEXP_NET_ERR,       // the network failed in the middle
    ERROR_NETNAME_DELETED,     // the connection to the share dropped
    ERROR_SEM_TIMEOUT,         // the share did not answer in time
    ERROR_VC_DISCONNECTED,     // the session to the server was cut
    ERROR_CONNECTION_ABORTED,  // the connection was ended on the way
    ERROR_NETWORK_UNREACHABLE, // the route to the server went away
};

bool StopSet(const BOOL& cancel) {
    return std::atomic_ref<BOOL>(const_cast<BOOL&>(cancel)).load() != 0;
}

} // namespace

bool IsTransientError(DWORD error) {
    for (const DWORD transient : kTransientErrors) {
        if (error == transient) {
            return true;
        }
    }
    return false;
}

bool TransientWait::Stopped() const {
    return StopSet(m_cancel);
}

bool TransientWait::Again(DWORD error) {
    if (!IsTransientError(error) || m_waits >= static_cast<int>(std::size(kWaitsMs)) || Stopped()) {
        ::SetLastError(error);
        return false;
    }
    const DWORD waitMs = kWaitsMs[m_waits++];
    if (m_waiting != nullptr) {
        m_waiting->store(true);
    }
    // A test may let the held file go here, or cut the waits to nothing.
    const bool cut = test_hooks::Reach(test_hooks::Place::kHeldWait);
    const DWORD start = ::GetTickCount();
    while (!cut && !Stopped() && ::GetTickCount() - start < waitMs) {
        ::Sleep(kStopLookMs);
    }
    if (m_waiting != nullptr) {
        m_waiting->store(false);
    }
    ::SetLastError(error);
    return !Stopped();
}
