/*
 * Keeps a ring of entries between the search and its reader. Start finds the first match without
 * storing it. Next retires the entry it gave last, refills a ring that runs low and hands out the
 * oldest entry.
 */
#include "intake/folder_listing.h"

#include <cstring>

BOOL FolderListing::Start(const char* pattern) {
    m_unlisted = m_find.FindFile(pattern) != FALSE;
    return m_unlisted;
}

ListedEntry* FolderListing::Next() {
    // Retired one call late, so that ListAhead cannot overwrite an entry the caller still reads.
    if (m_taken) {
        m_taken = false;
        m_first = (m_first + 1) % kAhead;
        --m_count;
    }
    if (m_count <= kListAgainAt) {
        ListAhead();
    }
    if (m_count == 0) {
        return nullptr;
    }
    m_taken = true;
    return m_ring[m_first].get();
}

void FolderListing::ListAhead() {
    while (m_unlisted && m_count < kAhead) {
        // The first free slot, wrapping round: m_first 20 and m_count 16 give slot 4.
        std::unique_ptr<ListedEntry>& slot = m_ring[(m_first + m_count) % kAhead];
        if (slot == nullptr) {
            slot = std::make_unique<ListedEntry>();
        }
        ListedEntry& entry = *slot;
        // A zero result means nothing follows, so this entry is still stored.
        m_unlisted = m_find.FindNextFile() != FALSE;
        entry.nameForm = m_find.GetNameForm();
        entry.directory = m_find.IsDirectory() != FALSE;
        entry.dots = m_find.IsDots() != FALSE;
        entry.reparsePoint = m_find.IsReparsePoint() != FALSE;
        entry.length = m_find.GetLength();
        const char* name = m_find.GetFileNamePtr();
        memcpy(entry.name, name, strlen(name) + 1); // both hold any name the search gives
        ++m_count;
        entry.asked = !entry.directory && entry.length == 0 && entry.nameForm == AnsiName::kExact;
        if (entry.asked) {
            m_find.GetSystemPath(entry.systemPath);
        }
    }
}
