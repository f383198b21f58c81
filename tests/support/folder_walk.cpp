/*
 * Turns the bare tree walk into the list of files a drop is compared with, in the order the search
 * returns them; folders are entered but give no entry of their own.
 */
#include "tests/support/folder_walk.h"

namespace testing_support {

std::vector<WalkEntry> ExpectedWalk(const std::string& folder, const std::string& prefix) {
    std::vector<WalkEntry> entries;
    WalkTree(folder, [&](const std::string& inside, const WIN32_FIND_DATAA& found) {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            return true;
        }
        const std::string source = inside + "\\" + found.cFileName;
        if (strcmp(found.cFileName, "Thumbs.db") != 0) {
            // The part cut from the source keeps its leading backslash: folder "C:\a", prefix "a"
            // and file "C:\a\b\c.txt" give the name "a\b\c.txt".
            entries.push_back({prefix + source.substr(folder.size()), source,
                               static_cast<int32_t>(found.nFileSizeLow)});
        }
        return false;
    });
    return entries;
}

} // namespace testing_support
