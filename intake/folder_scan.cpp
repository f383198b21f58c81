#include "intake/folder_scan.h"

#include <memory>
#include <new>
#include <string_view>

#include "framework/file_find.h"
#include "framework/mbcs_path.h"
#include "intake/bounded_join.h"

namespace {

// On the heap: a deep walk recurses once per level, and further drops may run nested
// inside it, so each level keeps its stack frame small.
struct ScanLevel {
    CFileFind find;
    char subPattern[1024];
    char subPrefix[1024];
};

} // namespace

void ScanFolder(IntakeSession& session, const char* pattern, const char* prefix) {
    const auto level = std::make_unique<ScanLevel>();
    CFileFind& find = level->find;
    ::SetLastError(ERROR_SUCCESS);
    if (!find.FindFile(pattern)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) {
            throw std::bad_alloc(); // a shortage, not an unreadable folder: the drop says so
        }
        return;
    }
    const size_t slash = mbcs::LastBackslash(pattern);
    const size_t folderLength = slash == mbcs::npos ? 0 : slash + 1;
    const std::string_view folder(pattern, folderLength); // up to and including the last "\"
    const std::string_view mask(pattern + folderLength);  // "*.*"
    const std::string_view prefixText(prefix);

    bool more = true;
    while (more) {
        more = find.FindNextFile() != FALSE;
        session.BetweenEntries();
        if (find.IsDots()) {
            continue;
        }
        const std::string_view entry(find.GetFileNamePtr());
        if (find.IsDirectory()) {
            // A sub-pattern that does not fit could not be searched either (over 259 bytes).
            if (!JoinInto(level->subPattern, sizeof level->subPattern,
                          {folder, entry, "\\", mask})) {
                continue;
            }
            if (!JoinInto(level->subPrefix, sizeof level->subPrefix, {prefixText, "\\", entry})) {
                session.LeaveOut();
                continue;
            }
            ScanFolder(session, level->subPattern, level->subPrefix);
            continue;
        }
        if (entry == "Thumbs.db") {
            continue;
        }
        session.AddItem({folder, entry}, {prefixText, "\\", entry},
                        static_cast<int32_t>(static_cast<uint32_t>(find.GetLength())));
    }
    find.Close();
}
