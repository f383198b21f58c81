// StateFolderClaim: which program keeps the "init.dat" of a folder. The first one started in
// the folder claims it (a named mutex for the folder's identity, so every name or link that
// leads there counts as one) until it goes; another started there meanwhile works on without
// keeping its queue. Held files say nothing here: a backup or a scanner may hold init.dat.
#pragma once

#include "framework/scoped_handles.h"

class StateFolderClaim {
public:
    StateFolderClaim() = default;
    ~StateFolderClaim(); // gives the claim up
    StateFolderClaim(const StateFolderClaim&) = delete;
    StateFolderClaim& operator=(const StateFolderClaim&) = delete;

    // Claims the current folder for this program; false when another program holds it. A
    // folder whose identity cannot be had is claimed: init.dat's own sharing still guards it.
    bool Claim();

private:
    ScopedHandle<KernelHandleTraits> m_mutex;
    bool m_owned = false;
};
