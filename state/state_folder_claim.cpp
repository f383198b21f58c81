#include "state/state_folder_claim.h"

#include <cstdio>

#include "framework/folder_identity.h"

StateFolderClaim::~StateFolderClaim() {
    if (m_owned) {
        ::ReleaseMutex(m_mutex.Get()); // refused on another thread; closing then ends it
    }
}

bool StateFolderClaim::Claim() {
    FolderIdentity folder;
    if (!GetFolderIdentity(".", folder)) {
        return true;
    }
    char name[64];
    snprintf(name, sizeof name, "Local\\aogame-state-%08lx-%08lx%08lx",
             static_cast<unsigned long>(folder.volume),
             static_cast<unsigned long>(folder.indexHigh),
             static_cast<unsigned long>(folder.indexLow));
    m_mutex.Reset(::CreateMutexA(nullptr, FALSE, name));
    if (!m_mutex.Valid()) {
        return true;
    }
    // Ownership, not the name's existence, decides: a program that was killed leaves its
    // claim abandoned, which is the next one's, and a second program keeps no handle.
    const DWORD waited = ::WaitForSingleObject(m_mutex.Get(), 0);
    m_owned = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    if (!m_owned) {
        m_mutex.Reset();
    }
    return m_owned;
}
