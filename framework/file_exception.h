// CFileException: a failed file operation, naming the file. Thrown by value by CFile and
// reported by the dialog dispatch in the standard file-error box (ReportFileException).
#pragma once

#include "framework/cstring.h"
#include "framework/win32.h"

class CFileException {
public:
    CFileException(DWORD osError, const char* fileName)
        : m_lOsError(osError), m_strFileName(fileName) {}

    DWORD m_lOsError;
    CString m_strFileName;

    // The text of the standard report: names the file and the system's reason.
    CString GetErrorMessage() const;

    [[noreturn]] static void ThrowOsError(DWORD osError, const char* fileName);
};

// The framework's standard report: error icon, the application's name as caption.
void ReportFileException(const CFileException& error, HWND owner);
