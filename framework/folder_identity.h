// FolderIdentity: which folder a path reaches, whatever name or link leads there: the
// volume's serial number and the folder's file index.
#pragma once

#include "framework/win32.h"

struct FolderIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;

    bool operator==(const FolderIdentity&) const = default;
};

// The identity of the folder `path` reaches (links followed); false when it cannot be opened.
bool GetFolderIdentity(const char* path, FolderIdentity& identity);
