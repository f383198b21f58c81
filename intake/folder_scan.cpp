#include "intake/folder_scan.h"

#include <memory>
#include <string_view>

#include "framework/file_find.h"
#include "framework/folder_identity.h"
#include "framework/mbcs_path.h"
#include "intake/bounded_join.h"

namespace {

// One folder of the walk and the folders it lies in, innermost first: a sub-folder that is
// one of them (a link back to itself or to a parent) would never end and is not entered.
struct FolderChain {
    FolderIdentity identity;
    bool known = false; // a folder that cannot be opened for its identity matches nothing
    const FolderChain* outer = nullptr;

    bool Holds(const FolderIdentity& folder) const {
        for (const FolderChain* link = this; link != nullptr; link = link->outer) {
            if (link->known && link->identity == folder) {
                return true;
            }
        }
        return false;
    }
};

// On the heap: a deep walk recurses once per level, and further drops may run nested
// inside it, so each level keeps its stack frame small.
struct ScanLevel {
    CFileFind find;
    char subPattern[sizeof(TransferItem::source)];
    char subPrefix[sizeof(TransferItem::source)];
};

void ScanLevelOf(IntakeSession& session, const char* pattern, const char* prefix,
                 const FolderChain& chain) {
    const auto level = std::make_unique<ScanLevel>();
    CFileFind& find = level->find;
    if (!find.FindFile(pattern)) {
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
        if (find.GetNameForm() == AnsiName::kLossy) {
            session.LeaveOutNotAnsi();
            continue;
        }
        const std::string_view entry(find.GetFileNamePtr());
        if (find.IsDirectory()) {
            // A sub-pattern that does not fit could not be searched either (over 259 bytes),
            // nor could one whose name alone is too long.
            if (find.GetNameForm() == AnsiName::kTooLong ||
                !JoinInto(level->subPattern, sizeof level->subPattern,
                          {folder, entry, "\\", mask})) {
                continue;
            }
            if (!JoinInto(level->subPrefix, sizeof level->subPrefix, {prefixText, "\\", entry})) {
                session.LeaveOut();
                continue;
            }
            // The sub-folder's own path: the sub-pattern up to the backslash before its mask.
            char& maskSlash = level->subPattern[folder.size() + entry.size()];
            maskSlash = '\0';
            FolderChain inner{{}, false, &chain};
            inner.known = GetFolderIdentity(level->subPattern, inner.identity);
            maskSlash = '\\';
            if (inner.known && chain.Holds(inner.identity)) {
                session.LeaveOutLoop();
                continue;
            }
            ScanLevelOf(session, level->subPattern, level->subPrefix, inner);
            continue;
        }
        if (find.GetNameForm() == AnsiName::kTooLong) {
            session.LeaveOut();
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

} // namespace

void ScanFolder(IntakeSession& session, const char* pattern, const char* prefix) {
    // The dropped folder: the pattern up to its last backslash ("E:\" for the root's "E:\\*.*").
    char folder[sizeof(TransferItem::source)];
    const size_t slash = mbcs::LastBackslash(pattern);
    FolderChain top;
    if (slash != mbcs::npos && slash < sizeof folder) {
        const size_t length = slash > 0 && pattern[slash - 1] == ':' ? slash + 1 : slash;
        if (JoinInto(folder, sizeof folder, {std::string_view(pattern, length)})) {
            top.known = GetFolderIdentity(folder, top.identity);
        }
    }
    ScanLevelOf(session, pattern, prefix, top);
}
