/*
 * Runs a directory search one entry ahead: FindFile fetches the first match into m_next, and
 * FindNextFile moves it to m_current before fetching another, so FindNextFile must run once before
 * an entry is read.
 */
#include "framework/file_find.h"

#include <cwchar>

#include "framework/system_path.h"

BOOL CFileFind::FindFile(const char* pattern) {
    Close();
    const SystemPath widePattern(pattern);
    if (!widePattern.Valid()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    const wchar_t* const mask = wcsrchr(widePattern.Get(), L'\\');
    // Counts up to and including the last backslash: for C:\a\*.* it stands at index 4, so 5
    // characters, C:\a\, are kept. Without a backslash the folder is empty.
    m_folder.assign(widePattern.Get(), mask == nullptr ? 0 : mask + 1 - widePattern.Get());
    m_search.Reset(::FindFirstFileW(widePattern.Get(), &m_next));
    m_hasNext = m_search.Valid();
    return m_hasNext;
}

BOOL CFileFind::FindNextFile() {
    if (!m_hasNext) {
        return FALSE;
    }
    m_current = m_next;
    m_nameForm = ToAnsiName(m_current.cFileName, m_name, sizeof m_name);
    m_hasNext = ::FindNextFileW(m_search.Get(), &m_next) != FALSE;
    return m_hasNext;
}

BOOL CFileFind::IsDots() const {
    if (!IsDirectory()) {
        return FALSE;
    }
    const wchar_t* name = m_current.cFileName;
    return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

void CFileFind::GetSystemPath(std::wstring& path) const {
    path.assign(m_folder);
    path += m_current.cFileName;
}

void CFileFind::Close() {
    m_search.Reset();
    m_hasNext = false;
}
