// FolderListing: one folder's search, read a few entries ahead of the scan that takes them.
// An entry that may be no file (a file without a length: pipes, sockets and devices look like
// that) keeps its system path, so the scan can ask what it is when it comes to it. Real trees
// hold almost no empty files, so the question is asked where the scan needs the answer. Only
// this folder is read ahead: a sub-folder's search starts when the scan enters it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "framework/ansi_name.h"
#include "framework/file_find.h"
#include "framework/path_kind.h"

struct ListedEntry {
    AnsiName nameForm = AnsiName::kExact;
    bool dots = false;
    bool directory = false;
    bool reparsePoint = false; // a link: a folder entry that may lead elsewhere
    bool asked = false;        // its kind must be asked: see FolderListing::KindOf
    ULONGLONG length = 0;
    std::wstring systemPath; // where it is asked, in the system's form (framework/system_path.h)
    char name[2 * MAX_PATH] = ""; // as CFileFind gives it: empty unless nameForm is kExact
};

class FolderListing {
public:
    // Entries read ahead at most; the listing reads on once half of them are taken.
    static constexpr size_t kAhead = 32;
    static constexpr size_t kListAgainAt = kAhead / 2;

    FolderListing() = default;
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // As CFileFind::FindFile; the system's error is the last error when it fails.
    BOOL Start(const char* pattern);
    // The next entry in search order, or null after the last. It stays valid until the next
    // call. Throws std::bad_alloc when memory runs out.
    ListedEntry* Next();
    // What an entry marked `asked` is.
    static PathKind KindOf(const ListedEntry& entry) {
        return KindOfSystemPath(entry.systemPath.c_str());
    }

private:
    void ListAhead();

    CFileFind m_find;
    bool m_unlisted = false; // the search holds an entry not yet in the ring
    bool m_taken = false;    // the ring's first entry is the one Next gave last
    // Made when first needed: a small folder needs few.
    std::array<std::unique_ptr<ListedEntry>, kAhead> m_ring;
    size_t m_first = 0;
    size_t m_count = 0;
};
