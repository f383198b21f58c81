// CFile: a binary file through one Win32 handle. Open reports failure only by its result;
// every later operation on a file that is not open throws CFileException with its name and,
// after a failed open, the system's reason for that failure. Paths go to the system in its
// wide extended-length form (framework/system_path.h); names in exceptions stay ours.
#pragma once

#include <cstdint>

#include "framework/cstring.h"
#include "framework/file_exception.h"
#include "framework/win32.h"

struct CFileStatus {
    FILETIME m_ctime{};
    FILETIME m_mtime{};
    FILETIME m_atime{};
    ULONGLONG m_size = 0;
    DWORD m_attribute = 0;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020, // others may read it meanwhile
        shareDenyNone = 0x0040,  // others may read and write it meanwhile
        modeNoTruncate = 0x10000,
        modeCreate = 0x1000,
        typeBinary = 0x8000,
    };
    enum SeekPosition { begin = FILE_BEGIN, current = FILE_CURRENT, end = FILE_END };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Shares the file with other handles only as a share flag says (none by default).
    // Returns FALSE when the open failed.
    BOOL Open(const char* fileName, UINT openFlags);
    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }

    ULONGLONG GetLength() const;
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    void Flush();
    void Close(); // throws when closing reports an error

    CString GetFilePath() const { return m_strFileName; }
    CString GetFileName() const; // the last component of the path

    // Whether a file or folder of exactly that name exists, with its status. No for a drive
    // name, a root, a share and a pattern, which a search for the name would not find either.
    static BOOL GetStatus(const char* fileName, CFileStatus& status);

private:
    [[noreturn]] void ThrowLastError() const;
    void CheckOpen() const;

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    CString m_strFileName;
    DWORD m_openError = ERROR_INVALID_HANDLE; // reported while no handle is open
};
