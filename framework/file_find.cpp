#include "framework/file_find.h"

#include <cstring>

BOOL CFileFind::FindFile(const char* pattern) {
    Close();
    if (strlen(pattern) >= MAX_PATH) {
        return FALSE;
    }
    m_search = FindFirstFileA(pattern, &m_next);
    m_hasNext = m_search != INVALID_HANDLE_VALUE;
    return m_hasNext;
}

BOOL CFileFind::FindNextFile() {
    if (!m_hasNext) {
        return FALSE;
    }
    m_current = m_next;
    m_hasNext = ::FindNextFileA(m_search, &m_next) != FALSE;
    return m_hasNext;
}

BOOL CFileFind::IsDots() const {
    if (!IsDirectory()) {
        return FALSE;
    }
    const char* name = m_current.cFileName;
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

void CFileFind::Close() {
    if (m_search != INVALID_HANDLE_VALUE) {
        FindClose(m_search);
        m_search = INVALID_HANDLE_VALUE;
    }
    m_hasNext = false;
}
