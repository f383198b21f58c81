#include "framework/wnd.h"

namespace {

CString TextOf(HWND window) {
    CString text;
    const int length = ::GetWindowTextLengthA(window);
    if (length > 0) {
        char* buffer = text.GetBuffer(length + 1);
        const int copied = ::GetWindowTextA(window, buffer, length + 1);
        text.ReleaseBuffer(copied);
    }
    return text;
}

}  // namespace

CString CWnd::GetDlgItemText(int id) const { return TextOf(GetDlgItem(id)); }

CString CWnd::GetWindowText() const { return TextOf(m_hWnd); }
