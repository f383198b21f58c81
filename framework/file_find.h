// CFileFind: one find-first/find-next search. FindNextFile makes the next entry current and
// answers whether a further entry follows, so every entry, the last too, is seen once. The
// system is asked for the wide names; an entry's ANSI name is given only when it converts
// exactly (framework/ansi_name.h), never a best fit that could name another file.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ansi_name.h"
#include "framework/cstring.h"
#include "framework/scoped_handles.h"
#include "framework/win32.h"

class CFileFind {
public:
    CFileFind() = default;
    ~CFileFind() = default;
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Refused for a pattern that is no exact ANSI text (ERROR_INVALID_NAME), or when nothing
    // matches or the folder cannot be read (the system's error). Any length is searched.
    BOOL FindFile(const char* pattern = "*.*");
    BOOL FindNextFile();
    void Close();

    // How the current entry's name converts; the ANSI name is empty unless kExact.
    AnsiName GetNameForm() const { return m_nameForm; }
    const char* GetFileNamePtr() const { return m_name; }
    CString GetFileName() const { return CString(m_name); }
    ULONGLONG GetLength() const {
        return (static_cast<ULONGLONG>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow;
    }
    BOOL IsDirectory() const {
        return (m_current.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    BOOL IsDots() const;
    // The current entry's path in the system's form (framework/system_path.h), built from the
    // names the system gave, so nothing is converted again.
    void GetSystemPath(std::wstring& path) const;
    // A link (symbolic link, junction or mount point): a folder entry that may lead elsewhere.
    BOOL IsReparsePoint() const {
        return (m_current.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }

private:
    FindHandle m_search;
    std::wstring m_folder; // the pattern's folder in the system's form, its last "\\" included
    bool m_hasNext = false;
    WIN32_FIND_DATAW m_next{};
    WIN32_FIND_DATAW m_current{};
    // Up to 255 wide characters of a name, each of up to two bytes.
    char m_name[2 * MAX_PATH] = "";
    AnsiName m_nameForm = AnsiName::kExact;
};
