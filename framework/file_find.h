// CFileFind: one find-first/find-next search. FindNextFile makes the next entry current and
// answers whether a further entry follows, so every entry, the last too, is seen once.
#pragma once

#include <cstdint>

#include "framework/cstring.h"
#include "framework/win32.h"

class CFileFind {
public:
    CFileFind() = default;
    ~CFileFind() { Close(); }
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Refused for a pattern longer than 259 bytes, or when nothing matches.
    BOOL FindFile(const char* pattern = "*.*");
    BOOL FindNextFile();
    void Close();

    const char* GetFileNamePtr() const { return m_current.cFileName; }
    CString GetFileName() const { return CString(m_current.cFileName); }
    ULONGLONG GetLength() const {
        return (static_cast<ULONGLONG>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow;
    }
    BOOL IsDirectory() const { return (m_current.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    BOOL IsDots() const;

private:
    HANDLE m_search = INVALID_HANDLE_VALUE;
    bool m_hasNext = false;
    WIN32_FIND_DATAA m_next{};
    WIN32_FIND_DATAA m_current{};
};
