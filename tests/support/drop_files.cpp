/*
 * Lays out a drop's memory block by hand, with one template serving both ANSI and wide paths; the
 * character type alone decides the sizes and the fWide flag.
 */
#include "tests/support/drop_files.h"

#include <cstring>

#include <shlobj.h>

namespace testing_support {

namespace {

// DROPFILES, then the NUL-terminated paths and a final NUL, in the shell's memory kind.
template <typename Char> HDROP BuildDrop(const std::vector<std::basic_string<Char>>& paths) {
    // The extra Char is the NUL that ends the list; each path's own NUL is counted in the loop.
    size_t bytes = sizeof(DROPFILES) + sizeof(Char);
    for (const auto& path : paths) {
        bytes += (path.size() + 1) * sizeof(Char);
    }
    // GHND zeroes the block, so the DROPFILES fields not set below are 0, and makes it movable, so
    // it must be locked to get a pointer.
    const HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = sizeof(Char) > 1;
    auto* cursor = reinterpret_cast<Char*>(reinterpret_cast<char*>(header) + sizeof(DROPFILES));
    for (const auto& path : paths) {
        memcpy(cursor, path.c_str(), (path.size() + 1) * sizeof(Char));
        cursor += path.size() + 1;
    }
    *cursor = 0;
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

} // namespace

HDROP MakeDrop(const std::vector<std::string>& paths) {
    return BuildDrop(paths);
}

HDROP MakeWideDrop(const std::vector<std::wstring>& paths) {
    return BuildDrop(paths);
}

} // namespace testing_support
