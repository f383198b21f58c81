#include "framework/file_exception.h"

#include "framework/win_app.h"

CString CFileException::GetErrorMessage() const {
    char reason[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, m_lOsError,
                   0, reason, sizeof reason, nullptr);
    CString text;
    text.Format("ファイル %s にアクセスできませんでした。\n%s", m_strFileName.GetString(), reason);
    return text;
}

void CFileException::ThrowOsError(DWORD osError, const char* fileName) {
    throw CFileException(osError, fileName);
}

void ReportFileException(const CFileException& error, HWND owner) {
    MessageBoxA(owner, error.GetErrorMessage(), AfxGetAppName(), MB_OK | MB_ICONERROR);
}
