// A walk of a folder tree with nothing but FindFirstFileA/FindNextFileA, in the order the
// system's search returns the entries (ANSI names; for folders without links). Tests take
// from it the items a dropped folder should give; benchmarks time it as the bare walk a
// drop or a scan is set against.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/win32.h"

namespace testing_support {

// Calls visit(folder, found) for every entry below `folder` but "." and ".."; a folder is
// entered when visit returns true. Paths an ANSI call would refuse are not looked into.
template <typename Visit> void WalkTree(const std::string& folder, Visit&& visit) {
    const std::string pattern = folder + "\\*.*";
    if (pattern.size() >= MAX_PATH) {
        return;
    }
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if (strcmp(found.cFileName, ".") == 0 || strcmp(found.cFileName, "..") == 0) {
            continue;
        }
        if (visit(folder, static_cast<const WIN32_FIND_DATAA&>(found)) &&
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            WalkTree(folder + "\\" + found.cFileName, visit);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// The files below a folder, counted by the walk alone.
inline int CountFiles(const std::string& folder) {
    int files = 0;
    WalkTree(folder, [&](const std::string&, const WIN32_FIND_DATAA& found) {
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        files += isFolder ? 0 : 1;
        return isFolder;
    });
    return files;
}

struct WalkEntry {
    std::string name;
    std::string source;
    int32_t size;
};

// The items a drop of `folder` should give, named under `prefix` (Thumbs.db is never taken).
std::vector<WalkEntry> ExpectedWalk(const std::string& folder, const std::string& prefix);

} // namespace testing_support
