/*
 * Builds one wide report from the exception's file name and system error code, then either shows
 * it in a message box or converts it to program text for GetErrorMessage.
 */
#include "framework/file_exception.h"

#include <iterator>
#include <string>

#include "framework/shown_text.h"
#include "framework/win_app.h"

namespace {

// The report in the wide form: the system's reason comes in any language, and stays exact.
std::wstring WideMessage(const CFileException& error) {
    CString named;
    named.Format("ファイル %s にアクセスできませんでした。\n", error.m_strFileName.GetString());
    // Starts as an empty string, so an error code for which the system has no text leaves just the
    // line naming the file.
    wchar_t reason[512] = L"";
    ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     error.m_lOsError, 0, reason, static_cast<DWORD>(std::size(reason)), nullptr);
    return ShownText(named) + reason;
}

} // namespace

CString CFileException::GetErrorMessage() const {
    return ProgramText(WideMessage(*this).c_str());
}

void CFileException::ThrowOsError(DWORD osError, const char* fileName) {
    throw CFileException(osError, fileName);
}

void ReportFileException(const CFileException& error, HWND owner) {
    ::MessageBoxW(owner, WideMessage(error).c_str(), ShownText(AfxGetAppName()).c_str(),
                  MB_OK | MB_ICONERROR);
}
