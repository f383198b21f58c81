/*
 * Opens, reads, writes and closes a file through one handle. Open maps its flags to access,
 * sharing and disposition and keeps the reason of a failure. Reading, writing, seeking, flushing
 * and asking the length pass CheckOpen first, which throws that reason while no handle is open;
 * later system errors are thrown with the file's name. GetStatus needs no open file and works from
 * the path alone.
 */
#include "framework/file.h"

#include <cstring>

#include "framework/mbcs_path.h"
#include "framework/wide_file.h"

// A destructor must not throw, so an error in closing is dropped here; only Close reports it.
CFile::~CFile() {
    if (IsOpen()) {
        CloseHandle(m_hFile);
    }
}

BOOL CFile::Open(const char* fileName, UINT openFlags) {
    if (IsOpen()) {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
    m_strFileName = fileName;

    DWORD access = GENERIC_READ;
    // The low two bits choose the access. modeRead is 0, so it is the default and cannot be tested
    // as a flag.
    if ((openFlags & 3) == modeWrite) {
        access = GENERIC_WRITE;
    } else if ((openFlags & 3) == modeReadWrite) {
        access = GENERIC_READ | GENERIC_WRITE;
    }
    DWORD disposition = OPEN_EXISTING;
    // modeNoTruncate counts only together with modeCreate: the pair keeps an existing file's
    // content, modeCreate alone empties it.
    if (openFlags & modeCreate) {
        disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    }
    DWORD share = 0;
    // shareExclusive needs no test, as a share of 0 already means it. If both other flags are
    // given, shareDenyNone wins.
    if (openFlags & shareDenyNone) {
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    } else if (openFlags & shareDenyWrite) {
        share = FILE_SHARE_READ;
    }
    m_hFile = wide_file::Open(fileName, access, share, disposition, FILE_ATTRIBUTE_NORMAL);
    // Kept so the operations that follow report why (held, a folder, missing), not their own
    // complaint about the missing handle; GetLastError stays as the open left it.
    m_openError = IsOpen() ? ERROR_INVALID_HANDLE : GetLastError();
    return IsOpen();
}

void CFile::ThrowLastError() const {
    CFileException::ThrowOsError(GetLastError(), m_strFileName);
}

void CFile::CheckOpen() const {
    if (!IsOpen()) {
        CFileException::ThrowOsError(m_openError, m_strFileName);
    }
}

ULONGLONG CFile::GetLength() const {
    CheckOpen();
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size)) {
        ThrowLastError();
    }
    return static_cast<ULONGLONG>(size.QuadPart);
}

UINT CFile::Read(void* buffer, UINT count) {
    CheckOpen();
    DWORD done = 0;
    if (!ReadFile(m_hFile, buffer, count, &done, nullptr)) {
        ThrowLastError();
    }
    // Fewer bytes than asked for, down to 0 at the end of the file, is a normal result.
    return done;
}

void CFile::Write(const void* buffer, UINT count) {
    CheckOpen();
    DWORD done = 0;
    if (!WriteFile(m_hFile, buffer, count, &done, nullptr)) {
        ThrowLastError();
    }
    // A write can succeed with only part of the bytes done; throwing here spares callers from
    // comparing counts.
    if (done != count) {
        CFileException::ThrowOsError(ERROR_DISK_FULL, m_strFileName);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    CheckOpen();
    LARGE_INTEGER distance, position;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(m_hFile, distance, &position, from)) {
        ThrowLastError();
    }
    return static_cast<ULONGLONG>(position.QuadPart);
}

void CFile::Flush() {
    CheckOpen();
    if (!FlushFileBuffers(m_hFile)) {
        ThrowLastError();
    }
}

void CFile::Close() {
    if (!IsOpen()) {
        return;
    }
    const HANDLE handle = m_hFile;
    // Cleared before closing, so that after a throw the destructor does not close the same handle
    // again.
    m_hFile = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) {
        ThrowLastError();
    }
}

CString CFile::GetFileName() const {
    const char* path = m_strFileName;
    size_t start = 0;
    if (path[0] != '\0' && path[1] == ':') {
        start = 2;
    }
    // Steps by whole characters, because the second byte of a Shift-JIS character can equal a
    // backslash: 表 is 95 5C. For C:\a\b.txt start goes 2, 3, 5, leaving b.txt; a path ending in a
    // separator gives an empty name.
    for (size_t i = start; path[i] != '\0'; i += mbcs::CharLength(path + i)) {
        if (path[i] == '\\' || path[i] == '/') {
            start = i + 1;
        }
    }
    return CString(path + start);
}

namespace {

// A search for the name would not find it: a drive name, a root, a share, a name that ends in
// a separator, or a pattern.
bool SearchWouldMiss(const char* name) {
    const size_t length = strlen(name);
    if (length == 0 || (length == 2 && name[1] == ':') || mbcs::TrimmedLength(name) != length ||
        name[length - 1] == '/' || strpbrk(name, "*?") != nullptr) {
        return true;
    }
    if (name[0] == '\\' && name[1] == '\\') { // a share's path names a file from its fourth part
        // \\srv\share has no backslash after the share and is refused; \\srv\share\a has one and
        // is looked up.
        const size_t server = mbcs::NextBackslash(name, 2);
        return server == mbcs::npos || mbcs::NextBackslash(name, server + 1) == mbcs::npos;
    }
    return false;
}

} // namespace

BOOL CFile::GetStatus(const char* fileName, CFileStatus& status) {
    // One status query, where a search for the name would answer the same.
    WIN32_FILE_ATTRIBUTE_DATA found;
    if (SearchWouldMiss(fileName) || !wide_file::GetAttributes(fileName, found)) {
        return FALSE;
    }
    status.m_attribute = found.dwFileAttributes;
    // Widened before the shift, or the high half would be lost: high 1 and low 0 make 4294967296
    // bytes.
    status.m_size = (static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    status.m_ctime = found.ftCreationTime;
    status.m_atime = found.ftLastAccessTime;
    status.m_mtime = found.ftLastWriteTime;
    return TRUE;
}
