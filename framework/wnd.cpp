/*
 * Reads window texts wide, then converts them to the program's code page.
 */
#include "framework/wnd.h"

CString CWnd::GetDlgItemText(int id) const {
    return ProgramText(WideWindowText(GetDlgItem(id)).c_str());
}

CString CWnd::GetWindowText() const {
    return ProgramText(WideWindowText(m_hWnd).c_str());
}
