#include "intake/folder_scan.h"

#include <memory>
#include <new>
#include <string_view>

#include "framework/folder_identity.h"
#include "framework/mbcs_path.h"
#include "framework/path_kind.h"
#include "intake/bounded_join.h"
#include "intake/folder_listing.h"

namespace {

// The folder a search pattern walks, identified on first need. Asking costs several
// milliseconds under Wine (the volume's serial number), so it is asked only when a link
// comes up: only a link can lead back into the folders of the walk.
class ScannedFolder {
public:
    ScannedFolder(const char* pattern, const ScannedFolder* outer)
        : m_pattern(pattern), m_outer(outer) {}

    // True when `folder` is this folder or one it lies in.
    bool HoldsAmongItsOuter(const FolderIdentity& folder) const {
        for (const ScannedFolder* level = this; level != nullptr; level = level->m_outer) {
            const FolderIdentity* identity = level->Identity();
            if (identity != nullptr && *identity == folder) {
                return true;
            }
        }
        return false;
    }

private:
    // Null when the folder cannot be opened for it; such a folder matches nothing.
    const FolderIdentity* Identity() const {
        if (!m_asked) {
            m_asked = true;
            // The folder: the pattern up to its last backslash, kept for a root ("E:\").
            char folder[sizeof(TransferItem::source)];
            const size_t slash = mbcs::LastBackslash(m_pattern);
            if (slash != mbcs::npos) {
                const size_t length = slash > 0 && m_pattern[slash - 1] == ':' ? slash + 1 : slash;
                m_known = JoinInto(folder, sizeof folder, {std::string_view(m_pattern, length)}) &&
                          GetFolderIdentity(folder, m_identity);
            }
        }
        return m_known ? &m_identity : nullptr;
    }

    const char* m_pattern; // owned by the caller for the whole walk of this folder
    const ScannedFolder* m_outer;
    mutable bool m_asked = false;
    mutable bool m_known = false;
    mutable FolderIdentity m_identity;
};

// On the heap: a deep walk recurses once per level, and further drops may run nested
// inside it, so each level keeps its stack frame small.
struct ScanLevel {
    FolderListing listing;
    char subPattern[sizeof(TransferItem::source)];
    char subPrefix[sizeof(TransferItem::source)];
};

void ScanLevelOf(IntakeSession& session, const char* pattern, const char* prefix,
                 const ScannedFolder& scanned) {
    const auto level = std::make_unique<ScanLevel>();
    FolderListing& listing = level->listing;
    ::SetLastError(ERROR_SUCCESS);
    if (!listing.Start(pattern)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) {
            throw std::bad_alloc(); // a shortage, not an unreadable folder: the drop says so
        }
        // Nothing matched: an empty root, which has no "." either. Anything else kept the
        // folder's files from us, which the user must hear of.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
            session.LeaveOutUnopened();
        }
        return;
    }
    const size_t slash = mbcs::LastBackslash(pattern);
    const size_t folderLength = slash == mbcs::npos ? 0 : slash + 1;
    const std::string_view folder(pattern, folderLength); // up to and including the last "\"
    const std::string_view mask(pattern + folderLength);  // "*.*"
    const std::string_view prefixText(prefix);

    while (ListedEntry* const listed = listing.Next()) {
        session.BetweenEntries();
        if (listed->dots) {
            continue;
        }
        if (listed->nameForm == AnsiName::kLossy) {
            session.LeaveOutNotAnsi();
            continue;
        }
        const std::string_view entry(listed->name);
        if (listed->directory) {
            // No file below a folder whose pattern does not fit would fit a source either.
            if (listed->nameForm == AnsiName::kTooLong ||
                !JoinInto(level->subPattern, sizeof level->subPattern,
                          {folder, entry, "\\", mask})) {
                session.LeaveOut();
                continue;
            }
            if (!JoinInto(level->subPrefix, sizeof level->subPrefix, {prefixText, "\\", entry})) {
                session.LeaveOut();
                continue;
            }
            const ScannedFolder inner(level->subPattern, &scanned);
            if (listed->reparsePoint) {
                // A link to this folder or to one it lies in would never end: not entered.
                FolderIdentity target;
                char& maskSlash = level->subPattern[folder.size() + entry.size()];
                maskSlash = '\0';
                const bool known = GetFolderIdentity(level->subPattern, target);
                maskSlash = '\\';
                if (known && scanned.HoldsAmongItsOuter(target)) {
                    session.LeaveOutLoop();
                    continue;
                }
            }
            ScanLevelOf(session, level->subPattern, level->subPrefix, inner);
            continue;
        }
        if (listed->nameForm == AnsiName::kTooLong) {
            session.LeaveOut();
            continue;
        }
        if (entry == "Thumbs.db") {
            continue;
        }
        // Pipes, sockets and devices come up as files without a length; only those are asked
        // about, which spares the files that have one a call each.
        if (listed->asked && FolderListing::KindOf(*listed) == PathKind::kSpecial) {
            session.LeaveOutSpecial();
            continue;
        }
        session.AddItem({folder, entry}, {prefixText, "\\", entry}, listed->length);
    }
}

} // namespace

void ScanFolder(IntakeSession& session, const char* pattern, const char* prefix) {
    const ScannedFolder dropped(pattern, nullptr);
    ScanLevelOf(session, pattern, prefix, dropped);
}
