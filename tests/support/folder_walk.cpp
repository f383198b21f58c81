#include "tests/support/folder_walk.h"

#include <windows.h>

namespace testing_support {

namespace {

void Walk(const std::string& folder, const std::string& prefix, std::vector<WalkEntry>& out) {
    WIN32_FIND_DATAA found;
    const std::string pattern = folder + "\\*.*";
    if (pattern.size() > 259) {
        return;
    }
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") {
            continue;
        }
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Walk(folder + "\\" + name, prefix + "\\" + name, out);
        } else if (name != "Thumbs.db") {
            out.push_back({prefix + "\\" + name, folder + "\\" + name,
                           static_cast<int32_t>(found.nFileSizeLow)});
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace

std::vector<WalkEntry> ExpectedWalk(const std::string& folder, const std::string& prefix) {
    std::vector<WalkEntry> entries;
    Walk(folder, prefix, entries);
    return entries;
}

}  // namespace testing_support
