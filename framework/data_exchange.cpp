#include "framework/data_exchange.h"

#include <cstring>

void DDX_Text(CDataExchange* exchange, int id, CString& value) {
    const HWND control = exchange->m_pDlgWnd->GetDlgItem(id);
    if (exchange->m_bSaveAndValidate) {
        value = exchange->m_pDlgWnd->GetDlgItemText(id);
        return;
    }
    // Only a changed text is set, so the caret and selection of an edit survive a refresh.
    CWnd wrapper(control);
    if (strcmp(wrapper.GetWindowText(), value) != 0) {
        ::SetWindowTextA(control, value);
    }
}

void DDX_Check(CDataExchange* exchange, int id, int& value) {
    const HWND control = exchange->m_pDlgWnd->GetDlgItem(id);
    if (exchange->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
    } else {
        ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
    if (control.m_hWnd == nullptr) {
        control.m_hWnd = exchange->m_pDlgWnd->GetDlgItem(id);
    }
}
