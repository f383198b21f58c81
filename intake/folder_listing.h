// FolderListing: one folder's search, read a few entries ahead of the scan that takes them.
// Each entry that may be no file (a file without a length: pipes, sockets and devices look
// like that) is asked about on the drop's asker thread as soon as it is listed, so that its
// answer is in by the time the scan comes to it. Only this folder is read ahead: a sub-folder's
// search starts when the scan enters it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "framework/ansi_name.h"
#include "framework/file_find.h"
#include "intake/kind_asker.h"

struct ListedEntry {
    AnsiName nameForm = AnsiName::kExact;
    bool dots = false;
    bool directory = false;
    bool reparsePoint = false; // a link: a folder entry that may lead elsewhere
    bool asked = false;        // its kind is asked: see FolderListing::KindOf
    ULONGLONG length = 0;
    KindQuestion question;
    char name[2 * MAX_PATH] = ""; // as CFileFind gives it: empty unless nameForm is kExact
};

class FolderListing {
public:
    // Entries read ahead at most; the listing reads on once half of them are taken, so the
    // asker's thread is sent its questions in batches.
    static constexpr size_t kAhead = 32;
    static constexpr size_t kListAgainAt = kAhead / 2;

    explicit FolderListing(KindAsker& asker) : m_asker(asker) {}
    // Waits for the answers still to come: the asker's thread writes into the entries.
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // As CFileFind::FindFile; the system's error is the last error when it fails.
    BOOL Start(const char* pattern);
    // The next entry in search order, or null after the last. It stays valid until the next
    // call. Throws std::bad_alloc when memory runs out.
    ListedEntry* Next();
    // What an entry that was asked about is; waits for the answer when it is not in yet.
    PathKind KindOf(ListedEntry& entry) { return m_asker.Answer(entry.question); }

private:
    void ListAhead();
    void Release(ListedEntry& entry);

    KindAsker& m_asker;
    CFileFind m_find;
    bool m_unlisted = false; // the search holds an entry not yet in the ring
    bool m_taken = false;    // the ring's first entry is the one Next gave last
    // Made when first needed: a small folder needs few.
    std::array<std::unique_ptr<ListedEntry>, kAhead> m_ring;
    size_t m_first = 0;
    size_t m_count = 0;
};
